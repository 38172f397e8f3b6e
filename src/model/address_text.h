// Whether a text is a numeric IP address, as the listings print them and
// the databases are asked with.
#pragma once

#include <cstddef>

// The length bytes at text are a numeric IPv4 or IPv6 address; an IPv6
// address may carry a zone index ("fe80::1%eth0"), an IPv4 one none. A name, "No response" or
// an empty text is none.
bool is_address(const char *text, size_t length);

// The name could be a host's: letters (ASCII or any script), digits, "-",
// "_" and "." only, with a letter among them, and no masked address
// ("x.x.x.x", "203.0.113.XXX": labels of digits or of x alone). A text a
// listing put where a host was hidden ("Hidden for privacy", "<ISP WAN IP>",
// "[redacted]", "***.***.***.***") is none, so no place is read from it.
bool could_be_host_name(const char *text);
