#include "model/address_text.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

bool is_address(const char *text, size_t length)
{
    if (text == nullptr)
        return false;
    char copy[INET6_ADDRSTRLEN + 16];
    const char *zone = (const char *)memchr(text, '%', length);
    size_t n = zone ? (size_t)(zone - text) : length;
    if (n == 0 || n >= sizeof copy)
        return false;
    memcpy(copy, text, n);
    copy[n] = '\0';
    unsigned char binary[sizeof(struct in6_addr)];
    // Only an IPv6 address has a zone.
    if (memchr(copy, ':', n))
        return inet_pton(AF_INET6, copy, binary) == 1;
    return zone == nullptr && inet_pton(AF_INET, copy, binary) == 1;
}

namespace {

bool ascii_letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool ascii_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The label from text to end holds only digits, or only x and X.
bool masked_label(const char *text, const char *end)
{
    bool digits = true, xs = true;
    for (const char *p = text; p < end; p++) {
        digits = digits && ascii_digit((unsigned char)*p);
        xs = xs && (*p == 'x' || *p == 'X');
    }
    return end > text && (digits || xs);
}

} // namespace

bool could_be_host_name(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    bool letter = false;
    for (const char *p = text; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        if (ascii_letter(c) || c >= 0x80)
            letter = true;
        else if (!ascii_digit(c) && c != '-' && c != '_' && c != '.')
            return false;
    }
    if (!letter)
        return false;
    int labels = 0;
    bool masked = true;
    for (const char *start = text;; labels++) {
        const char *dot = strchr(start, '.');
        const char *end = dot != nullptr ? dot : start + strlen(start);
        masked = masked && masked_label(start, end);
        if (dot == nullptr)
            break;
        start = dot + 1;
    }
    return !(masked && labels + 1 == 4);
}
