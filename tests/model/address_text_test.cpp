// Numeric addresses, as the listing reader and the name reader tell them
// from names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/address_text.h"

namespace {

TEST(AddressText, NumericAddressesAndNothingElse)
{
    const struct {
        const char *text;
        bool address;
    } cases[] = {
        {"192.0.2.1", true},
        {"2001:db8::1", true},
        {"::ffff:192.0.2.1", true},
        {"fe80::1%eth0", true}, // a link-local address with its zone
        {"::", true},
        {"192.0.2", false},
        {"192.0.2.1.5", false},
        {"192.0.2.256", false},
        {"%eth0", false},
        {"192.0.2.1%eth0", false}, // only IPv6 has zones
        {"gw.example.net", false},
        {"No response", false},
        {"2001:db8::1:zz", false},
        {"", false},
        {"1111:2222:3333:4444:5555:6666:7777:8888:9999:aaaa:bbbb", false}, // longer than any
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_address(c.text, strlen(c.text)), c.address);
    }
    // Only the length given is looked at: an address at the start of a line.
    const char line[] = "192.0.2.1  1.2 ms";
    EXPECT_TRUE(is_address(line, 9));
    EXPECT_FALSE(is_address(line, 10));
    EXPECT_FALSE(is_address(nullptr, 0));
}

// What a listing put where a host was hidden is no host name, so no place
// is read from its words ("Hidden for privacy" was placed in Fortaleza for
// its "for").
TEST(AddressText, PlaceholdersAreNoHostNames)
{
    const struct {
        const char *text;
        bool host_name;
    } cases[] = {
        {"gw.example.net", true},
        {"ae-1.r21.lon.uk.example_net.", true},
        {"xe-0-0-1.x.example.com", true},
        {"Stockholm-gw1", true},
        {"Hidden for privacy", false},
        {"Private IP", false},
        {"<ISP WAN IP>", false},
        {"[redacted]", false},
        {"***.***.***.***", false},
        {"x.x.x.x", false},
        {"203.0.113.XXX", false},
        {"192.0.2.1", false}, // an address: no letter
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(could_be_host_name(c.text), c.host_name);
    }
    EXPECT_FALSE(could_be_host_name(nullptr));
}

} // namespace
