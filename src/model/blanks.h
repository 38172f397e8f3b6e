// The two kinds of white space the program's texts are read with.
#pragma once

#include <initializer_list>

// The blanks between the fields of a traceroute line, a degree text or a
// database record: space, TAB and LF.
inline bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// White space as "%s" sees it in the C locale, whatever locale is set: what
// ends a word of a database file.
struct WordSpaces {
    bool space[256];
    constexpr WordSpaces() : space()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
            space[c] = true;
    }
};
constexpr WordSpaces WORD_SPACES;

inline bool is_word_space(int c)
{
    return c >= 0 && c < 256 && WORD_SPACES.space[c];
}
