// Whether a text is a numeric IP address, as the listings print them and
// the databases are asked with.
#pragma once

#include <cstddef>

// The length bytes at text are a numeric IPv4 or IPv6 address; an IPv6
// address may carry a zone index ("fe80::1%eth0"), an IPv4 one none. A name, "No response" or
// an empty text is none.
bool is_address(const char *text, size_t length);
