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
