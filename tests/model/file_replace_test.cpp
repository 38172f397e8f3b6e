// Replacing a file whole beside other writers: the temporary files of a
// save that was killed go at a later save, those of a save under way never.
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/file_replace.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Names in dir that begin with prefix.
int files_beginning(const std::string &dir, const std::string &prefix)
{
    int found = 0;
    DIR *listing = opendir(dir.c_str());
    while (dirent *entry = listing != nullptr ? readdir(listing) : nullptr)
        found += std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0;
    if (listing != nullptr)
        closedir(listing);
    return found;
}

void age_file(const std::string &path, int seconds)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

} // namespace

TEST(FileReplace, OnlyAnOldTemporaryThatNoWriterHoldsIsRemoved)
{
    TempDir dir;
    std::string target = dir.file("route.txt");
    struct Case {
        const char *what;
        int age;      // seconds since it was last written
        bool held;    // a writer holds it locked
        bool removed; // the next save removes it
    };
    const Case cases[] = {
        {"left by a killed save long ago", STALE_TEMPORARY_SECONDS + 30, false, true},
        {"written a moment ago, not locked yet", 1, false, false},
        {"old but held by a slow writer", STALE_TEMPORARY_SECONDS + 30, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Another instance's name: a process id of another PID namespace,
        // the same as one of ours.
        std::string temporary = target + TEMPORARY_MARK + std::to_string(getpid()) + "-7-123";
        ASSERT_TRUE(write_file(temporary, "half a save"));
        age_file(temporary, c.age);
        int holder = open(temporary.c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        if (c.held) {
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        ASSERT_TRUE(write_file_atomically(target.c_str(), "the whole route\n"));
        EXPECT_EQ(file_exists(temporary), !c.removed);
        EXPECT_EQ(read_file(target), "the whole route\n");
        close(holder);
        unlink(temporary.c_str());
    }
}

TEST(FileReplace, TwoInstancesInOtherPidNamespacesNeverLoseASave)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "PID namespaces need root here";
    RunResult probe = run_command("unshare", {"unshare", "--pid", "--fork", "true"});
    if (probe.exit_code != 0)
        GTEST_SKIP() << "cannot make PID namespaces here: " << probe.err;
    TempDir dir;
    std::string target = dir.file("shared.txt");
    // In its namespace one saver is process 1 and the other process 3 (after
    // a shell and a command before it), so each sees the other's temporary
    // files named with a process id that does not exist beside it.
    std::string first = std::string("exec ") + SAVE_LOOP + " " + target + " 200";
    std::string second = std::string("/bin/true; ") + SAVE_LOOP + " " + target + " 200; exit $?";
    pid_t other = fork();
    if (other == 0) {
        execlp("unshare", "unshare", "--pid", "--fork", "sh", "-c", second.c_str(),
               (char *)nullptr);
        _exit(127);
    }
    RunResult one = run_command("unshare", {"unshare", "--pid", "--fork", "sh", "-c", first},
                                RunOptions{{}, {}, {}, 120, nullptr});
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(one.out, "failures 0\n") << one.err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other instance failed";
    EXPECT_EQ(files_beginning(dir.path(), std::string("shared.txt") + TEMPORARY_MARK), 0);
    EXPECT_EQ(read_file(target).compare(0, 9, "saved by "), 0);
}
