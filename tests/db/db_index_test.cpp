// The indexed tables give the answers a scan in table order gives: the first
// matching record wins, also after records are added at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "db/db_files.h"
#include "db/degrees.h"
#include "locate/resolver.h"
#include "support/db_record.h"
#include "support/hook_recorder.h"
#include "support/listed_hop.h"
#include "support/printed.h"
#include "support/temp_dir.h"

namespace {

class IndexedTables : public testing::Test {
protected:
    void SetUp() override
    {
        mkdir((home.path() + "/.hopglobe").c_str(), 0700);
        set_data_directory(data.path().c_str());
        clear_recorded_hooks();
    }
    void TearDown() override { set_data_directory(HOPGLOBE_DATA_DIR); }

    // Writes the named file (a personal one below HOME) and loads it into
    // a table that the test owns; the loader's line is not shown.
    DbCache *load(DbCache *(*loader)(const char *), const char *name, const std::string &lines)
    {
        bool personal = strncmp(name, "user", 4) == 0;
        write_file(personal ? user_file(name) : data.file(name), lines);
        DbCache *table = nullptr;
        printed([&] { table = loader(name); });
        tables.emplace_back(table);
        return table;
    }
    std::string user_file(const char *name) const { return home.path() + "/.hopglobe/" + name; }

    TempDir home;
    TempDir data;
    ScopedHome scoped_home{home.path().c_str()};
    std::vector<std::unique_ptr<DbCache>> tables;
};

// The latitude that answers the hop from the table, or -1 for none.
double host_answer(const DbCache *table, const char *name, const char *address)
{
    HostRecord record = listed_hop(name, address);
    return match_host_file(table, &record) ? record.latitude : -1;
}

double net_answer(const DbCache *table, const char *address)
{
    HostRecord record = listed_hop("x", address);
    return match_net_file(table, &record) ? record.latitude : -1;
}

DbRecord db_record(const char *address, const char *name, double latitude, const char *info = "")
{
    return make_record(address, name, latitude, 1, info);
}

} // namespace

TEST_F(IndexedTables, TheFirstMatchingHostRecordWins)
{
    DbCache *hosts = load(load_hosts_cache, "hosts.cache",
                          "10.0.0.1 a.example 1 0 0n 0 0 0e\n"
                          "10.0.0.2 b.example 2 0 0n 0 0 0e\n"
                          "10.0.0.1 c.example 3 0 0n 0 0 0e\n" // address again
                          "10.0.0.4 b.example 4 0 0n 0 0 0e\n" // name again
                          "10.1.2 d.example 5 0 0n 0 0 0e\n"); // a network's text
    struct Case {
        const char *what, *name, *address;
        double latitude;
    } cases[] = {
        {"by name", "a.example", "192.0.2.1", 1},
        {"a repeated name gives the first record", "b.example", "192.0.2.1", 2},
        {"a repeated address gives the first record", "x", "10.0.0.1", 1},
        {"the later record's name loses to the earlier one's address", "c.example", "10.0.0.1", 1},
        {"the earlier record's name wins over the later one's address", "b.example", "10.0.0.4", 2},
        {"by address alone", "renamed", "10.0.0.4", 4},
        {"a host address is compared whole", "x", "10.1.2.3", -1},
        {"a text that is only a prefix", "x", "10.0.0", -1},
        {"case counts", "A.example", "192.0.2.1", -1},
        {"the empty texts match no record that has both", "", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(host_answer(hosts, c.name, c.address), c.latitude);
    }
}

TEST_F(IndexedTables, TheFirstMatchingNetworkOfTheLongestPrefixWins)
{
    DbCache *nets = load(load_nets_cache, "networks.cache",
                         "10.1\t\t1 0 0n 0 0 0e\t\t#ten one\n"
                         "10.1.2\t\t2 0 0n 0 0 0e\t\t#ten one two\n"
                         "10.1\t\t3 0 0n 0 0 0e\t\t#ten one again\n"
                         "192.0.2.7\t4 0 0n 0 0 0e\t\t#a full address\n"
                         "192\t\t5 0 0n 0 0 0e\t\t#one nine two\n");
    struct Case {
        const char *address;
        double latitude;
        const char *info;
    } cases[] = {
        {"10.1.2.3", 2, "ten one two"},
        {"10.1.9.9", 1, "ten one"}, // the first of the two 10.1 records
        {"10.2.2.3", -1, ""},
        // A network written as a full address is never a prefix of it.
        {"192.0.2.7", 5, "one nine two"},
        {"192.0.2.7.1", 4, "a full address"},
        {"10.1.2", 1, "ten one"},
        {"10", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        HostRecord record = listed_hop("x", c.address);
        EXPECT_DOUBLE_EQ(match_net_file(nets, &record) ? record.latitude : -1, c.latitude);
        EXPECT_STREQ(record.info, c.info);
    }
}

TEST_F(IndexedTables, TheIndexFollowsTheAddOperations)
{
    DbCache *hosts =
        load(load_hosts_cache, "user_hosts.cache", "10.0.0.1 a.example 1 0 0n 0 0 0e\n");
    DbCache *nets =
        load(load_nets_cache, "user_networks.cache", "10.1\t\t1 0 0n 0 0 0e\t\t#short\n");
    ASSERT_EQ(hosts->count, 1);
    ASSERT_EQ(nets->count, 1);

    // Appended: found by name and by address.
    DbRecord b = db_record("10.0.0.2", "b.example", 2);
    ASSERT_EQ(add_host_record(hosts, &b), 1);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "b.example", "x"), 2);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "x", "10.0.0.2"), 2);
    // Replaced by name: the position changes, the stored address stays.
    DbRecord a = db_record("10.9.9.9", "a.example", 7);
    ASSERT_EQ(add_host_record(hosts, &a), 1);
    EXPECT_EQ(hosts->count, 2);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "x", "10.0.0.1"), 7);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "x", "10.9.9.9"), -1);
    // Appended with an address the first record has: that one keeps it.
    DbRecord c = db_record("10.0.0.1", "c.example", 3);
    ASSERT_EQ(add_host_record(hosts, &c), 1);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "c.example", "x"), 3);
    EXPECT_DOUBLE_EQ(host_answer(hosts, "x", "10.0.0.1"), 7);

    // Networks: a longer prefix appended wins; a replaced record gets its
    // new info even when it is longer than the old one.
    DbRecord longer = db_record("10.1.2", "", 2, "long");
    ASSERT_EQ(add_net_record(nets, &longer), 1);
    EXPECT_DOUBLE_EQ(net_answer(nets, "10.1.2.3"), 2);
    DbRecord again = db_record("10.1", "", 5, "a description longer than the first one");
    ASSERT_EQ(add_net_record(nets, &again), 1);
    HostRecord record = listed_hop("x", "10.1.7.7");
    ASSERT_EQ(match_net_file(nets, &record), 1);
    EXPECT_DOUBLE_EQ(record.latitude, 5);
    EXPECT_STREQ(record.info, "a description longer than the first one");
    EXPECT_DOUBLE_EQ(net_answer(nets, "10.1.2.3"), 2);
    EXPECT_EQ(nets->count, 2);

    // Many appends grow the index; every record stays found, and the file
    // holds them all in order.
    for (int i = 0; i < 100; i++) {
        char address[18], name[50];
        snprintf(address, sizeof address, "10.2.%d.%d", i / 256, i % 256);
        snprintf(name, sizeof name, "host%d.example", i);
        DbRecord grown = db_record(address, name, 10 + i % 50);
        ASSERT_EQ(add_host_record(hosts, &grown), 1);
    }
    for (int i = 0; i < 100; i++) {
        char address[18], name[50];
        snprintf(address, sizeof address, "10.2.%d.%d", i / 256, i % 256);
        snprintf(name, sizeof name, "host%d.example", i);
        EXPECT_DOUBLE_EQ(host_answer(hosts, name, "x"), 10 + i % 50) << name;
        EXPECT_DOUBLE_EQ(host_answer(hosts, "x", address), 10 + i % 50) << address;
    }
    EXPECT_EQ(hosts->count, 103);
    std::string file = read_file(user_file("user_hosts.cache"));
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 103);
    std::string last = "10.2.0.99 host99.example 59 0 0n 1 0 0e\n";
    ASSERT_GE(file.size(), last.size());
    EXPECT_EQ(file.substr(file.size() - last.size()), last);
}

// Degree texts as the program writes them are read by a quicker path; it
// must give the value parse_degrees gives, bit for bit, and every other
// form must still be read as parse_degrees reads it.
TEST_F(IndexedTables, DegreeTextsReadAsParseDegreesReadsThem)
{
    const char *latitudes[] = {
        "57 42 30n",
        "0 0 0n",
        "89 59 59s",
        "12n",
        "12 30S",
        "1 2 3 4 5 6 7n",
        "1 2 3 4 5 6 7 8 9n",
        "12345678 1 1n",
        "9999999 59 59s",
        "57  42 30n",
        "57\t42 30n",
        "57 42 30N",
        "5 4 3x 2n",
        "n",
        "57 42 30e",
        "1234567890123456789012345678901n",
    };
    std::string lines;
    for (const char *latitude : latitudes)
        lines += std::string("10.1\t\t") + latitude + " 11 58 0w\t#x\n";
    DbCache *nets = load(load_nets_cache, "networks.cache", lines);
    ASSERT_EQ(nets->count, (int)(sizeof latitudes / sizeof *latitudes));
    for (int i = 0; i < nets->count; i++) {
        SCOPED_TRACE(latitudes[i]);
        // What the character reader makes of the same line.
        std::string line = std::string("10.1\t\t") + latitudes[i] + " 11 58 0w\t#x\n";
        FILE *file = fmemopen((void *)line.data(), line.size(), "r");
        ASSERT_TRUE(file);
        char word[32];
        ASSERT_EQ(fscanf(file, "%31s", word), 1);
        double latitude = read_degrees(file, 0);
        double longitude = read_degrees(file, 1);
        fclose(file);
        double loaded = nets->entries.latitude(i);
        EXPECT_EQ(memcmp(&latitude, &loaded, sizeof loaded), 0) << latitude << " " << loaded;
        EXPECT_DOUBLE_EQ(nets->entries.longitude(i), longitude);
    }
    EXPECT_DOUBLE_EQ(nets->entries.latitude(0), parse_degrees("57 42 30n", 0));
    EXPECT_DOUBLE_EQ(nets->entries.longitude(0), -(11 + 58 / 60.0));
}

// A file large enough to be read in more than one block, each cut into
// parts that threads read side by side, and a table indexed by several
// threads: every record is read whole wherever the text was cut, and of two
// records with one name the first keeps it, across the parts.
TEST_F(IndexedTables, ALargeFileReadInPartsGivesTheRecordsInOrder)
{
    constexpr int HALF = 150000;
    std::string lines;
    lines.reserve((size_t)HALF * 2 * 48);
    char line[96];
    for (int i = 0; i < 2 * HALF; i++) {
        // The name comes twice, HALF records apart; the latitude tells which.
        snprintf(line, sizeof line, "10.%d.%d.%d h%d.example %d 0 0n %d 0 0e\n", i >> 16,
                 (i >> 8) & 255, i & 255, i % HALF, i < HALF ? 1 : 2, i % 180);
        lines += line;
    }
    DbCache *hosts = load(load_hosts_cache, "hosts.cache", lines);
    ASSERT_TRUE(hosts);
    ASSERT_EQ(hosts->count, 2 * HALF);
    for (int i = 0; i < 2 * HALF; i++) {
        char address[18];
        snprintf(address, sizeof address, "10.%d.%d.%d", i >> 16, (i >> 8) & 255, i & 255);
        if (strcmp(hosts->entries.address(i), address) != 0 ||
            hosts->entries.longitude(i) != i % 180) {
            ADD_FAILURE() << "record " << i << " is " << hosts->entries.address(i);
            break;
        }
    }
    for (int i = 0; i < HALF; i += 997) {
        SCOPED_TRACE(i);
        char name[50], later[18];
        snprintf(name, sizeof name, "h%d.example", i);
        EXPECT_DOUBLE_EQ(host_answer(hosts, name, "x"), 1);
        snprintf(later, sizeof later, "10.%d.%d.%d", (i + HALF) >> 16, ((i + HALF) >> 8) & 255,
                 (i + HALF) & 255);
        EXPECT_DOUBLE_EQ(host_answer(hosts, "x", later), 2);
        EXPECT_EQ(find_db_record(hosts, DB_KEY_NAME, name), i);
    }
}
