#include "trace/listing_line.h"

#include <cctype>
#include <climits>
#include <cstring>

bool TextSpan::is(const char *text) const
{
    size_t n = strlen(text);
    return n == length && memcmp(start, text, n) == 0;
}

bool TextSpan::begins(const char *prefix) const
{
    size_t n = strlen(prefix);
    return n <= length && memcmp(start, prefix, n) == 0;
}

bool TextSpan::ends(const char *suffix) const
{
    size_t n = strlen(suffix);
    return n <= length && memcmp(start + length - n, suffix, n) == 0;
}

TextSpan TextSpan::inner(size_t front_cut, size_t back_cut) const
{
    if (front_cut + back_cut >= length)
        return {start + (length < front_cut ? length : front_cut), 0};
    return {start + front_cut, length - front_cut - back_cut};
}

namespace {

// Bytes of blank at p: 1 for an ASCII blank, 2 for a UTF-8 no-break space
// (what a web page's "&nbsp;" becomes when its text is copied), 3 for a
// zero-width space of a web page or the byte order mark an editor on
// Windows puts before a saved listing, 6 for the page's source's "&nbsp;"
// or "&#160;" itself (a listing copied from a page's source), 0 otherwise.
int blank_at(const char *p)
{
    if (p[0] == '&' && (strncmp(p, "&nbsp;", 6) == 0 || strncmp(p, "&#160;", 6) == 0))
        return 6;
    if (p[0] == '\xe2' && p[1] == '\x80' && p[2] == '\x8b')
        return 3;
    if (p[0] == '\xef' && p[1] == '\xbb' && p[2] == '\xbf')
        return 3;
    switch (*p) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\xc2':
        return p[1] == '\xa0' ? 2 : 0;
    default:
        return 0;
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with at most one decimal point, at least one digit: the number
// part of a time.
bool is_decimal(TextSpan s)
{
    bool digit = false, point = false;
    for (size_t i = 0; i < s.length; i++) {
        char c = s.start[i];
        if (is_digit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

double decimal_value(TextSpan s)
{
    double value = 0, scale = 0;
    for (size_t i = 0; i < s.length; i++) {
        char c = s.start[i];
        if (c == '.') {
            scale = 1;
            continue;
        }
        if (scale > 0) {
            scale /= 10;
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return value;
}

// The unit text that ends s, as units allow: its length, 0 when none.
// Windows' tracert writes its localised units in the console's code page
// when its output is saved from cmd.exe ("tracert host > route.txt"): the
// Russian "мс" in CP866 (or CP1251 from an editor), the Chinese "毫秒" in
// GBK. None of these byte runs ends a word of valid UTF-8.
size_t unit_suffix(TextSpan s, unsigned units)
{
    if ((units & UNIT_MSEC) && s.ends("msec"))
        return 4;
    if ((units & UNIT_MS) && s.ends("ms"))
        return 2;
    if ((units & UNIT_MS) && s.ends("\xd0\xbc\xd1\x81")) // мс
        return 4;
    if ((units & UNIT_MS) && s.ends("\xe6\xaf\xab\xe7\xa7\x92")) // 毫秒
        return 6;
    if ((units & UNIT_MS) && (s.ends("\xac\xe1") || s.ends("\xec\xf1"))) // мс: CP866, CP1251
        return 2;
    if ((units & UNIT_MS) && s.ends("\xba\xc1\xc3\xeb")) // 毫秒 in GBK
        return 4;
    return 0;
}

bool is_unit(TextSpan s, unsigned units)
{
    size_t n = unit_suffix(s, units);
    return n > 0 && n == s.length;
}

bool is_alnum(char c)
{
    return isalnum((unsigned char)c) || (unsigned char)c >= 0x80;
}

// An address or name made unreadable on purpose before it was pasted:
// "**.***.***.***", "10.x.x.x", "..." where a page ate the stars.
bool is_masked(TextSpan s)
{
    bool dot = false;
    for (size_t k = 0; k < s.length; k++) {
        char c = s.start[k];
        if (c == '.' || c == ':')
            dot = true;
        else if (!(isxdigit((unsigned char)c) || c == 'x' || c == 'X' || c == '*'))
            return false;
    }
    return dot;
}

// An IPv6 address that a report's column cut after a colon
// ("2001:db8:ffff:b6:4:100:0:"): hexadecimal groups, at least three colons.
bool is_cut_address(TextSpan s)
{
    int colons = 0;
    for (size_t k = 0; k < s.length; k++) {
        if (s.start[k] == ':')
            colons++;
        else if (!isxdigit((unsigned char)s.start[k]))
            return false;
    }
    return colons >= 3;
}

// The characters a note in source code or a script begins with, before a
// listing pasted into it: "// ", "# " (a run of either, then a blank or the
// end of the line). A "#" before a table's separator names the hop column
// of a header ("# | Host | IP") and stays.
size_t comment_marker(const char *p)
{
    const char *q = p;
    if (*q == '/' && q[1] == '/') {
        while (*q == '/')
            q++;
    } else if (*q == '#') {
        while (*q == '#')
            q++;
        if (*q == '\t')
            return 0; // "#\tHost\tIP": a header of cells between tabs
        const char *next = q;
        while (*next == ' ')
            next++;
        if (*next == '|' || *next == ',' || *next == ';')
            return 0;
    } else {
        return 0;
    }
    return strchr(" \t\r\n", *q) ? (size_t)(q - p) : 0; // strchr finds the NUL too
}

} // namespace

void prepare_listing_line(const char *line, ListingLine *out)
{
    const char *p = line;
    int indent = 0;
    bool noted = false; // a note's marker was taken away: only one
    for (;;) {
        int blank = blank_at(p);
        size_t marker;
        if (blank) {
            p += blank;
            indent++;
        } else if (*p == '>' && (p[1] == '>' || blank_at(p + 1))) {
            p++; // a quoted mail: "> " before the listing's own text
            indent++;
        } else if (*p == '`') {
            p++; // inline code of a chat or issue: "`" before the text
            indent++;
        } else if (!noted && (*p == '/' || *p == '#') && (marker = comment_marker(p)) > 0) {
            p += marker;
            indent += (int)marker;
            noted = true;
        } else {
            break;
        }
    }
    out->indent = indent;
    out->tabs = false;
    out->count = 0;
    out->stars = 0;
    const char *last_end = p;
    while (*p) {
        int blank = blank_at(p);
        if (blank) {
            if (*p == '\t')
                out->tabs = true;
            p += blank;
            continue;
        }
        const char *start = p;
        // Stars alone, or as a chat's Markdown escaped them ("\*").
        bool stars = true, star = false;
        for (; *p && !blank_at(p); p++) {
            star = star || *p == '*';
            stars = stars && (*p == '*' || *p == '\\');
            // "name(address)58 msec" of a manual's copy: the time is a word
            // of its own.
            if (*p == ')' && p[1] >= '0' && p[1] <= '9' && p > start) {
                p++;
                break;
            }
        }
        if (stars && star) { // "*": a probe that got no answer
            out->stars++;
            continue;
        }
        const char *end = p;
        while (end > start + 1 && end[-1] == '`') // the close of inline code
            end--;
        last_end = end;
        if (out->count < LISTING_WORDS)
            out->words[out->count++] = {start, (size_t)(end - start)};
    }
    const char *first = out->count ? out->words[0].start : last_end;
    out->text = {first, (size_t)(last_end - first)};
}

int whole_number(TextSpan word)
{
    if (word.empty())
        return -1;
    int value = 0;
    for (size_t i = 0; i < word.length; i++) {
        if (!is_digit(word.start[i]))
            return -1;
        if (value < 1000000)
            value = value * 10 + (word.start[i] - '0');
    }
    return value > 999999 ? 999999 : value;
}

int read_time(const ListingLine &line, int i, unsigned units, double *ms, TextSpan *text)
{
    if (i >= line.count)
        return 0;
    TextSpan word = line.words[i];
    // tracert's "<1 ms", also as a page's source writes it ("&lt;1 ms").
    bool below = word.front() == '<' || word.begins("&lt;");
    if (below)
        word = word.inner(word.front() == '<' ? 1 : 4, 0);
    size_t glued = unit_suffix(word, units);
    TextSpan number = glued ? word.inner(0, glued) : word;
    if (!is_decimal(number)) {
        // A time written in parts, whole seconds first: "1s 234.5ms".
        if (!glued && (units & UNIT_MS) && word.length > 1 && word.back() == 's' &&
            is_decimal(word.inner(0, 1)) && whole_number(word.inner(0, 1)) >= 0) {
            double part;
            int taken = read_time(line, i + 1, UNIT_MS, &part);
            if (taken == 1) {
                *ms = whole_number(word.inner(0, 1)) * 1000.0 + part;
                if (text)
                    *text = TextSpan{};
                return 2;
            }
        }
        return 0;
    }
    int taken = 1;
    if (!glued) {
        if (i + 1 >= line.count || !is_unit(line.words[i + 1], units))
            return 0;
        taken = 2;
    }
    *ms = below ? 0 : decimal_value(number);
    if (text)
        *text = below ? TextSpan{number.start - 1, number.length + 1} : number;
    return taken;
}

int32_t whole_ms(double ms)
{
    if (!(ms >= 0))
        return 0;
    return ms >= (double)INT32_MAX ? INT32_MAX : (int32_t)ms;
}

TextSpan clean_host(TextSpan word)
{
    // A chat or wiki's link made of the name: "[name](http://name/)", its
    // title cut off in the words after it; "<http://name/>".
    if (word.front() == '[') {
        const char *close = (const char *)memchr(word.start, ']', word.length);
        if (close && close + 1 < word.end() && close[1] == '(' && close > word.start + 1)
            return {word.start + 1, (size_t)(close - word.start - 1)};
    }
    if (word.length > 2 && word.front() == '<' && word.back() == '>' &&
        (word.begins("<http://") || word.begins("<https://")))
        word = word.inner(1, 1);
    if (word.begins("http://"))
        word = word.inner(7, 0);
    else if (word.begins("https://"))
        word = word.inner(8, 0);
    if (word.length > 1 && word.back() == '/')
        word = word.inner(0, 1);
    return word;
}

bool is_host_word(TextSpan word)
{
    word = clean_host(word);
    if (word.empty())
        return false;
    switch (word.front()) {
    case '(':
    case '[':
    case '<':
    case '!':
    case '\'':
    case '|':
    case '`':
    case '"':
    case '{':
        return false;
    default:
        break;
    }
    if (whole_number(word) >= 0 || is_unit(word, UNIT_MS | UNIT_MSEC))
        return false;
    size_t unit = unit_suffix(word, UNIT_MS | UNIT_MSEC);
    if (unit && is_decimal(word.inner(0, unit))) // a time: "0.512ms"
        return false;
    if (word.back() == ':' && !is_address(word) && !is_cut_address(word))
        return false; // "reports:", a heading
    if ((word.back() == '.' || word.back() == ':') && whole_number(word.inner(0, 1)) >= 0)
        return false; // "3." and "3:" number hops
    if (word.back() == '%' && is_decimal(word.inner(0, 1)))
        return false; // a loss: "80%"
    if (memchr(word.start, '*', word.length) && is_masked(word))
        return true;
    for (size_t i = 0; i < word.length; i++)
        if (is_alnum(word.start[i]))
            return true;
    return false;
}

int read_as_tag(const ListingLine &line, int i, bool bare, uint32_t *as)
{
    if (i >= line.count)
        return 0;
    TextSpan word = line.words[i];
    int taken = 1;
    TextSpan digits;
    if (word.is("[]")) {
        *as = 0;
        return 1;
    }
    if (word.begins("[AS") && word.length > 3) {
        digits = word.inner(3, 0);
    } else if (word.is("[AS") && i + 1 < line.count && line.words[i + 1].back() == ']') {
        digits = line.words[i + 1];
        taken = 2;
    } else if (bare && word.begins("AS") && word.length > 2) {
        digits = word.inner(2, 0);
    } else {
        return 0;
    }
    // The number runs up to "]", "/" (a path of several) or ",".
    uint64_t value = 0;
    size_t n = 0;
    while (n < digits.length && is_digit(digits.start[n])) {
        if (value <= UINT32_MAX)
            value = value * 10 + (digits.start[n] - '0');
        n++;
    }
    TextSpan after = digits.inner(n, 0);
    bool closed = taken == 2 || word.front() == '[';
    if (n == 0) {
        // "AS???" and "[AS?]": a tag without a known number.
        if (digits.front() != '?')
            return 0;
        *as = 0;
        return taken;
    }
    if (closed ? !(after.begins("]") || after.begins("/") || after.begins(",")) : !after.empty())
        return 0;
    *as = value > UINT32_MAX ? 0 : (uint32_t)value;
    return taken;
}

int skip_annotation(const ListingLine &line, int i)
{
    if (i >= line.count)
        return 0;
    TextSpan word = line.words[i];
    if (is_link(word)) // a name, not an annotation
        return 0;
    char open = word.front();
    char close = open == '[' ? ']' : open == '<' ? '>' : open == '\'' ? '\'' : '\0';
    if (close == '\0')
        return 0;
    if (word.length > 1 && word.back() == close)
        return 1;
    // "[MPLS: Label 16 Exp 0]" spans words up to the one that closes it.
    for (int j = i + 1; j < line.count && j < i + 8; j++)
        if (line.words[j].back() == close)
            return j - i + 1;
    return 0;
}

namespace {

// "(address)" or "[address]" as allowed: the text inside. A "(" that a
// narrow column cut off before its ")" is taken with no address in it.
bool enclosed_address(TextSpan word, unsigned forms, TextSpan *address)
{
    if ((forms & HOST_PAREN) && word.front() == '(') {
        *address = word.back() == ')' ? clean_host(word.inner(1, 1)) : TextSpan{word.end(), 0};
        return true;
    }
    if ((forms & HOST_BRACKET) && word.front() == '[' && word.back() == ']' && word.length > 2) {
        TextSpan inside = clean_host(word.inner(1, 1));
        if (is_address(inside) || is_masked(inside)) {
            *address = inside;
            return true;
        }
    }
    return false;
}

// The words a link made of a name spans: one, or up to the word that
// closes a link whose title ("[name](http://name/ "title")") the blanks
// split off.
int link_words(const ListingLine &line, int i)
{
    TextSpan word = line.words[i];
    if (word.front() != '[' || !is_link(word) || word.back() == ')')
        return 1;
    for (int j = i + 1; j < line.count && j < i + 8; j++)
        if (line.words[j].back() == ')')
            return j - i + 1;
    return 1;
}

} // namespace

bool is_link(TextSpan word)
{
    if (word.front() == '<')
        return word.begins("<http://") || word.begins("<https://");
    if (word.front() != '[')
        return false;
    const char *close = (const char *)memchr(word.start, ']', word.length);
    return close && close + 1 < word.end() && close[1] == '(';
}

int read_host(const ListingLine &line, int i, unsigned forms, HostGroup *host)
{
    if (i >= line.count)
        return -1;
    TextSpan word = line.words[i];
    TextSpan address;
    if (is_link(word)) {
        host->name = clean_host(word);
        if (!is_host_word(host->name))
            return -1;
        host->address = is_address(host->name) ? host->name : TextSpan{};
        i += link_words(line, i);
        if (i < line.count && enclosed_address(line.words[i], forms, &address)) {
            host->address = address;
            i++;
        }
        return i;
    }
    if (forms & HOST_GLUED) {
        // "name(address)" with no blank between them.
        const char *open = (const char *)memchr(word.start, '(', word.length);
        if (open && open > word.start && word.back() == ')') {
            TextSpan name = clean_host({word.start, (size_t)(open - word.start)});
            if (!is_host_word(name))
                return -1;
            host->name = name;
            host->address = {open + 1, (size_t)(word.end() - open - 2)};
            return i + 1;
        }
    }
    if (forms & HOST_BRACKET) {
        // "name[address]", or "name[]" where a web page dropped the address.
        const char *open = (const char *)memchr(word.start, '[', word.length);
        if (open && open > word.start && word.back() == ']') {
            TextSpan name = clean_host({word.start, (size_t)(open - word.start)});
            TextSpan inside = {open + 1, (size_t)(word.end() - open - 2)};
            if (is_host_word(name) && (inside.empty() || is_address(inside) || is_masked(inside))) {
                host->name = name;
                host->address = !inside.empty() ? inside : is_address(name) ? name : TextSpan{};
                return i + 1;
            }
        }
    }
    if (!is_host_word(word)) {
        // "[address]" alone: tracert of old Windows, a hop without a name.
        if ((forms & HOST_BRACKET) && enclosed_address(word, HOST_BRACKET, &address)) {
            host->name = address;
            host->address = address;
            return i + 1;
        }
        // A masked name before its masked address: "... (...)".
        if (!(word.length && word.front() == '.' && i + 1 < line.count &&
              line.words[i + 1].front() == '('))
            return -1;
    }
    host->name = clean_host(word);
    host->address = TextSpan{};
    if (i + 1 < line.count && enclosed_address(line.words[i + 1], forms, &address)) {
        host->address = address;
        return i + 2;
    }
    if (is_address(host->name))
        host->address = host->name;
    return i + 1;
}
