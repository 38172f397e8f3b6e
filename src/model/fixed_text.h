// Copying texts into the program's fixed-size text fields.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most size - 1 bytes of src into dst and always terminates it.
// A cut never splits a UTF-8 character: the partial character is left out
// with the rest. A null src gives the empty text. Returns 1 when the whole
// text fitted, 0 when it was cut. dst and src must not overlap.
inline int copy_text(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return 0;
    if (src == nullptr) {
        dst[0] = '\0';
        return 1;
    }
    size_t length = strnlen(src, size);
    int fitted = length < size;
    if (!fitted) {
        length = size - 1;
        // A UTF-8 character has at most three continuation bytes.
        for (int back = 0;
             back < 3 && length > 0 && (static_cast<unsigned char>(src[length]) & 0xC0) == 0x80;
             back++)
            length--;
    }
    memcpy(dst, src, length);
    dst[length] = '\0';
    return fitted;
}

// The same for a field whose size the compiler knows.
template <size_t N> inline int copy_text(char (&dst)[N], const char *src)
{
    return copy_text(dst, N, src);
}
