// The IP-to-AS table: written from CSV ranges by the set-up step's writer,
// mapped, and asked for the AS of IPv4 and IPv6 addresses.
#include <cstring>
#include <string>
#include <endian.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "locate/as_table.h"
#include "locate/location_sources.h"
#include "db/db_files.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/printed.h"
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

// The order check of the IPv6 ranges, which compares them by their two
// halves: a table out of order, overlapping or with a range that ends
// before it begins (in either half) is refused with its reason.
TEST_F(AsTable, IPv6RangesOutOfOrderAreRefused)
{
    std::string table = read_file(dir.file("ip-asn.table"));
    uint32_t v4 = 0;
    memcpy(&v4, table.data() + 8, 4);
    size_t six = 24 + (size_t)le32toh(v4) * 16; // the first IPv6 range
    ASSERT_EQ(table.substr(six, 2), std::string("\x20\x01", 2));
    auto first = [&](int range) { return six + 40 * range; };
    auto last = [&](int range) { return six + 40 * range + 16; };
    struct Case {
        const char *what;
        std::string (*change)(std::string t, size_t a, size_t b, size_t c, size_t d);
        const char *why;
    } cases[] = {
        {"the two ranges swapped",
         [](std::string t, size_t a, size_t, size_t c, size_t) {
             std::string one = t.substr(a, 40);
             t.replace(a, 40, t.substr(c, 40));
             t.replace(c, 40, one);
             return t;
         },
         "its ranges are not in order"},
        {"the second beginning where the first ends",
         [](std::string t, size_t, size_t b, size_t c, size_t) {
             t.replace(c, 16, t.substr(b, 16));
             return t;
         },
         "its ranges overlap"},
        {"the first's ends swapped (the upper half differs)",
         [](std::string t, size_t a, size_t b, size_t, size_t) {
             std::string one = t.substr(a, 16);
             t.replace(a, 16, t.substr(b, 16));
             t.replace(b, 16, one);
             return t;
         },
         "a range of it ends before it begins"},
        {"the second's ends swapped (the lower half differs)",
         [](std::string t, size_t, size_t, size_t c, size_t d) {
             std::string one = t.substr(c, 16);
             t.replace(c, 16, t.substr(d, 16));
             t.replace(d, 16, one);
             return t;
         },
         "a range of it ends before it begins"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("changed.table");
        ASSERT_TRUE(write_file(path, c.change(table, first(0), last(0), first(1), last(1))));
        int opened = -1;
        std::string out = printed([&] { opened = sources.as_tables.open(path.c_str()); });
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(out, "Skipped " + path + ": " + c.why + ".\n");
    }
    EXPECT_EQ(sources.as_tables.count(), 1);
}

// A large table written byte by byte: v4 ranges of 256 addresses each and
// v6 ranges of 2^64 each, one after the other, every one AS 64496.
std::string large_table(uint32_t v4, uint32_t v6)
{
    auto u32 = [](std::string &out, uint32_t value) {
        value = htole32(value);
        out.append(reinterpret_cast<const char *>(&value), 4);
    };
    std::string t("HGASN\1\0\0", 8);
    u32(t, v4);
    u32(t, v6);
    u32(t, 1); // the names: the empty one
    u32(t, 0);
    for (uint32_t i = 0; i < v4; i++) {
        u32(t, 0x01000000u + i * 256);
        u32(t, 0x01000000u + i * 256 + 255);
        u32(t, 64496);
        u32(t, 0);
    }
    for (uint32_t i = 0; i < v6; i++) {
        uint64_t high = htobe64(0x20010db800000000ull + i);
        t.append(reinterpret_cast<const char *>(&high), 8).append(8, '\0');
        t.append(reinterpret_cast<const char *>(&high), 8).append(8, '\xff');
        u32(t, 64496);
        u32(t, 0);
    }
    return t + '\0';
}

// Range i of a run swapped with the one before it: out of order at i.
std::string swapped(std::string t, size_t run, size_t size, size_t i)
{
    std::string one = t.substr(run + size * i, size);
    t.replace(run + size * i, size, t.substr(run + size * (i - 1), size));
    t.replace(run + size * (i - 1), size, one);
    return t;
}

// A large table's order is checked in parts side by side: a fault is found
// wherever it lies, at the seams between parts too (each part's first range
// is checked against the one before it, which the part before read), and
// the table's reason is its first fault in the file's order.
TEST_F(AsTable, ALargeTableIsRefusedForAFaultAnywhere)
{
    const uint32_t v4 = 240000, v6 = 48000; // 3.8 MB and 1.9 MB of ranges
    const size_t run4 = 24, run6 = 24 + (size_t)v4 * 16;
    std::string good = large_table(v4, v6);
    std::string path = dir.file("large.table");
    auto opening = [&](const std::string &bytes) {
        EXPECT_TRUE(write_file(path, bytes));
        AsTables tables;
        return printed([&] { tables.open(path.c_str()); });
    };
    EXPECT_EQ(opening(good),
              "Found the IP-to-AS table " + path + " (240000 IPv4 and 48000 IPv6 ranges).\n");
    // Around each eighth of each run, where parts meet however many there are.
    for (int eighth = 1; eighth < 8; eighth++)
        for (int step : {-1, 0, 1}) {
            SCOPED_TRACE("eighth " + std::to_string(eighth) + std::to_string(step));
            EXPECT_EQ(opening(swapped(good, run4, 16, v4 / 8 * eighth + step)),
                      "Skipped " + path + ": its ranges are not in order.\n");
            EXPECT_EQ(opening(swapped(good, run6, 40, v6 / 8 * eighth + step)),
                      "Skipped " + path + ": its ranges are not in order.\n");
        }
    // The last range of each run; then two faults, the earlier one told.
    EXPECT_EQ(opening(swapped(good, run4, 16, v4 - 1)),
              "Skipped " + path + ": its ranges are not in order.\n");
    EXPECT_EQ(opening(swapped(good, run6, 40, v6 - 1)),
              "Skipped " + path + ": its ranges are not in order.\n");
    std::string two = good;
    two.replace(run4 + 16 * (v4 / 8) + 4, 4, "\0\0\0\0", 4); // ends before it begins
    two = swapped(two, run4, 16, v4 - 3);
    EXPECT_EQ(opening(two), "Skipped " + path + ": a range of it ends before it begins.\n");
    two = swapped(good, run4, 16, v4 / 2 + 1);
    two.replace(run6 + 40 * (v6 / 8) + 16, 8, two.substr(run6 + 40 * (v6 / 8 - 1) + 16, 8));
    EXPECT_EQ(opening(two), "Skipped " + path + ": its ranges are not in order.\n");
}

// The check open_all's tables get while other sources open is taken only
// for the very file it read: a table replaced after the check began is
// checked again, whichever way round.
TEST_F(AsTable, ACheckBegunEarlierIsTakenOnlyForTheFileItRead)
{
    TempDir home, data;
    ScopedHome scoped_home{home.path().c_str()};
    set_data_directory(data.path().c_str());
    std::string good = large_table(120000, 30000);
    std::string bad = swapped(good, 24, 16, 90000);
    std::string path = data.file(AS_TABLE_FILE), next = data.file("next.table");
    struct Case {
        const std::string *begun, *opened;
        const char *line;
    } cases[] = {
        {&good, &good, "Found the IP-to-AS table %s (120000 IPv4 and 30000 IPv6 ranges).\n"},
        {&bad, &bad, "Skipped %s: its ranges are not in order.\n"},
        {&good, &bad, "Skipped %s: its ranges are not in order.\n"},
        {&bad, &good, "Found the IP-to-AS table %s (120000 IPv4 and 30000 IPv6 ranges).\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(write_file(path, *c.begun));
        AsTables tables;
        tables.begin_checks();
        if (c.opened != c.begun) {
            ASSERT_TRUE(write_file(next, *c.opened));
            ASSERT_EQ(rename(next.c_str(), path.c_str()), 0);
        }
        char line[512];
        snprintf(line, sizeof line, c.line, path.c_str());
        EXPECT_EQ(printed([&] { tables.open_all(); }), line);
    }
    set_data_directory(HOPGLOBE_DATA_DIR);
}

} // namespace
