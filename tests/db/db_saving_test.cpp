// Saving the personal files: other instances, hand-made lines, kills in the
// middle of a save, symbolic links, and files that are no regular files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/db_files.h"
#include "model/file_replace.h"
#include "support/db_fixture.h"
#include "support/db_record.h"
#include "support/printed.h"
#include "support/temp_dir.h"
#include "support/time_limit.h"

namespace {

std::vector<std::string> directory_entries(const std::string &path)
{
    std::vector<std::string> entries;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                entries.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The entries of a directory that are not the named files.
std::vector<std::string> other_entries(const std::string &path, std::set<std::string> names)
{
    std::vector<std::string> others;
    for (const std::string &entry : directory_entries(path))
        if (names.count(entry) == 0)
            others.push_back(entry);
    return others;
}

// The lines of text, each with its LF when it has one.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// In a child: its diagnostics would mix with the parent's.
void quiet_stdout()
{
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
}

// Starts body in a child process, which exits 0 when body returns true.
template <class F> pid_t start_child(F body)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        quiet_stdout();
        _exit(body() ? 0 : 1);
    }
    return pid;
}

// The exit status of child pid (128 + signal when killed), or -1 when it did
// not end within seconds; it is killed then.
int wait_for_child(pid_t pid, int seconds = 60)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class DbSaving : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        make_user_dir();
    }
};

std::string host_name(int process, int i)
{
    return "p" + std::to_string(process) + "-" + std::to_string(i) + ".example";
}

} // namespace

// Two instances add 200 records each at the same moment: none is lost, none
// is there twice, and a record both add is there once.
TEST_F(DbSaving, TwoProcessesAddingAtOnceKeepEveryRecord)
{
    constexpr int RECORDS = 200;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    auto start_adder = [&](int process) {
        return start_child([&, process] {
            close(go[1]);
            DbCache *table = keep(load_hosts_cache("user_hosts.cache"));
            char byte;
            if (table == nullptr || read(go[0], &byte, 1) != 0) // both start at EOF
                return false;
            for (int i = 0; i < RECORDS; i++) {
                std::string name = host_name(process, i);
                std::string address = "10." + std::to_string(process) + "." +
                                      std::to_string(i / 256) + "." + std::to_string(i % 256);
                DbRecord record = make_record(address.c_str(), name.c_str(), process, i / 10.0);
                if (add_host_record(table, &record) != 1)
                    return false;
                if (i == RECORDS / 2) {
                    DbRecord both = make_record("10.9.9.9", "both.example", process, process);
                    if (add_host_record(table, &both) != 1)
                        return false;
                }
            }
            // The table was read again after each save: it holds every
            // record of this instance and what the other had saved by then.
            return table->count >= RECORDS + 1;
        });
    };
    pid_t first = start_adder(1);
    pid_t second = start_adder(2);
    // Both children wait at the pipe; closing it lets them go together.
    close(go[1]);
    close(go[0]);
    EXPECT_EQ(wait_for_child(first), 0);
    EXPECT_EQ(wait_for_child(second), 0);

    std::map<std::string, int> seen;
    for (const std::string &line : lines_of(read_file(user_file("user_hosts.cache")))) {
        char address[32], name[64];
        ASSERT_EQ(sscanf(line.c_str(), "%31s %63s", address, name), 2) << line;
        ASSERT_EQ(line.back(), '\n');
        seen[name]++;
    }
    int kept = 0;
    for (int process = 1; process <= 2; process++)
        for (int i = 0; i < RECORDS; i++)
            kept += seen[host_name(process, i)] == 1;
    EXPECT_EQ(kept, 2 * RECORDS);
    EXPECT_EQ(seen["both.example"], 1);
    EXPECT_EQ(seen.size(), 2u * RECORDS + 1);
    printf("Records kept by two processes adding at once: %d of %d (and the shared one %d time)\n",
           kept, 2 * RECORDS, seen["both.example"]);
    EXPECT_EQ(other_entries(user_dir(), {"user_hosts.cache"}), std::vector<std::string>{});
}

// What another instance or an editor put in the file is kept, and known to
// the table after the next add.
TEST_F(DbSaving, RecordsAddedElsewhereAreKeptAndLearnt)
{
    write_file(user_file("user_networks.cache"), "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n");
    DbCache *nets = nullptr;
    printed([&] { nets = keep(load_nets_cache("user_networks.cache")); });
    ASSERT_EQ(nets->count, 1);
    write_file(user_file("user_networks.cache"), "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n"
                                                 "10.2 1 2 3n 4 5 6w #typed by hand\n");
    DbRecord record = make_record("10.3", "", 59.5, 18, "Stockholm");
    ASSERT_EQ(add_net_record(nets, &record), 1);
    EXPECT_EQ(read_file(user_file("user_networks.cache")),
              "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n"
              "10.2 1 2 3n 4 5 6w #typed by hand\n"
              "10.3\t\t59 30 0n 18 0 0e\t\t#Stockholm\n");
    ASSERT_EQ(nets->count, 3);
    EXPECT_STREQ(nets->entries[1].address, "10.2");
    EXPECT_STREQ(nets->entries[1].info, "typed by hand");
    EXPECT_STREQ(nets->entries[2].address, "10.3");

    // A record that was taken out of the file by hand is gone from the table
    // too, and replacing one changes only its own line.
    write_file(user_file("user_networks.cache"), "10.2 1 2 3n 4 5 6w #typed by hand\n"
                                                 "10.3\t\t59 30 0n 18 0 0e\t\t#Stockholm\n");
    DbRecord moved = make_record("10.2", "", -1, -2, "moved");
    ASSERT_EQ(add_net_record(nets, &moved), 1);
    EXPECT_EQ(read_file(user_file("user_networks.cache")),
              "10.2\t\t1 0 0s 2 0 0w\t\t\t#moved\n"
              "10.3\t\t59 30 0n 18 0 0e\t\t#Stockholm\n");
    ASSERT_EQ(nets->count, 2);
    EXPECT_STREQ(nets->entries[0].info, "moved");
}

namespace {

// Lines a person might have typed, or that an older program wrote: seconds
// that a decimal value does not give back, both hemispheres, letters in
// either case, extra numbers and blanks, and lines the reader skips or
// misreads.
std::string awkward_line(int i, const char *kind)
{
    static const char *const positions[] = {"18 4 15e",  "59 19 48n",  "0 0 0n",       "0 0 0s",
                                            "33 55 47S", "151 10 11W", "57 42 30 30n", "12e",
                                            "1  2   3n", "179 59 59w", "89 59 59N",    "45 0 1E"};
    auto at = [&](int k) { return positions[(i * 7 + k) % 12]; };
    std::string n = std::to_string(i);
    switch (i % 10) {
    case 7:
        return "";
    case 8:
        return "# a note typed by hand, " + n;
    case 9:
        return "\tnot a record at all " + n + "\r";
    }
    if (strcmp(kind, "host") == 0)
        return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " h" + n +
               ".example " + at(0) + " " + at(1);
    if (strcmp(kind, "net") == 0)
        return "10." + std::to_string(i / 200) + "." + std::to_string(i % 200) + "\t" + at(2) +
               "\t" + at(3) + "  #net " + n;
    return std::string(at(4)) + " " + at(5) + " -g" + n + "- #generic, " + n;
}

} // namespace

// A thousand saves of one record leave every other line as it was, byte for
// byte: a record nobody edited keeps its text for ever.
TEST_F(DbSaving, UntouchedLinesSurviveAThousandSaves)
{
    struct Case {
        const char *kind;
        const char *file;
        DbCache *(*load)(const char *);
        int (*add)(DbCache *, const DbRecord *);
        int saves;
    } cases[] = {
        {"host", "user_hosts.cache", load_hosts_cache, add_host_record, 1000},
        {"net", "user_networks.cache", load_nets_cache, add_net_record, 200},
        {"generic", "user_generic.cache", load_generic_cache, add_generic_record, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        std::string original;
        for (int i = 0; i < 999; i++)
            original += awkward_line(i, c.kind) + "\n";
        original += awkward_line(1000, c.kind); // the last line has no LF
        write_file(user_file(c.file), original);
        DbCache *table = nullptr;
        printed([&] { table = keep(c.load(c.file)); });
        ASSERT_TRUE(table);
        ASSERT_EQ(table->count, 999);

        std::string saved_line;
        for (int save = 0; save < c.saves; save++) {
            DbRecord record = make_record("10.250", "saved.example", save * 0.0137 - 5,
                                          save * 0.0291 - 10, "saved");
            ASSERT_EQ(c.add(table, &record), 1);
        }
        std::vector<std::string> before = lines_of(original);
        std::vector<std::string> after = lines_of(read_file(user_file(c.file)));
        ASSERT_EQ(after.size(), before.size() + 1);
        // The saved record is the last complete line; the unterminated line
        // stays last.
        std::string saved = after[after.size() - 2];
        after.erase(after.end() - 2);
        int changed = 0;
        for (size_t i = 0; i < before.size(); i++)
            changed += before[i] != after[i];
        EXPECT_EQ(changed, 0);
        printf("%s file: %d of %zu lines changed over %d saves\n", c.kind, changed, before.size(),
               c.saves);
        EXPECT_NE(saved.find("saved"), std::string::npos);
        EXPECT_EQ(table->count, 1000);
    }
}

// A save loop killed at random moments: the file is always whole (the old or
// the new contents), and the next save leaves no temporary file behind.
TEST_F(DbSaving, SavesKilledAtRandomMomentsLeaveNoTrace)
{
    std::string base;
    for (int i = 0; i < 20000; i++)
        base += "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + " base" +
                std::to_string(i) + ".example 57 42 30n 11 58 15e\n";
    write_file(user_file("user_hosts.cache"), base);
    std::mt19937 random(12345);
    std::string previous = base;
    int kills = 0, temporaries_seen = 0;
    pid_t last_child = 0;
    for (int round = 0; round < 40; round++) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(started[0]);
            quiet_stdout();
            DbCache *table = keep(load_hosts_cache("user_hosts.cache"));
            for (int i = 0;; i++) {
                std::string name = "k" + std::to_string(round) + "-" + std::to_string(i);
                DbRecord record = make_record("10.2.0.1", name.c_str(), 1, 2);
                add_host_record(table, &record);
                if (i == 0 && write(started[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        close(started[1]);
        char byte;
        ASSERT_EQ(read(started[0], &byte, 1), 1) << "the saving child did not start";
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        kills += WIFSIGNALED(status);
        last_child = pid;

        // Only appends happened: the file is the previous one with whole new
        // lines after it.
        std::string now = read_file(user_file("user_hosts.cache"));
        ASSERT_EQ(now.compare(0, previous.size(), previous), 0) << "round " << round;
        for (const std::string &line : lines_of(now.substr(previous.size())))
            ASSERT_EQ(line.substr(0, 9) + "|" + line.substr(line.size() - 15),
                      "10.2.0.1 | 1 0 0n 2 0 0e\n")
                << "round " << round;
        previous = now;
        temporaries_seen += (int)other_entries(user_dir(), {"user_hosts.cache"}).size();
    }
    // However the kills fell, the saves they cut short are left behind (one
    // for certain here). Once they are a minute old the next save removes
    // them, but never a save under way: its writer holds its file locked,
    // whatever process, PID namespace or machine it runs in.
    std::string dead = "user_hosts.cache.new-" + std::to_string(last_child) + "-0-1";
    std::string running = "user_hosts.cache.new-" + std::to_string(last_child) + "-1-2";
    write_file(user_file(dead.c_str()), "half a save");
    write_file(user_file(running.c_str()), "a save in progress");
    for (const std::string &name : other_entries(user_dir(), {"user_hosts.cache"})) {
        struct timeval then[2];
        gettimeofday(&then[0], nullptr);
        then[0].tv_sec -= 2 * STALE_TEMPORARY_SECONDS;
        then[1] = then[0];
        utimes(user_file(name.c_str()).c_str(), then);
    }
    int writer = open(user_file(running.c_str()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    DbCache *table = nullptr;
    printed([&] { table = keep(load_hosts_cache("user_hosts.cache")); });
    DbRecord record = make_record("10.3.0.1", "after.example", 3, 4);
    ASSERT_EQ(add_host_record(table, &record), 1);
    close(writer);
    std::vector<std::string> left = other_entries(user_dir(), {"user_hosts.cache", running});
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_TRUE(file_exists(user_file(running.c_str())));
    EXPECT_EQ(kills, 40);
    printf("Kill loop: %d kills, %d temporary files found after them, %zu left after the next "
           "save\n",
           kills, temporaries_seen, left.size());
}

// A personal file kept elsewhere through a symbolic link: the link stays, and
// the file it points to is replaced, in its own directory.
TEST_F(DbSaving, SymbolicLinksStayLinks)
{
    TimeLimit limit(30);
    std::string dotfiles = home.file("dotfiles");
    mkdir(dotfiles.c_str(), 0700);
    write_file(dotfiles + "/hosts", "10.0.0.1 a.example 1 0 0n 1 0 0e\n");
    write_file(dotfiles + "/nets", "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n");
    struct Case {
        const char *file;
        std::string link;   // what the link holds
        std::string target; // the file it comes to
        std::string before;
    } cases[] = {
        {"user_hosts.cache", "../dotfiles/hosts", dotfiles + "/hosts",
         "10.0.0.1 a.example 1 0 0n 1 0 0e\n"},
        {"user_networks.cache", dotfiles + "/nets-link", dotfiles + "/nets",
         "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n"},
        {"user_generic.cache", "../dotfiles/generic", dotfiles + "/generic", ""},
    };
    ASSERT_EQ(symlink("nets", (dotfiles + "/nets-link").c_str()), 0); // a chain of two
    for (const Case &c : cases)
        ASSERT_EQ(symlink(c.link.c_str(), user_file(c.file).c_str()), 0);
    DbCache *hosts = nullptr, *nets = nullptr, *generic = nullptr;
    printed([&] {
        hosts = keep(load_hosts_cache("user_hosts.cache"));
        nets = keep(load_nets_cache("user_networks.cache"));
        generic = keep(load_generic_cache("user_generic.cache"));
    });
    ASSERT_EQ(hosts->count, 1);
    ASSERT_EQ(nets->count, 1);
    DbRecord host = make_record("10.0.0.2", "b.example", 2, 2);
    DbRecord net = make_record("10.2", "", 2, 2, "two");
    DbRecord match = make_record("", "-gbg-", 2, 2, "Gothenburg");
    ASSERT_EQ(add_host_record(hosts, &host), 1);
    ASSERT_EQ(add_net_record(nets, &net), 1);
    ASSERT_EQ(add_generic_record(generic, &match), 1);
    const char *added[] = {"10.0.0.2 b.example 2 0 0n 2 0 0e\n",
                           "10.2\t\t2 0 0n 2 0 0e\t\t\t#two\n",
                           "2 0 0n 2 0 0e\t-gbg-\t#Gothenburg\n"};
    for (size_t i = 0; i < 3; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.file);
        struct stat link;
        ASSERT_EQ(lstat(user_file(c.file).c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        char held[256] = {};
        ASSERT_GT(readlink(user_file(c.file).c_str(), held, sizeof held - 1), 0);
        EXPECT_EQ(held, c.link);
        EXPECT_EQ(read_file(c.target), c.before + added[i]);
    }
    EXPECT_EQ(other_entries(dotfiles, {"hosts", "nets", "nets-link", "generic"}),
              std::vector<std::string>{});
    EXPECT_EQ(other_entries(user_dir(),
                            {"user_hosts.cache", "user_networks.cache", "user_generic.cache"}),
              std::vector<std::string>{});
}

// Lines that are no records: a NUL at the start of a host line (the add of
// the host with the name that followed it rewrote the line without its
// address, so it read back as another host at a wrong place, and the next
// add appended a duplicate), a NUL inside the name, other binary bytes, an
// empty line. Each is kept byte for byte across adds of other records and
// of records with the same name, and nothing ever finds it.
TEST_F(DbSaving, LinesThatAreNoRecordsAreKeptByteForByte)
{
    using namespace std::string_literals;
    const std::string host_lines[] = {
        "10.0.0.1 a.example 1 0 0n 1 0 0e\n",
        "\0"s
        "192.0.2.1 nul.example 1 0 0n 2 0 0e\n",
        "192.0.2.3 nul.example\0tail 5 0 0n 6 0 0e\n"s,
        "192.0.2.2 bin\x01.example 3 0 0n 4 0 0e\n",
        "\n",
        "10.0.0.9 z.example 9 0 0n 9 0 0e\n",
    };
    std::string hosts_before;
    for (const std::string &line : host_lines)
        hosts_before += line;
    const std::string nets_before = "10.2\t\t1 0 0n 1 0 0e\t\t\t#in\x7fside\n"
                                    "\0"s
                                    "10.3\t\t1 0 0n 1 0 0e\t\t\t#x\n";
    ASSERT_TRUE(write_file(user_file("user_hosts.cache"), hosts_before));
    ASSERT_TRUE(write_file(user_file("user_networks.cache"), nets_before));
    DbCache *hosts = nullptr, *nets = nullptr;
    printed([&] {
        hosts = load_hosts_cache("user_hosts.cache");
        nets = load_nets_cache("user_networks.cache");
    });
    ASSERT_EQ(hosts->count, 6);
    EXPECT_EQ(find_db_record(hosts, DB_KEY_NAME, "nul.example"), -1);
    EXPECT_EQ(find_db_record(hosts, DB_KEY_ADDRESS, "192.0.2.3"), -1);
    EXPECT_EQ(find_db_record(hosts, DB_KEY_NAME, ""), -1) << "the empty line found";
    EXPECT_EQ(find_db_record(nets, DB_KEY_ADDRESS, "10.2"), -1);

    DbRecord other = make_record("10.0.0.2", "b.example", 2, 2);
    DbRecord same_name = make_record("198.51.100.1", "nul.example", 10, 20);
    DbRecord same_again = make_record("198.51.100.1", "nul.example", 30, 40);
    DbRecord first_again = make_record("10.0.0.1", "a.example", 7, 7);
    DbRecord binary_net = make_record("10.2", "", 5, 5, "Five");
    for (const DbRecord *record : {&other, &same_name, &same_again, &first_again})
        ASSERT_EQ(add_host_record(hosts, record), 1);
    ASSERT_EQ(add_net_record(nets, &binary_net), 1);

    EXPECT_EQ(read_file(user_file("user_hosts.cache")),
              "10.0.0.1 a.example 7 0 0n 7 0 0e\n" + hosts_before.substr(host_lines[0].size()) +
                  "10.0.0.2 b.example 2 0 0n 2 0 0e\n"
                  "198.51.100.1 nul.example 30 0 0n 40 0 0e\n");
    EXPECT_EQ(read_file(user_file("user_networks.cache")),
              nets_before + "10.2\t\t5 0 0n 5 0 0e\t\t\t#Five\n");
    int found = find_db_record(hosts, DB_KEY_NAME, "nul.example");
    ASSERT_EQ(found, 7);
    EXPECT_STREQ(hosts->entries.address(found), "198.51.100.1");
    EXPECT_EQ(hosts->entries.latitude(found), 30);
    delete hosts;
    delete nets;
}

// An add reads a large file in blocks and reads as records only the lines
// that hold the key's text: the line that has the key is found where it
// crosses from one block into the next, after lines that hold the key's
// text inside another name, and the table, changed in place, holds what a
// fresh load of the file holds.
TEST_F(DbSaving, AddToALargeFileFindsItsLineAcrossBlocks)
{
    TimeLimit limit(60);
    const size_t block = 8 << 20;
    std::string text;
    for (long i = 0; text.size() < block - 200; i++)
        text += "10." + std::to_string(i % 250) + ".0.1 filler-" + std::to_string(i) +
                ".example 1 0 0n 1 0 0e\n";
    text += "10.9.9.9 xkey.example 3 0 0n 3 0 0e\n"; // the key's text in another name
    // A line whose long name ends so that the next starts 10 bytes before
    // the border.
    const std::string head = "10.0.0.2 ", tail = " 5 0 0n 5 0 0e\n";
    text += head + std::string(block - 10 - text.size() - head.size() - tail.size(), 'p') + tail;
    size_t line_at = text.size();
    text += "10.9.9.10 key.example 4 0 0n 4 0 0e\n"; // crosses the border
    text += "10.9.9.11 after.example 6 0 0n 6 0 0e\n";
    ASSERT_LT(line_at, block);
    ASSERT_GT(text.size(), block);
    ASSERT_TRUE(write_file(user_file("user_hosts.cache"), text));
    DbCache *hosts = nullptr;
    printed([&] { hosts = load_hosts_cache("user_hosts.cache"); });
    DbRecord moved = make_record("", "key.example", 50, 60);
    ASSERT_EQ(add_host_record(hosts, &moved), 1);
    std::string expected = text.substr(0, line_at) + "10.9.9.10 key.example 50 0 0n 60 0 0e\n" +
                           "10.9.9.11 after.example 6 0 0n 6 0 0e\n";
    EXPECT_TRUE(read_file(user_file("user_hosts.cache")) == expected);
    DbCache *fresh = nullptr;
    printed([&] { fresh = load_hosts_cache("user_hosts.cache"); });
    ASSERT_EQ(hosts->count, fresh->count);
    for (int i : {find_db_record(fresh, DB_KEY_NAME, "key.example"),
                  find_db_record(fresh, DB_KEY_NAME, "xkey.example"), fresh->count - 1}) {
        ASSERT_GE(i, 0);
        DbRecord a = hosts->entries[i], b = fresh->entries[i];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_STREQ(a.address, b.address);
        EXPECT_EQ(a.latitude, b.latitude);
        EXPECT_EQ(a.longitude, b.longitude);
    }
    delete hosts;
    delete fresh;
}

// A FIFO, a device or a directory in place of a database file is treated
// like a file that cannot be opened; nothing ever blocks on it.
TEST_F(DbSaving, OnlyRegularFilesAreDatabases)
{
    TimeLimit limit(30);
    ASSERT_EQ(mkfifo(user_file("user_hosts.cache").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(user_file("user_networks.cache").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(data.file("hosts.cache").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(data.file("networks.cache").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(home.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(home.file("fifo").c_str(), user_file("user_generic.cache").c_str()), 0);
    struct Case {
        const char *name;
        std::string path;
        DbCache *(*load)(const char *);
        int (*add)(DbCache *, const DbRecord *);
    } cases[] = {
        {"user_hosts.cache", user_file("user_hosts.cache"), load_hosts_cache, add_host_record},
        {"user_networks.cache", user_file("user_networks.cache"), load_nets_cache, add_net_record},
        {"user_generic.cache", user_file("user_generic.cache"), load_generic_cache,
         add_generic_record},
        {"hosts.cache", data.file("hosts.cache"), load_hosts_cache, nullptr},
        {"networks.cache", data.file("networks.cache"), load_nets_cache, nullptr},
        {"/dev/zero", "/dev/zero", load_generic_cache, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DbCache *table = nullptr;
        std::string out = printed([&] { table = keep(c.load(c.name)); });
        EXPECT_EQ(out, "Can't open the database file " + c.path + "!(In mode r)\n");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->count, 0);
        if (c.add == nullptr)
            continue;
        DbRecord record = make_record("10.1", "a.example", 1, 2, "x");
        int result = 1;
        out = printed([&] { result = c.add(table, &record); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "Can't open the database file " + c.path + "!(In mode w)\n");
        EXPECT_EQ(table->count, 1) << "the record is still used for this run";
    }
    struct stat st;
    ASSERT_EQ(lstat(user_file("user_hosts.cache").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(user_file("user_networks.cache").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(directory_entries(user_file("user_networks.cache")), std::vector<std::string>{});
    ASSERT_EQ(lstat(user_file("user_generic.cache").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(other_entries(user_dir(),
                            {"user_hosts.cache", "user_networks.cache", "user_generic.cache"}),
              std::vector<std::string>{});
}
