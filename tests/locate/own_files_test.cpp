// The personal files are the user's own: run as root with another user's
// HOME (a root shell that kept it), nothing that user planted in it makes
// the program read or write a file. Each case runs in a private mount
// namespace on a tmpfs of its own, the planted things chowned to another
// uid; the file the plant aims at must be left exactly as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "locate/as_table.h"
#include "locate/geoip.h"
#include "locate/name_hints.h"
#include "support/db_record.h"
#include "support/mmdb_fixture.h"
#include "support/printed.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t OTHER_USER = 4242;
constexpr gid_t OTHER_GROUP = 4242;

// What a file is, to tell that nothing touched it.
struct FileState {
    bool exists = false;
    std::string text;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t inode = 0;
    bool operator==(const FileState &o) const
    {
        return exists == o.exists && text == o.text && mode == o.mode && uid == o.uid &&
               gid == o.gid && inode == o.inode;
    }
};

FileState state_of(const std::string &path)
{
    FileState state;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return state;
    state.exists = true;
    state.text = read_file(path);
    state.mode = st.st_mode;
    state.uid = st.st_uid;
    state.gid = st.st_gid;
    state.inode = st.st_ino;
    return state;
}

int entry_count(const std::string &dir)
{
    int count = 0;
    if (DIR *listing = opendir(dir.c_str())) {
        while (dirent *entry = readdir(listing))
            count += entry->d_name[0] != '.';
        closedir(listing);
    }
    return count;
}

class OwnFiles : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root: the files must belong to another uid";
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no private mount namespace here: " << strerror(errno);
        ASSERT_EQ(mount("tmpfs", root.path().c_str(), "tmpfs", 0, "mode=0755"), 0)
            << strerror(errno);
        mounted = true;
        umask(022);
        ASSERT_EQ(mkdir(home().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(user_dir().c_str(), 0700), 0);
        ASSERT_EQ(mkdir(data().c_str(), 0755), 0);
        // The file of root's that a plant aims at.
        ASSERT_TRUE(write_file(victim(), "root:x:0:0:root:/root:/bin/bash\n"));
        set_data_directory(data().c_str());
        setenv("HOME", home().c_str(), 1);
    }
    void TearDown() override
    {
        set_data_directory(HOPGLOBE_DATA_DIR);
        if (mounted)
            umount2(root.path().c_str(), MNT_DETACH);
    }

    std::string home() const { return root.file("home"); }
    std::string user_dir() const { return home() + "/.hopglobe"; }
    std::string user_file(const char *name) const { return user_dir() + "/" + name; }
    std::string data() const { return root.file("data"); }
    std::string victim() const { return root.file("passwd"); }

    TempDir root;
    bool mounted = false;
};

DbRecord host_record(const char *address, const char *name)
{
    return make_record(address, name, 59.33, 18.06);
}

// Every kind of plant: each time the personal host file is neither read
// (its record unknown, the usual line printed) nor written (an add fails),
// and the file it leads to is unchanged. The last case, the user's own
// links to the user's own file, shows that the check is no blanket refusal.
TEST_F(OwnFiles, AnotherUsersPlantIsNeitherReadNorWritten)
{
    const std::string file = user_file("user_hosts.cache");
    const char *line = "198.51.100.7 planted.example 1 0 0n 2 0 0e\n";
    struct Case {
        const char *fault; // what the program did with it before
        std::function<void()> plant;
        std::string aimed_at; // the file that must stay as it is
        bool own;             // the user's own: read and written
    } cases[] = {
        {"a link another user planted, to a file of root's: a record appended to "
         "/etc/passwd and its group reset",
         [&] {
             ASSERT_EQ(symlink(victim().c_str(), file.c_str()), 0);
             ASSERT_EQ(lchown(file.c_str(), OTHER_USER, OTHER_GROUP), 0);
         },
         victim(), false},
        {"a chain of links, the user's own link leading to another user's",
         [&] {
             std::string second = user_dir() + "/second";
             ASSERT_EQ(symlink(victim().c_str(), second.c_str()), 0);
             ASSERT_EQ(lchown(second.c_str(), OTHER_USER, OTHER_GROUP), 0);
             ASSERT_EQ(symlink("second", file.c_str()), 0);
         },
         victim(), false},
        {"a file of another user's, read and then replaced by one of root's",
         [&] {
             ASSERT_TRUE(write_file(file, line));
             ASSERT_EQ(chown(file.c_str(), OTHER_USER, OTHER_GROUP), 0);
         },
         file, false},
        {"a per-user directory of another user's, whose files that user may swap",
         [&] {
             ASSERT_TRUE(write_file(file, line));
             ASSERT_EQ(chown(user_dir().c_str(), OTHER_USER, OTHER_GROUP), 0);
         },
         file, false},
        {"a per-user directory that is another user's link to a directory of root's",
         [&] {
             std::string real = root.file("roots-dir");
             ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
             ASSERT_TRUE(write_file(real + "/user_hosts.cache", line));
             ASSERT_EQ(rmdir(user_dir().c_str()), 0);
             ASSERT_EQ(symlink(real.c_str(), user_dir().c_str()), 0);
             ASSERT_EQ(lchown(user_dir().c_str(), OTHER_USER, OTHER_GROUP), 0);
         },
         root.file("roots-dir/user_hosts.cache"), false},
        {"a group-writable file",
         [&] {
             ASSERT_TRUE(write_file(file, line));
             ASSERT_EQ(chmod(file.c_str(), 0664), 0);
         },
         file, false},
        {"a world-writable file",
         [&] {
             ASSERT_TRUE(write_file(file, line));
             ASSERT_EQ(chmod(file.c_str(), 0646), 0);
         },
         file, false},
        {"(none: the user's own chain of links to the user's own file)",
         [&] {
             std::string own = root.file("own-hosts");
             ASSERT_TRUE(write_file(own, line));
             ASSERT_EQ(symlink(own.c_str(), (user_dir() + "/second").c_str()), 0);
             ASSERT_EQ(symlink("second", file.c_str()), 0);
         },
         root.file("own-hosts"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case in a fresh HOME.
        ASSERT_EQ(system(("rm -rf '" + home() + "' '" + root.file("roots-dir") + "' '" +
                          root.file("own-hosts") + "'")
                             .c_str()),
                  0);
        ASSERT_EQ(mkdir(home().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(user_dir().c_str(), 0700), 0);
        c.plant();
        FileState before = state_of(c.aimed_at);
        FileState victim_before = state_of(victim());
        int entries_before = entry_count(root.path());

        DbCache *table = nullptr;
        std::string out = printed([&] { table = load_hosts_cache("user_hosts.cache"); });
        ASSERT_NE(table, nullptr);
        DbRecord record = host_record("203.0.113.9", "added.example");
        int written = 0;
        std::string add_out = printed([&] { written = add_host_record(table, &record); });

        if (c.own) {
            EXPECT_EQ(table->count, 2);
            EXPECT_EQ(written, 1);
            EXPECT_EQ(read_file(c.aimed_at),
                      std::string(line) + "203.0.113.9 added.example 59 19 48n 18 3 36e\n");
        } else {
            EXPECT_NE(out.find("Can't open the database file " + file + "!(In mode r)"),
                      std::string::npos)
                << out;
            EXPECT_NE(add_out.find("Can't open the database file " + file + "!(In mode w)"),
                      std::string::npos)
                << add_out;
            EXPECT_EQ(written, 0);
            EXPECT_TRUE(state_of(c.aimed_at) == before) << "the file it aims at was changed";
        }
        EXPECT_TRUE(state_of(victim()) == victim_before);
        EXPECT_EQ(entry_count(root.path()), entries_before) << "a file was left beside";
        delete table;
    }
}

// An IP geolocation database in the per-user directory is a personal file
// too: one of another user's (a crafted file for the parser) is skipped
// with the usual line, one of the user's own is opened.
TEST_F(OwnFiles, AnotherUsersGeolocationDatabaseIsSkipped)
{
    std::string error;
    ASSERT_TRUE(write_mmdb(user_file("a-theirs.mmdb"), 4, "theirs",
                           {{"192.0.2.0/24", R"({"latitude": 1.0, "longitude": 2.0})"}}, &error))
        << error;
    ASSERT_TRUE(write_mmdb(user_file("b-mine.mmdb"), 4, "mine",
                           {{"198.51.100.0/24", R"({"latitude": 3.0, "longitude": 4.0})"}}, &error))
        << error;
    ASSERT_EQ(chown(user_file("a-theirs.mmdb").c_str(), OTHER_USER, OTHER_GROUP), 0);
    GeoipDatabases databases;
    std::string out = printed([&] { databases.open_all(); });
    EXPECT_NE(out.find("Can't open the IP geolocation database " + user_file("a-theirs.mmdb")),
              std::string::npos)
        << out;
    ASSERT_EQ(databases.count(), 1) << out;
    EXPECT_STREQ(databases.name(0), "b-mine.mmdb");
}

// And the personal IP-to-AS table, which is mapped and read as it stands.
TEST_F(OwnFiles, AnotherUsersAsTableIsSkipped)
{
    const std::string table = user_file(AS_TABLE_FILE);
    ASSERT_TRUE(write_file(root.file("ranges.csv"), "192.0.2.0,192.0.2.255,64496,Example\n"));
    std::string error;
    ASSERT_TRUE(build_as_table({root.file("ranges.csv")}, table, &error)) << error;
    ASSERT_EQ(chown(table.c_str(), OTHER_USER, OTHER_GROUP), 0);
    AsTables theirs;
    std::string out = printed([&] { theirs.open_all(); });
    EXPECT_EQ(theirs.count(), 0) << out;
    EXPECT_NE(out.find("Can't open the IP-to-AS table " + table + "!"), std::string::npos) << out;
    ASSERT_EQ(chown(table.c_str(), 0, 0), 0);
    AsTables mine;
    printed([&] { mine.open_all(); });
    EXPECT_EQ(mine.count(), 1) << "the user's own table was not opened";
}

// So is the personal dictionary of place hints: another user's is passed
// over for the data directory's (here none), the user's own is read.
TEST_F(OwnFiles, AnotherUsersPlaceHintsAreSkipped)
{
    const std::string hints = user_file(PLACE_HINTS_FILE);
    ASSERT_TRUE(write_file(hints, "# hopglobe place hints 1\n"
                                  "jnb\ta\t-26.13\t28.24\tZA\tGT\tJohannesburg\t2000000\n"));
    std::unique_ptr<PlaceHints> mine;
    printed([&] { mine = open_default_place_hints(); });
    EXPECT_EQ(place_hint_count(mine.get()), 1) << "the user's own file was not read";
    ASSERT_EQ(chown(hints.c_str(), OTHER_USER, OTHER_GROUP), 0);
    std::unique_ptr<PlaceHints> theirs;
    printed([&] { theirs = open_default_place_hints(); });
    EXPECT_EQ(place_hint_count(theirs.get()), 0) << "another user's file was read";
}

} // namespace
