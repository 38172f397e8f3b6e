// A stand-in traceroute first on PATH for the tests of the trace engine,
// window-free: a fresh temporary directory that is the working directory
// (so "tracelog" lands there), child processes watched, and waits that run
// the GLib main loop.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

// Runs the default GLib main context until condition() holds or timeout_ms
// passes (it looks again at least every 10 ms). Returns condition().
bool loop_until(const std::function<bool()> &condition, int timeout_ms = 5000);

class StandInTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bin/traceroute, a /bin/sh script that first records its pid in
    // "pid" and its arguments, one a line, in "args" (both in dir), then runs
    // body. Stand-ins that never end start "sleep" in the background and
    // record its pid in "sleeper", so a test can see that it ends too.
    void write_stand_in(const std::string &body);
    // Only the stand-in directory on PATH: the real traceroute is not found.
    void hide_real_traceroute();
    // The real PATH: the system's traceroute.
    void use_real_traceroute();

    TempDir dir;
    std::string bin;

private:
    std::string saved_path_;
    std::string saved_cwd_;
};

// Shell lines for a stand-in that never ends on its own.
extern const char *const RUN_FOREVER;
// The same, for a stand-in that ignores SIGTERM, as does the child it starts.
extern const char *const RUN_FOREVER_DEAF;
