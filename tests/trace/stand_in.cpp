#include "trace/stand_in.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

const char *const RUN_FOREVER = "sleep 600 &\necho $! > \"$DIR/sleeper\"\nwait\n";
const char *const RUN_FOREVER_DEAF =
    "trap '' TERM\nsleep 600 &\necho $! > \"$DIR/sleeper\"\nwait\n";

bool loop_until(const std::function<bool()> &condition, int timeout_ms)
{
    gint64 end = g_get_monotonic_time() + (gint64)timeout_ms * 1000;
    // A tick, so that a state that no source reports is seen as well.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return TRUE; }, nullptr);
    bool held;
    while (!(held = condition()) && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return held;
}

void StandInTest::SetUp()
{
    bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    const char *path = getenv("PATH");
    saved_path_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + saved_path_).c_str(), 1);
    char cwd[4096];
    saved_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

void StandInTest::TearDown()
{
    setenv("PATH", saved_path_.c_str(), 1);
    if (chdir(saved_cwd_.c_str()) != 0) {
    }
}

void StandInTest::write_stand_in(const std::string &body)
{
    std::string script = "#!/bin/sh\nDIR='" + dir.path() +
                         "'\necho $$ > \"$DIR/pid\"\nprintf '%s\\n' \"$@\" > \"$DIR/args\"\n" +
                         body;
    std::string path = bin + "/traceroute";
    ASSERT_TRUE(write_file(path, script));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

void StandInTest::hide_real_traceroute()
{
    setenv("PATH", bin.c_str(), 1);
}

void StandInTest::use_real_traceroute()
{
    setenv("PATH", saved_path_.c_str(), 1);
}
