// The database files: paths, the three line kinds, loading, writing, adding.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "support/db_fixture.h"
#include "support/db_record.h"
#include "support/printed.h"
#include "support/temp_dir.h"

namespace {

// Names of the entries of a directory, sorted, joined by blanks.
std::string directory_listing(const std::string &path)
{
    std::string names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return "(none)";
    std::vector<std::string> entries;
    while (dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            entries.push_back(entry->d_name);
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const std::string &name : entries)
        names += (names.empty() ? "" : " ") + name;
    return names;
}

using DbFiles = DbFixture;

std::unique_ptr<DbCache> table_of(const std::vector<DbRecord> &records)
{
    return std::unique_ptr<DbCache>(make_db_cache(records.data(), (int)records.size(), 0));
}

} // namespace

TEST_F(DbFiles, WritersProduceTheLinesByteForByte)
{
    std::vector<DbRecord> hosts = {make_record("10.1.2.3", "gw.example.se", 59.33, 18.08)};
    std::vector<DbRecord> generic = {make_record("", "chalmers", 57.7, 11.97, "Gothenburg")};
    ASSERT_EQ(write_hosts_file(table_of(hosts).get(), data.file("h").c_str()), 1);
    ASSERT_EQ(write_generic_file(table_of(generic).get(), data.file("g").c_str()), 1);
    EXPECT_EQ(read_file(data.file("h")), "10.1.2.3 gw.example.se 59 19 48n 18 4 48e\n");
    EXPECT_EQ(read_file(data.file("g")), "57 42 0n 11 58 12e\tchalmers\t#Gothenburg\n");
}

// The TABs put the latitude in column 16 and the info in column 48: two
// after a network of up to 7 characters, then three after a position of up
// to 15 characters, two after one of 16 to 23.
TEST_F(DbFiles, NetworkWriterAlignsWithTabs)
{
    struct Case {
        DbRecord record;
        const char *line;
    } cases[] = {
        {make_record("10.1", "", 57.5, 12.0, "Gothenburg"),
         "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n"},
        {make_record("192.168", "", 1, 2, "a"), "192.168\t\t1 0 0n 2 0 0e\t\t\t#a\n"},
        {make_record("10.10.10", "", -33.93, 151.17, ""), "10.10.10\t33 55 48s 151 10 12e\t\t#\n"},
        {make_record("130.237.234", "", 59.33, -179.999, "KTH, Stockholm"),
         "130.237.234\t59 19 48n 179 59 56w\t\t#KTH, Stockholm\n"},
        // The longest position the 12-byte texts allow (23 characters).
        {make_record("10", "", 99999, -99999, "y"), "10\t\t9999 59 59n 9999 59 59w\t\t#y\n"},
    };
    for (const Case &c : cases) {
        std::vector<DbRecord> records = {c.record};
        ASSERT_EQ(write_nets_file(table_of(records).get(), data.file("n").c_str()), 1);
        EXPECT_EQ(read_file(data.file("n")), c.line) << c.record.address;
    }
}

TEST_F(DbFiles, EveryKindReadsBackWhatWasWritten)
{
    std::vector<DbRecord> hosts = {make_record("10.1.2.3", "gw.example.se", 59.33, 18.08),
                                   make_record("192.0.2.1", "x", -33.93, -70.5)};
    std::vector<DbRecord> nets = {make_record("10.1", "", 57.5, 12.0, "Gothenburg"),
                                  make_record("10", "", -1, -1, "")};
    std::vector<DbRecord> generic = {
        make_record("", "-gbg-", 57.7, 11.97, "Gothenburg, Sweden: #1 & 100% \"harbour\" "),
        make_record("", "kth", 59.35, 18.07, "")};
    ASSERT_EQ(write_hosts_file(table_of(hosts).get(), "h.cache"), 1);
    ASSERT_EQ(write_nets_file(table_of(nets).get(), "n.cache"), 1);
    ASSERT_EQ(write_generic_file(table_of(generic).get(), "g.cache"), 1);

    std::string out;
    DbCache *hr = nullptr, *nr = nullptr, *gr = nullptr;
    out = printed([&] {
        hr = keep(load_hosts_cache("h.cache"));
        nr = keep(load_nets_cache("n.cache"));
        gr = keep(load_generic_cache("g.cache"));
    });
    EXPECT_EQ(out, "Found a h.cache with 2 entries.\nFound a n.cache with 2 entries.\n"
                   "Found a g.cache with 2 entries.\n");
    ASSERT_TRUE(hr && nr && gr);
    ASSERT_EQ(hr->count, 2);
    EXPECT_STREQ(hr->entries[0].address, "10.1.2.3");
    EXPECT_STREQ(hr->entries[0].name, "gw.example.se");
    EXPECT_DOUBLE_EQ(hr->entries[0].latitude, 59 + 19 / 60.0 + 48 / 3600.0);
    EXPECT_DOUBLE_EQ(hr->entries[0].longitude, 18 + 4 / 60.0 + 48 / 3600.0);
    EXPECT_STREQ(hr->entries[0].info, "");
    EXPECT_DOUBLE_EQ(hr->entries[1].longitude, -70.5);
    ASSERT_EQ(nr->count, 2);
    EXPECT_STREQ(nr->entries[0].address, "10.1");
    EXPECT_STREQ(nr->entries[0].name, "");
    EXPECT_STREQ(nr->entries[0].info, "Gothenburg");
    EXPECT_DOUBLE_EQ(nr->entries[0].latitude, 57.5);
    EXPECT_DOUBLE_EQ(nr->entries[1].latitude, -1);
    EXPECT_STREQ(nr->entries[1].info, "");
    ASSERT_EQ(gr->count, 2);
    EXPECT_STREQ(gr->entries[0].name, "-gbg-");
    EXPECT_STREQ(gr->entries[0].address, "");
    EXPECT_STREQ(gr->entries[0].info, generic[0].info);
    EXPECT_STREQ(gr->entries[1].name, "kth");
    EXPECT_DOUBLE_EQ(gr->entries[1].latitude, 59 + 21 / 60.0);
}

TEST_F(DbFiles, LongInfoIsCutAndTheNextLineIsTheNextRecord)
{
    std::string info60 = "0123456789abcdefghijABCDEFGHIJ0123456789abcdefghijKLMNOPQRST";
    ASSERT_EQ(info60.size(), 60u);
    write_file(data.file("networks.cache"),
               "10.1\t\t57 30 0n 12 0 0e\t\t#" + info60 + "\n10.2\t\t1 0 0s 2 0 0w\t\t\t#next\n");
    write_file(data.file("generic.cache"),
               "57 30 0n 12 0 0e\tgbg\t#" + info60 + "\n1 0 0s 2 0 0w\tsto\t#next\n");
    DbCache *nets = nullptr, *generic = nullptr;
    printed([&] {
        nets = keep(load_nets_cache("networks.cache"));
        generic = keep(load_generic_cache("generic.cache"));
    });
    for (DbCache *table : {nets, generic}) {
        ASSERT_TRUE(table);
        ASSERT_EQ(table->count, 2);
        EXPECT_EQ(table->entries[0].info, info60.substr(0, 50));
        EXPECT_STREQ(table->entries[1].info, "next");
        EXPECT_DOUBLE_EQ(table->entries[1].latitude, -1);
        EXPECT_DOUBLE_EQ(table->entries[1].longitude, -2);
    }
    EXPECT_STREQ(nets->entries[1].address, "10.2");
    EXPECT_STREQ(generic->entries[1].name, "sto");
}

TEST_F(DbFiles, EmptyMissingAndUnterminatedFiles)
{
    write_file(data.file("hosts.cache"), "");
    write_file(data.file("site_hosts.cache"), "10.0.0.1 a 1 0 0n 1 0 0e\n10.0.0.2 b 2 0 0n 2 0 0e");
    DbCache *empty = nullptr, *missing = nullptr, *unterminated = nullptr;
    std::string out = printed([&] {
        empty = keep(load_hosts_cache("hosts.cache"));
        missing = keep(load_nets_cache("networks.cache"));
        unterminated = keep(load_hosts_cache("site_hosts.cache"));
    });
    EXPECT_EQ(out, "Found a hosts.cache with 0 entries.\n"
                   "Can't open the database file " +
                       data.file("networks.cache") +
                       "!(In mode r)\n"
                       "Found a site_hosts.cache with 1 entries.\n");
    ASSERT_TRUE(empty && missing && unterminated);
    EXPECT_EQ(empty->count, 0);
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_EQ(missing->count, 0);
    EXPECT_TRUE(missing->entries.empty());
    ASSERT_EQ(unterminated->count, 1);
    EXPECT_STREQ(unterminated->entries[0].name, "a");
}

TEST_F(DbFiles, WherePersonalAndOtherFilesAreLookedFor)
{
    make_user_dir();
    write_file(user_file("userlist"), "10.0.0.1 a 1 0 0n 1 0 0e\n");
    write_file(data.file("list"), "10.0.0.1 a 1 0 0n 1 0 0e\n10.0.0.1 a 1 0 0n 1 0 0e\n");
    write_file(home.file("abs.cache"), "");
    DbCache *personal = nullptr, *shared = nullptr, *absolute = nullptr;
    std::string out = printed([&] {
        personal = keep(load_hosts_cache("userlist"));
        shared = keep(load_hosts_cache("list"));
        absolute = keep(load_hosts_cache(home.file("abs.cache").c_str()));
    });
    EXPECT_EQ(personal->count, 1);
    EXPECT_EQ(shared->count, 2);
    EXPECT_EQ(absolute->count, 0);
    EXPECT_EQ(out, "Found a userlist with 1 entries.\nFound a list with 2 entries.\n"
                   "Found a " +
                       home.file("abs.cache") + " with 0 entries.\n");
}

TEST_F(DbFiles, WithoutHomePersonalFilesCannotBeOpened)
{
    for (const char *value : {(const char *)nullptr, ""}) {
        ScopedHome no_home(value);
        DbCache *table = nullptr;
        std::string out = printed([&] { table = keep(load_hosts_cache("user_hosts.cache")); });
        EXPECT_EQ(out,
                  "Can't open the database file $HOME/.hopglobe/user_hosts.cache!(In mode r)\n");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->count, 0);
        DbRecord record = make_record("10.0.0.1", "a.example", 1, 2);
        out = printed([&] { EXPECT_EQ(add_host_record(table, &record), 0); });
        EXPECT_EQ(out,
                  "Can't open the database file $HOME/.hopglobe/user_hosts.cache!(In mode w)\n");
        // The record is still used for the rest of the run.
        EXPECT_EQ(table->count, 1);
        EXPECT_EQ(open_db_file("user_hosts.cache", "w"), nullptr);
    }
    EXPECT_EQ(directory_listing(home.path()), "");
}

TEST_F(DbFiles, FirstAddCreatesAPrivateUserDirectory)
{
    DbCache *table = nullptr;
    std::string out = printed([&] { table = keep(load_hosts_cache("user_hosts.cache")); });
    EXPECT_EQ(out,
              "Can't open the database file " + user_file("user_hosts.cache") + "!(In mode r)\n");
    DbRecord record = make_record("10.0.0.1", "a.example", 57.5, 12);
    mode_t saved_mask = umask(027);
    int result = add_host_record(table, &record);
    umask(saved_mask);
    ASSERT_EQ(result, 1);
    struct stat dir, file;
    ASSERT_EQ(stat(user_dir().c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(user_file("user_hosts.cache").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0640u) << "a new file is made as fopen makes it";
    EXPECT_EQ(read_file(user_file("user_hosts.cache")), "10.0.0.1 a.example 57 30 0n 12 0 0e\n");
    EXPECT_EQ(directory_listing(user_dir()), "user_hosts.cache");
}

TEST_F(DbFiles, AddReplacesByKeyOrAppends)
{
    make_user_dir();
    write_file(user_file("user_hosts.cache"),
               "10.0.0.1 a.example 1 0 0n 1 0 0e\n10.0.0.2 b.example 2 0 0n 2 0 0e\n");
    chmod(user_file("user_hosts.cache").c_str(), 0640);
    DbCache *hosts = nullptr, *nets = nullptr, *generic = nullptr;
    printed([&] {
        hosts = keep(load_hosts_cache("user_hosts.cache"));
        nets = keep(load_nets_cache("user_networks.cache"));
        generic = keep(load_generic_cache("user_generic.cache"));
    });

    DbRecord moved = make_record("192.0.2.9", "a.example", 57.5, 12, "not stored");
    ASSERT_EQ(add_host_record(hosts, &moved), 1);
    EXPECT_EQ(read_file(user_file("user_hosts.cache")),
              "10.0.0.1 a.example 57 30 0n 12 0 0e\n10.0.0.2 b.example 2 0 0n 2 0 0e\n");
    DbRecord added = make_record("10.0.0.3", "c.example", -1, -2, "not stored");
    ASSERT_EQ(add_host_record(hosts, &added), 1);
    ASSERT_EQ(hosts->count, 3);
    EXPECT_STREQ(hosts->entries[2].info, "");
    EXPECT_EQ(read_file(user_file("user_hosts.cache")),
              "10.0.0.1 a.example 57 30 0n 12 0 0e\n10.0.0.2 b.example 2 0 0n 2 0 0e\n"
              "10.0.0.3 c.example 1 0 0s 2 0 0w\n");
    struct stat file;
    ASSERT_EQ(stat(user_file("user_hosts.cache").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0640u) << "the replaced file keeps its mode";

    DbRecord first = make_record("10.1", "ignored", 1, 1, "first");
    DbRecord second = make_record("10.1", "", 57.5, 12, "Gothenburg");
    ASSERT_EQ(add_net_record(nets, &first), 1);
    ASSERT_EQ(add_net_record(nets, &second), 1);
    ASSERT_EQ(nets->count, 1);
    EXPECT_STREQ(nets->entries[0].name, "");
    EXPECT_EQ(read_file(user_file("user_networks.cache")),
              "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n");

    DbRecord keyword = make_record("10.9.9.9", "-gbg-", 57.7, 11.97, "Gothenburg");
    DbRecord again = make_record("", "-gbg-", 59.33, 18.08, "Stockholm");
    DbRecord other = make_record("", "-sto-", 59.33, 18.08, "Stockholm");
    ASSERT_EQ(add_generic_record(generic, &keyword), 1);
    ASSERT_EQ(add_generic_record(generic, &other), 1);
    ASSERT_EQ(add_generic_record(generic, &again), 1);
    ASSERT_EQ(generic->count, 2);
    EXPECT_STREQ(generic->entries[0].address, "");
    EXPECT_EQ(read_file(user_file("user_generic.cache")),
              "59 19 48n 18 4 48e\t-gbg-\t#Stockholm\n59 19 48n 18 4 48e\t-sto-\t#Stockholm\n");
    EXPECT_EQ(add_host_record(nullptr, &added), 0);
    EXPECT_EQ(add_net_record(nullptr, &added), 0);
    EXPECT_EQ(add_generic_record(nullptr, &added), 0);
}

// A write that fails part-way must leave the old file as it was.
TEST_F(DbFiles, FailedRewriteKeepsTheOldFile)
{
    make_user_dir();
    const std::string old_text = "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n";
    write_file(user_file("user_networks.cache"), old_text);
    DbCache *nets = nullptr;
    printed([&] { nets = keep(load_nets_cache("user_networks.cache")); });
    for (int i = 0; i < 200; i++) {
        DbRecord record = make_record(("10." + std::to_string(i + 2)).c_str(), "", 1, 1,
                                      "a description long enough to fill the file");
        ASSERT_EQ(add_net_record(nets, &record), 1);
    }
    const std::string full_text = read_file(user_file("user_networks.cache"));
    ASSERT_GT(full_text.size(), 8192u);

    // The file may grow to 4 KiB only.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    DbRecord record = make_record("10.250", "", 2, 2, "one more");
    int result = add_net_record(nets, &record);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(user_file("user_networks.cache")), full_text);
    EXPECT_EQ(directory_listing(user_dir()), "user_networks.cache");
}

TEST_F(DbFiles, FullDiskKeepsTheOldFile)
{
    make_user_dir();
    if (mount("tmpfs", user_dir().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string old_text = "10.0.0.1 a.example 57 30 0n 12 0 0e\n";
    write_file(user_file("user_hosts.cache"), old_text);
    write_file(user_file("filler"), std::string(60 * 1024, 'x'));
    DbCache *hosts = nullptr;
    printed([&] { hosts = keep(load_hosts_cache("user_hosts.cache")); });
    int result = 1;
    for (int i = 0; i < 400 && result == 1; i++) {
        DbRecord record =
            make_record("10.0.0.2", ("host-" + std::to_string(i) + ".example").c_str(), 1, 1);
        result = add_host_record(hosts, &record);
    }
    std::string after = read_file(user_file("user_hosts.cache"));
    std::string listing = directory_listing(user_dir());
    umount(user_dir().c_str());
    EXPECT_EQ(result, 0) << "the disk never filled";
    // Every failed rewrite left the last good file, a prefix of the table.
    EXPECT_EQ(after.compare(0, old_text.size(), old_text), 0);
    EXPECT_EQ(after.back(), '\n');
    EXPECT_EQ(listing, "filler user_hosts.cache");
}

TEST_F(DbFiles, NullTableNeverEmptiesAFile)
{
    write_file(data.file("kept"), "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n");
    EXPECT_EQ(write_nets_file(nullptr, data.file("kept").c_str()), 0);
    EXPECT_EQ(read_file(data.file("kept")), "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n");
}

// Lines that break the formats: each record still comes from its own line,
// no field is overfilled, and the reading ends.
TEST_F(DbFiles, MalformedLinesStayInTheirLine)
{
    std::string long_word(80, 'w');
    struct Case {
        const char *what;
        std::string text;
        DbCache *(*load)(const char *);
        int count;
        const char *second_key; // address or name of record 1
    } cases[] = {
        {"blank line", "\n10.2\t\t1 0 0n 2 0 0e\t\t#b\n", load_nets_cache, 2, "10.2"},
        {"missing longitude", "10.1\t\t57 30 0n\n10.2\t\t1 0 0n 2 0 0e\t\t#b\n", load_nets_cache, 2,
         "10.2"},
        {"no hemisphere letter", "10.1\t\t57 30 0 12 0 0\t\t#a\n10.2\t\t1 0 0n 2 0 0e\t\t#b\n",
         load_nets_cache, 2, "10.2"},
        {"no info marker", "1 0 0n 2 0 0e\tgbg\n1 0 0n 2 0 0e\tsto\t#b\n", load_generic_cache, 2,
         "sto"},
        {"long words", long_word + " " + long_word + " 1 0 0n 2 0 0e\n10.0.0.2 b 1 0 0n 2 0 0e\n",
         load_hosts_cache, 2, "b"},
        {"extra words", "10.0.0.1 a 1 0 0n 2 0 0e trailing words\n10.0.0.2 b 1 0 0n 2 0 0e\n",
         load_hosts_cache, 2, "b"},
        {"long degree text", "10.1 " + std::string(100, '1') + "n 1e #a\n10.2 1n 2e #b\n",
         load_nets_cache, 2, "10.2"},
        {"end inside a record", "10.0.0.1 a 1 0 0n 2 0 0e\n10.0.0.2 b 1 0", load_hosts_cache, 1,
         nullptr},
        {"only LFs", "\n\n\n", load_generic_cache, 3, ""},
        {"NUL bytes", std::string("10.0.0.1 a\0b 1n 1e\n10.0.0.2 b 1n 2e\n", 36), load_hosts_cache,
         2, "b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(data.file("bad"), c.text);
        DbCache *table = nullptr;
        printed([&] { table = keep(c.load("bad")); });
        ASSERT_TRUE(table);
        ASSERT_EQ(table->count, c.count);
        for (int i = 0; i < table->count; i++) {
            const DbRecord &r = table->entries[i];
            EXPECT_LT(strnlen(r.address, sizeof r.address), sizeof r.address);
            EXPECT_LT(strnlen(r.name, sizeof r.name), sizeof r.name);
            EXPECT_LE(strnlen(r.info, sizeof r.info), 50u);
        }
        if (c.second_key != nullptr) {
            const DbRecord &second = table->entries[1];
            EXPECT_STREQ(c.load == load_nets_cache ? second.address : second.name, c.second_key);
        }
    }
}

TEST_F(DbFiles, OverlongFieldsAreCut)
{
    std::string text = std::string(60, 'a') + " " + std::string(70, 'n') + " 1 0 0n 2 0 0e\n";
    write_file(data.file("long"), text);
    DbCache *table = nullptr;
    printed([&] { table = keep(load_hosts_cache("long")); });
    ASSERT_EQ(table->count, 1);
    EXPECT_EQ(std::string(table->entries[0].address), std::string(45, 'a'));
    EXPECT_EQ(std::string(table->entries[0].name), std::string(49, 'n'));
    EXPECT_DOUBLE_EQ(table->entries[0].latitude, 1);
    EXPECT_DOUBLE_EQ(table->entries[0].longitude, 2);
}

TEST(ReadDegrees, ReadsOneTextAtATimeAndStopsAtTheEnd)
{
    FILE *file = tmpfile();
    ASSERT_TRUE(file);
    fputs("  \n57 42 30n\t11 58 0w 1 2 3", file);
    rewind(file);
    EXPECT_NEAR(read_degrees(file, 0), 57.708333, 1e-6);
    EXPECT_NEAR(read_degrees(file, 1), -11.966667, 1e-6);
    EXPECT_NEAR(read_degrees(file, 0), 1 + 2 / 60.0 + 3 / 3600.0, 1e-9); // no letter: the end
    EXPECT_EQ(read_degrees(file, 0), 0);
    fclose(file);

    file = tmpfile();
    fputs((std::string(40, '1') + "n").c_str(), file);
    rewind(file);
    read_degrees(file, 0);
    EXPECT_EQ(ftell(file), 31) << "the text is cut at 31 characters";
    fclose(file);
}
