// Shared by the toolkit tests of the trace engine: a stand-in traceroute
// first on PATH, the hop list read back, and child processes watched.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

struct Row {
    std::string index, name, address;
    bool operator==(const Row &o) const
    {
        return index == o.index && name == o.name && address == o.address;
    }
};
std::ostream &operator<<(std::ostream &out, const Row &row);

// The rows of hop_list.
std::vector<Row> hop_rows();

// Text of the progress indicator label.
std::string progress_text();

// True when no process with this pid runs any more (gone, or a zombie that
// is not ours to reap).
bool process_ended(pid_t pid);
// True when pid has been reaped: no trace of it is left.
bool process_reaped(pid_t pid);


// Main window open, no trace, empty lists, the current directory a fresh
// temporary one (so "tracelog" lands there) and a directory of stand-in
// commands first on PATH.
class TraceTest : public testing::Test {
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
    // Waits for the trace to end; false on timeout.
    bool wait_for_trace_end(int timeout_ms = 5000);

    TempDir dir;
    std::string bin;

private:
    std::string saved_path_;
    std::string saved_cwd_;
};

// Shell lines for a stand-in that never ends on its own.
extern const char *const RUN_FOREVER;
