// Plain ASCII classes and case folding for names and codes. DNS names and
// the codes of the tables are case-insensitive ASCII: no locale (a Turkish
// dotless i, a Latin-1 letter) may change how they compare, so none of these
// asks the C library's locale.
#pragma once

#include <string>

// A capital A-Z made small; every other byte as it is.
inline char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// text with its ASCII capitals made small.
inline std::string folded_ascii(std::string text)
{
    for (char &c : text)
        c = fold_ascii(c);
    return text;
}

inline bool ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool ascii_hex_digit(char c)
{
    return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
