#include "output_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <glib.h>
#include <libxml/parser.h>

namespace {

// A recursive descent over the text; error() keeps the first fault.
class JsonReader {
public:
    explicit JsonReader(const std::string &text) : text_(text) {}

    std::string read(JsonValue *out)
    {
        if (!g_utf8_validate(text_.data(), (gssize)text_.size(), nullptr))
            return "not valid UTF-8";
        skip_space();
        value(out, 0);
        skip_space();
        if (error_.empty() && at_ != text_.size())
            fail("text after the value");
        return error_;
    }

private:
    bool fail(const std::string &what)
    {
        if (error_.empty())
            error_ = what + " at byte " + std::to_string(at_);
        return false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void skip_space()
    {
        while (at_ < text_.size() && strchr(" \t\n\r", text_[at_]) != nullptr && text_[at_] != '\0')
            at_++;
    }
    bool literal(const char *word)
    {
        size_t length = strlen(word);
        if (text_.compare(at_, length, word) != 0)
            return fail("an unknown word");
        at_ += length;
        return true;
    }

    bool value(JsonValue *out, int depth)
    {
        if (depth > 64)
            return fail("nested too deep");
        char c = peek();
        if (c == '{')
            return object(out, depth);
        if (c == '[')
            return array(out, depth);
        if (c == '"') {
            out->kind = JsonValue::STRING;
            return string(&out->text);
        }
        if (c == 't' || c == 'f') {
            out->kind = JsonValue::BOOL;
            out->boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out->kind = JsonValue::NUL;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        return fail("no value");
    }

    bool digits()
    {
        size_t start = at_;
        while (peek() >= '0' && peek() <= '9')
            at_++;
        return at_ > start;
    }

    bool number(JsonValue *out)
    {
        size_t start = at_;
        if (peek() == '-')
            at_++;
        if (peek() == '0')
            at_++;
        else if (!digits())
            return fail("a number without digits");
        if (peek() == '.') {
            at_++;
            if (!digits())
                return fail("a number without digits after its point");
        }
        if (peek() == 'e' || peek() == 'E') {
            at_++;
            if (peek() == '+' || peek() == '-')
                at_++;
            if (!digits())
                return fail("an exponent without digits");
        }
        out->kind = JsonValue::NUMBER;
        out->number = g_ascii_strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        if (!std::isfinite(out->number))
            return fail("a number that is not finite");
        return true;
    }

    bool hex4(unsigned *code)
    {
        if (at_ + 4 > text_.size())
            return fail("a cut \\u escape");
        *code = 0;
        for (int i = 0; i < 4; i++) {
            char c = text_[at_++];
            if (!g_ascii_isxdigit(c))
                return fail("a \\u escape that is no number");
            *code = *code * 16 + (unsigned)g_ascii_xdigit_value(c);
        }
        return true;
    }

    bool string(std::string *out)
    {
        at_++; // the quote
        for (;;) {
            if (at_ >= text_.size())
                return fail("a string without its end");
            unsigned char c = (unsigned char)text_[at_++];
            if (c == '"')
                return true;
            if (c < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out->push_back((char)c);
                continue;
            }
            char e = peek();
            at_++;
            const char *simple = strchr("\"\\/bfnrt", e);
            if (e != '\0' && simple != nullptr) {
                out->push_back("\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"]);
                continue;
            }
            unsigned code;
            if (e != 'u' || !hex4(&code))
                return fail("an unknown escape");
            if (code >= 0xDC00 && code <= 0xDFFF)
                return fail("a lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF) {
                unsigned low;
                if (text_.compare(at_, 2, "\\u") != 0)
                    return fail("a lone high surrogate");
                at_ += 2;
                if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF)
                    return fail("a high surrogate without its low one");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            char utf8[8];
            out->append(utf8, (size_t)g_unichar_to_utf8(code, utf8));
        }
    }

    bool array(JsonValue *out, int depth)
    {
        out->kind = JsonValue::ARRAY;
        at_++;
        skip_space();
        if (peek() == ']') {
            at_++;
            return true;
        }
        for (;;) {
            out->items.emplace_back();
            skip_space();
            if (!value(&out->items.back(), depth + 1))
                return false;
            skip_space();
            if (peek() == ']') {
                at_++;
                return true;
            }
            if (peek() != ',')
                return fail("an array without , or ]");
            at_++;
        }
    }

    bool object(JsonValue *out, int depth)
    {
        out->kind = JsonValue::OBJECT;
        at_++;
        skip_space();
        if (peek() == '}') {
            at_++;
            return true;
        }
        for (;;) {
            skip_space();
            if (peek() != '"')
                return fail("a member without a name");
            std::string key;
            if (!string(&key))
                return false;
            skip_space();
            if (peek() != ':')
                return fail("a member without :");
            at_++;
            skip_space();
            out->members.emplace_back(key, JsonValue());
            if (!value(&out->members.back().second, depth + 1))
                return false;
            skip_space();
            if (peek() == '}') {
                at_++;
                return true;
            }
            if (peek() != ',')
                return fail("an object without , or }");
            at_++;
        }
    }

    const std::string &text_;
    size_t at_ = 0;
    std::string error_;
};

// A [longitude, latitude] on the earth.
bool position_on_earth(const JsonValue &p)
{
    return p.kind == JsonValue::ARRAY && p.items.size() == 2 &&
           p.items[0].kind == JsonValue::NUMBER && p.items[1].kind == JsonValue::NUMBER &&
           std::fabs(p.items[0].number) <= 180 && std::fabs(p.items[1].number) <= 90;
}

std::string check_line(const JsonValue &line)
{
    if (line.kind != JsonValue::ARRAY || line.items.size() < 2)
        return "a line of fewer than two positions";
    for (size_t i = 0; i < line.items.size(); i++) {
        const JsonValue &p = line.items[i];
        if (!position_on_earth(p))
            return "a line's position off the earth";
        if (i > 0 && p.items[0].number == line.items[i - 1].items[0].number &&
            p.items[1].number == line.items[i - 1].items[1].number)
            return "a line that repeats a position";
    }
    return "";
}

// libxml2's messages would flood the fuzzer's report: the error is kept.
void no_message(void *, const char *, ...)
{
}

} // namespace

const JsonValue *JsonValue::member(const std::string &key) const
{
    for (const auto &m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

std::string parse_json(const std::string &text, JsonValue *out)
{
    return JsonReader(text).read(out);
}

std::string check_geojson(const JsonValue &root)
{
    const JsonValue *features = root.member("features");
    if (features == nullptr || features->kind != JsonValue::ARRAY)
        return "no features";
    int lines = 0;
    for (const JsonValue &f : features->items) {
        const JsonValue *geometry = f.member("geometry");
        const JsonValue *type = geometry ? geometry->member("type") : nullptr;
        const JsonValue *coordinates = geometry ? geometry->member("coordinates") : nullptr;
        if (type == nullptr || coordinates == nullptr)
            return "a feature without its geometry";
        if (type->text == "Point") {
            if (!position_on_earth(*coordinates))
                return "a point off the earth";
            continue;
        }
        lines++;
        if (type->text == "LineString") {
            std::string fault = check_line(*coordinates);
            if (!fault.empty())
                return fault;
        } else if (type->text == "MultiLineString") {
            if (coordinates->items.size() < 2)
                return "a MultiLineString of one part";
            for (size_t i = 0; i < coordinates->items.size(); i++) {
                const JsonValue &part = coordinates->items[i];
                std::string fault = check_line(part);
                if (!fault.empty())
                    return fault;
                if (i == 0)
                    continue;
                const JsonValue &end = coordinates->items[i - 1].items.back();
                const JsonValue &start = part.items.front();
                if (std::fabs(end.items[0].number) != 180 ||
                    start.items[0].number != -end.items[0].number ||
                    start.items[1].number != end.items[1].number)
                    return "parts that do not meet on the antimeridian";
            }
        } else {
            return "a geometry of another type: " + type->text;
        }
    }
    return lines <= 1 ? "" : "more than one line";
}

std::string check_xml(const std::string &text)
{
    static bool quiet = (xmlSetGenericErrorFunc(nullptr, no_message), true);
    (void)quiet;
    xmlDocPtr document = xmlReadMemory(text.data(), (int)text.size(), "route.kml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        const xmlError *error = xmlGetLastError();
        std::string why = error != nullptr && error->message != nullptr ? error->message : "?";
        xmlResetLastError();
        return "not well-formed XML: " + why;
    }
    xmlFreeDoc(document);
    return "";
}

std::string check_tsv(const std::string &text)
{
    if (!g_utf8_validate(text.data(), (gssize)text.size(), nullptr))
        return "not valid UTF-8";
    if (text.empty() || text.back() != '\n')
        return "no newline at the end";
    long columns = -1;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        long count = 1;
        for (size_t i = start; i < end; i++)
            count += text[i] == '\t';
        if (columns < 0)
            columns = count;
        else if (count != columns)
            return "a row of " + std::to_string(count) + " columns, the header has " +
                   std::to_string(columns);
        start = end + 1;
    }
    return "";
}
