#include "trace/listing_heading.h"

#include <cstring>

#include "trace/listing_line.h"

namespace {

constexpr int MAX_HOPS_SHOWN = 255; // the largest maximum a heading states

// The host a word names: a host word but no number, without the comma or
// colon after it, without the link a paste made of it (also a link cut
// apart, "www.example.jp](http://www.example.jp/)"). False when it names
// none.
bool host_named(TextSpan word, TextSpan *host)
{
    while (!word.empty() && (word.back() == ',' || word.back() == ':'))
        word = word.inner(0, 1);
    word = clean_host(word);
    for (size_t i = 0; i + 1 < word.length; i++)
        if (word.start[i] == ']' && word.start[i + 1] == '(') {
            word.length = i;
            break;
        }
    if (word.empty() || !is_host_word(word) || whole_number(word) >= 0)
        return false;
    *host = word;
    return true;
}

// The inside of "[...]" or "(...)", with a comma after it.
bool enclosed(TextSpan word, char open, char close, TextSpan *inside)
{
    if (word.back() == ',')
        word = word.inner(0, 1);
    if (word.length < 3 || word.front() != open || word.back() != close)
        return false;
    *inside = word.inner(1, 1);
    return true;
}

bool is_address_word(TextSpan word)
{
    if (word.back() == ',' || word.back() == ':')
        word = word.inner(0, 1);
    return is_address(word);
}

// mtr --json: "dst": "www.example.com",
bool json_target(const ListingLine &line, TextSpan *target)
{
    const char *key = "\"dst\":";
    if (!line.text.begins(key))
        return false;
    TextSpan value = line.text.inner(strlen(key), 0);
    while (!value.empty() && value.front() == ' ')
        value = value.inner(1, 0);
    if (value.front() != '"')
        return false;
    const char *end = (const char *)memchr(value.start + 1, '"', value.length - 1);
    if (end == nullptr)
        return false;
    return host_named({value.start + 1, (size_t)(end - value.start - 1)}, target);
}

// "traceroute to X", "traceroute6 to X", "traceproto: trace to X" (after
// whatever came before on the line: NextTrace's location tag).
bool traceroute_target(const ListingLine &line, TextSpan *target)
{
    const TextSpan *w = line.words;
    for (int i = 1; i + 1 < line.count; i++) {
        if (!w[i].is("to"))
            continue;
        if (w[i - 1].ends("traceroute") || w[i - 1].ends("traceroute6") ||
            (w[i - 1].is("trace") && i >= 2 && w[i - 2].is("traceproto:")))
            return host_named(w[i + 1], target);
    }
    return false;
}

// mtr's screen: "desk (192.0.2.10) -> www.example.com (203.0.113.80)".
bool arrow_target(const ListingLine &line, TextSpan *target)
{
    for (int i = 0; i + 1 < line.count; i++)
        if (line.words[i].is("->"))
            return host_named(line.words[i + 1], target);
    return false;
}

// A name with its address in brackets, in whatever words around it a
// language puts (tracert); tracetcp's address with the name in brackets.
bool bracket_target(const ListingLine &line, TextSpan *target)
{
    const TextSpan *w = line.words;
    for (int i = 0; i + 1 < line.count; i++) {
        TextSpan inside;
        if (!enclosed(w[i + 1], '[', ']', &inside))
            continue;
        if (is_address(inside) && !is_address(w[i]) && host_named(w[i], target))
            return true;
        if (is_address(w[i]) && !is_address(inside) && host_named(inside, target))
            return true;
    }
    return false;
}

// English "... to 203.0.113.80" (tracert -d, Cisco), or "to NAME" with its
// address after it, in parentheses or brackets.
bool to_target(const ListingLine &line, TextSpan *target)
{
    const TextSpan *w = line.words;
    for (int i = 1; i < line.count; i++) {
        if (!w[i - 1].is("to"))
            continue;
        TextSpan inside;
        bool address_follows =
            i + 1 < line.count &&
            (enclosed(w[i + 1], '(', ')', &inside) || enclosed(w[i + 1], '[', ']', &inside)) &&
            is_address(inside);
        if ((is_address_word(w[i]) || address_follows) && host_named(w[i], target))
            return true;
    }
    return false;
}

// tracert -d in any language: an address, then the maximum of hops as a
// number ("Routenverfolgung zu 203.0.113.80 über maximal 30 Hops").
bool address_then_maximum(const ListingLine &line, TextSpan *target)
{
    const TextSpan *w = line.words;
    for (int i = 0; i < line.count; i++) {
        if (!is_address_word(w[i]))
            continue;
        for (int j = i + 1; j < line.count; j++) {
            int number = whole_number(w[j]);
            if (number >= 1 && number <= MAX_HOPS_SHOWN)
                return host_named(w[i], target);
        }
        return false;
    }
    return false;
}

} // namespace

std::string heading_target(const char *line)
{
    ListingLine words;
    prepare_listing_line(line, &words);
    TextSpan target;
    if (json_target(words, &target) || traceroute_target(words, &target) ||
        arrow_target(words, &target) || bracket_target(words, &target) ||
        to_target(words, &target) || address_then_maximum(words, &target))
        return std::string(target.start, target.length);
    return "";
}
