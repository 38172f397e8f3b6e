// The IP-to-AS table: written from CSV ranges by the set-up step's writer,
// mapped, and asked for the AS of IPv4 and IPv6 addresses.
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "locate/as_table.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/temp_dir.h"

namespace {

// Documentation prefixes only. Quoted names hold a comma, quotes and a tab;
// the broken rows and the overlapping range are left out.
const char CSV[] = "192.0.2.0,192.0.2.127,64496,Low Example\n"
                   "192.0.2.128,192.0.2.255,64497,\"High \"\"Example\"\", Inc.\"\n"
                   "198.51.100.0,198.51.100.255,AS64498,\"Tab\tNet\"\r\n"
                   "198.51.100.10,198.51.100.20,64510,Overlapping\n"
                   "203.0.113.9,203.0.113.1,64511,Backwards\n"
                   "not,an,address\n"
                   "203.0.113.0,203.0.113.255,0,No AS\n"
                   "\n"
                   "2001:db8::,2001:db8:0:ffff:ffff:ffff:ffff:ffff,64499,Six Example\n"
                   "2001:db8:1::,2001:db8:1::ff,64500,\n";

class AsTable : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(write_file(dir.file("ranges.csv"), CSV));
        std::string error;
        long skipped = -1;
        ASSERT_TRUE(
            build_as_table({dir.file("ranges.csv")}, dir.file("ip-asn.table"), &error, &skipped))
            << error;
        EXPECT_EQ(skipped, 4);
        ASSERT_EQ(sources.as_tables.open(dir.file("ip-asn.table").c_str()), 1);
    }
    TempDir dir;
    LocationSources sources;
};

TEST_F(AsTable, AddressesFindTheirRangeAndName)
{
    struct Case {
        const char *address;
        uint32_t number; // 0: no answer
        const char *name;
    } cases[] = {
        {"192.0.2.0", 64496, "Low Example"},
        {"192.0.2.127", 64496, "Low Example"},
        {"192.0.2.128", 64497, "High \"Example\", Inc."},
        {"192.0.2.255", 64497, "High \"Example\", Inc."},
        {"198.51.100.15", 64498, "Tab\tNet"},
        {"::ffff:198.51.100.15", 64498, "Tab\tNet"}, // IPv4 written as IPv6
        {"192.0.1.255", 0, ""},
        {"198.51.101.0", 0, ""},
        {"203.0.113.5", 0, ""},
        {"2001:db8::1", 64499, "Six Example"},
        {"2001:db8:0:ffff:ffff:ffff:ffff:ffff", 64499, "Six Example"},
        {"2001:db8:1::ff", 64500, ""},
        {"2001:db8:1::100", 0, ""},
        {"2001:db7:ffff::1", 0, ""},
        {"No response", 0, ""},
        {"gw.example.net", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        AsAnswer answer = {};
        ASSERT_EQ(sources.as_tables.lookup(c.address, &answer), c.number != 0);
        if (c.number) {
            EXPECT_EQ(answer.number, c.number);
            EXPECT_STREQ(answer.name, c.name);
        }
    }
}

// The resolver gives every located hop its AS along with its place.
TEST_F(AsTable, ResolvedHopsCarryTheirAs)
{
    HostRecord record = {};
    snprintf(record.name, sizeof record.name, "%s", "r1.example.net");
    snprintf(record.address, sizeof record.address, "%s", "2001:db8::7");
    // The table's answer comes before the AS the listing printed.
    record.listing.as_number = 64511;
    resolve_position(sources, &record);
    EXPECT_EQ(record.as.number, 64499u);
    EXPECT_STREQ(record.as.name, "Six Example");
    EXPECT_EQ(record.as.origin, AS_FROM_TABLE);

    // A record used before for another hop does not keep its old AS; the
    // listing's AS is used when the table does not know the address.
    snprintf(record.address, sizeof record.address, "%s", "203.0.113.5");
    resolve_position(sources, &record);
    EXPECT_EQ(record.as.number, 64511u);
    EXPECT_STREQ(record.as.name, "");
    EXPECT_EQ(record.as.origin, AS_FROM_LISTING);
    record.listing.as_number = 0;
    resolve_position(sources, &record);
    EXPECT_EQ(record.as.number, 0u);
    EXPECT_EQ(record.as.origin, AS_UNKNOWN);
}

// A file that is not a whole table is refused, and a table is only
// replaced whole.
TEST_F(AsTable, DamagedFilesAreRefused)
{
    std::string table = read_file(dir.file("ip-asn.table"));
    ASSERT_TRUE(write_file(dir.file("cut.table"), table.substr(0, table.size() - 7)));
    ASSERT_TRUE(write_file(dir.file("text.table"), "192.0.2.0,192.0.2.255,64496,x\n"));
    ASSERT_TRUE(write_file(dir.file("empty.table"), ""));
    for (const char *name : {"cut.table", "text.table", "empty.table", "missing.table"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sources.as_tables.open(dir.file(name).c_str()), 0);
    }
    EXPECT_EQ(mkdir(dir.file("dir.table").c_str(), 0755), 0);
    EXPECT_EQ(sources.as_tables.open(dir.file("dir.table").c_str()), 0);
    EXPECT_EQ(sources.as_tables.count(), 1);

    std::string error;
    EXPECT_FALSE(build_as_table({dir.file("missing.csv")}, dir.file("ip-asn.table"), &error));
    EXPECT_NE(error.find("missing.csv"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir.file("ip-asn.table")), table);
}

} // namespace
