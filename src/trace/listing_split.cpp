#include "trace/listing_split.h"

#include <cstring>

#include "trace/listing_line.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The word that ends just before end (blanks before end skipped); an empty
// word when the text holds none.
TextSpan word_before(const char *text, const char *end)
{
    while (end > text && is_blank(end[-1]))
        end--;
    const char *start = end;
    while (start > text && !is_blank(start[-1]))
        start--;
    return {start, (size_t)(end - start)};
}

// The hop number a word shows: "3", mtr's "3." and "3.|--"; -1 for any
// other word.
int hop_number(TextSpan word)
{
    size_t n = 0;
    int value = 0;
    while (n < word.length && is_digit(word.start[n]) && n < 3)
        value = value * 10 + (word.start[n++] - '0');
    if (n == 0 || (n < word.length && is_digit(word.start[n])))
        return -1;
    TextSpan rest = {word.start + n, word.length - n};
    if (rest.length == 0 || rest.is(".") || rest.is(".|--"))
        return value;
    return -1;
}

bool is_unit(TextSpan word)
{
    return word.is("ms") || word.is("msec") || word.is("\xd0\xbc\xd1\x81") ||
           word.is("\xe6\xaf\xab\xe7\xa7\x92");
}

bool is_number(TextSpan word)
{
    bool digit = false;
    for (size_t k = 0; k < word.length; k++) {
        if (is_digit(word.start[k]))
            digit = true;
        else if (word.start[k] != '.' && word.start[k] != '%')
            return false;
    }
    return digit;
}

bool is_numeric_address(TextSpan word)
{
    int dots = 0, colons = 0;
    for (size_t k = 0; k < word.length; k++) {
        char c = word.start[k];
        if (c == '.')
            dots++;
        else if (c == ':')
            colons++;
        else if (!is_digit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return dots == 3 || colons >= 2;
}

// A word that ends a hop's line: a time ("ms", "0.5ms"), a lost probe's
// star, a mark ("!H"), the end of a sentence ("out.", "。"), the address
// that ends a tracert line ("[192.0.2.1]", "192.0.2.1").
bool ends_hop(TextSpan word)
{
    if (word.length == 0)
        return false;
    if (is_unit(word) || word.ends("ms") || word.back() == '*' || word.start[0] == '!' ||
        word.back() == '.' || word.ends("\xe3\x80\x82") || word.back() == ']')
        return true;
    return is_numeric_address(word);
}

// A word that ends the heading a paste put before the first hop: a colon
// (tracert's "hops:" in any language, a full-width "："), traceroute's
// "packets", tracert's "hops" when it traces an address, mtr's last column.
bool ends_heading(TextSpan word)
{
    static const char *const LAST_WORDS[] = {"packets",
                                             "payload",
                                             "hops",
                                             "Hops",
                                             "saltos",
                                             "sauts",
                                             "\xe3\x81\xa7\xe3\x81\x99", // です
                                             "StDev",
                                             "Wrst",
                                             "Avg",
                                             "Best",
                                             "Last",
                                             "Jttr",
                                             "Gmean"};
    if (word.back() == ':' || word.ends("\xef\xbc\x9a"))
        return true;
    for (const char *last : LAST_WORDS)
        if (word.is(last))
            return true;
    return false;
}

} // namespace

size_t next_hop_at(const char *text, size_t length)
{
    if (length < 4 || !is_blank(text[length - 1]))
        return 0;
    const char *end = text + length;
    TextSpan first = word_before(text, end); // the hop's first word after its number
    if (first.length == 0)
        return 0;
    TextSpan number = word_before(text, first.start);
    TextSpan before = word_before(text, number.start);
    if (number.length == 0 || before.length == 0)
        return 0;

    // The line's own hop: its first word, past indentation and quoting.
    const char *p = text;
    while (p < end && (is_blank(*p) || *p == '>'))
        p++;
    const char *q = p;
    while (q < end && !is_blank(*q))
        q++;
    TextSpan own = {p, (size_t)(q - p)};
    if (own.start == number.start)
        return 0;

    // mtr --report: "Start: ... HOST: desk Loss% ...".
    if (number.is("HOST:") && own.is("Start:"))
        return (size_t)(number.start - text);

    int line_hop = hop_number(own);
    // mtr's further responders below a hop ("|  `|-- 192.0.2.7"), and the
    // hop after them.
    bool responders = own.is("|");
    if (number.is("|") && first.ends("--") && (line_hop >= 1 || responders))
        return (size_t)(number.start - text);
    int next = hop_number(number);
    if (next < 1)
        return 0;
    if (responders)
        return number.ends("|--") ? (size_t)(number.start - text) : 0;
    bool mtr = number.back() == '.' || number.ends("|--");
    if (line_hop < 0) {
        if (next != 1 || !ends_heading(before))
            return 0;
    } else if (next != line_hop + 1) {
        return 0;
    } else if (mtr ? !is_number(before) : !ends_hop(before) || is_unit(first)) {
        return 0;
    }
    return (size_t)(number.start - text);
}
