// The built program as a user starts it: a trace from the command line or
// from standard input, and the window closed while a trace still runs.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/x_server.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()> &condition, int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// When run_then_close sent the close and when the program had ended.
struct CloseTimes {
    Clock::time_point closed, ended;
};

// Runs hopglobe and, once its main window is shown and ready(pid) holds,
// closes the window as a window manager would (WM_DELETE_WINDOW). Then
// after_close, if given, runs beside the program's end. A loaded machine may
// take long to get there: the waits last as long as the run may.
RunResult run_then_close(const std::vector<std::string> &args, const RunOptions &options,
                         const std::function<bool(pid_t)> &ready, CloseTimes &times,
                         const std::function<void()> &after_close = nullptr)
{
    std::atomic<pid_t> program{0};
    std::atomic<bool> ended{false};
    RunOptions learning_pid = options;
    learning_pid.stop_when = [&](pid_t pid, const RunResult &) {
        program = pid;
        return false;
    };
    int run_ms = (int)(options.timeout_seconds * 1000);
    std::thread closer([&] {
        std::string window;
        eventually(
            [&] {
                if (ended)
                    return true;
                if (program == 0)
                    return false;
                // That process's shown window alone (--all: without it xdotool
                // takes a window of the pid or of the name).
                window =
                    run_command("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                            std::to_string(program), "--name", "^Hopglobe version"})
                        .out;
                return !window.empty();
            },
            run_ms);
        eventually([&] { return ended || ready(program); }, run_ms);
        EXPECT_TRUE(close_window(window)) << "no window to close: " << window;
        times.closed = Clock::now();
        if (after_close)
            after_close();
    });
    RunResult result = run_hopglobe(args, learning_pid);
    times.ended = Clock::now();
    ended = true;
    closer.join();
    return result;
}

long elapsed_ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

class TraceProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (run_command("xdotool", {"version"}).exit_code != 0)
            GTEST_SKIP() << "xdotool is needed to close the window";
        options.env = {"HOME=" + home.path()};
        options.directory = home.path();
        options.timeout_seconds = 30;
    }
    // A stand-in traceroute first on PATH that prints one hop and never ends;
    // deaf, it ignores SIGTERM, and so does the child it starts.
    void use_stuck_stand_in(bool deaf = false)
    {
        std::string bin = home.file("bin");
        mkdir(bin.c_str(), 0755);
        ASSERT_TRUE(write_file(bin + "/traceroute",
                               "#!/bin/sh\n" + std::string(deaf ? "trap '' TERM\n" : "") +
                                   "echo $$ > '" + home.file("pid") +
                                   "'\necho ' 1  gw.example.net (10.0.0.1)  1.0 ms'\n"
                                   "sleep 600 &\necho $! > '" +
                                   home.file("sleeper") + "'\nwait\n"));
        chmod((bin + "/traceroute").c_str(), 0755);
        const char *path = getenv("PATH");
        options.env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
    }
    static bool clean(const std::string &err)
    {
        return err.find("CRITICAL") == std::string::npos &&
               err.find("Gtk-WARNING") == std::string::npos;
    }

    TempDir home;
    RunOptions options;
};

// Also when the command and the child it started ignore SIGTERM: the whole
// group gets SIGKILL after a short wait.
TEST_F(TraceProgram, ClosingTheWindowDuringATraceLeavesNoProcess)
{
    for (bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "the command and its child ignore SIGTERM" : "a command that ends");
        unlink(home.file("sleeper").c_str());
        use_stuck_stand_in(deaf);
        long command = 0, sleeper = 0;
        // The group's end is what the program's kill delay governs: timed
        // from the close on, while the program itself may still be ending.
        long group_ended_ms = -1;
        CloseTimes times;
        RunResult run = run_then_close(
            {"stuck.example"}, options,
            [&](pid_t) {
                command = read_pid(home.file("pid"));
                sleeper = read_pid(home.file("sleeper"));
                return command > 0 && sleeper > 0;
            },
            times,
            [&] {
                if (eventually([&] { return process_ended(command) && process_ended(sleeper); },
                               (int)(options.timeout_seconds * 1000)))
                    group_ended_ms = elapsed_ms(times.closed, Clock::now());
            });
        ASSERT_FALSE(run.timed_out) << "the program did not end:\n" << run.out << run.err;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(clean(run.err)) << run.err;
        ASSERT_GT(sleeper, 0) << "the trace never started";
        EXPECT_GE(group_ended_ms, 0) << "the command's group outlived the program";
        EXPECT_LT(group_ended_ms, 3000) << "SIGKILL came late";
        // Ending the program itself (freeing its tables, the exit) waits on
        // nothing of the command's.
        EXPECT_LT(elapsed_ms(times.closed, times.ended), 10000);
        EXPECT_EQ(process_state(command), 0) << "the command was left behind, or left unreaped";
        // The command's own child is an orphan once the command ends: it must
        // not be running (reaping it is the system's business).
        EXPECT_TRUE(process_ended(sleeper));
    }
}

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does, in
// the window and in a report alike: the command's whole group goes, a member
// that ignores SIGTERM too, and the program dies of the signal it got.
TEST_F(TraceProgram, EndingSignalsLeaveNothingOfTheCommandsGroup)
{
    use_stuck_stand_in(true);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        for (bool report : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(number)) + (report ? ", --report" : ", window"));
            unlink(home.file("pid").c_str());
            unlink(home.file("sleeper").c_str());
            RunOptions sending = options;
            bool sent = false;
            sending.stop_when = [&](pid_t pid, const RunResult &) {
                if (!sent && read_pid(home.file("sleeper")) > 0) {
                    kill(pid, number);
                    sent = true;
                }
                return false;
            };
            std::vector<std::string> args = {"stuck.example"};
            if (report)
                args.insert(args.begin(), "--report");
            RunResult run = run_hopglobe(args, sending);
            auto ended = Clock::now();
            ASSERT_TRUE(sent) << "the trace never started: " << run.err;
            EXPECT_EQ(run.exit_code, 128 + number) << run.err;
            EXPECT_TRUE(run.out.find("gw.example.net") == std::string::npos || !report)
                << "a report of a trace cut short: " << run.out;
            long command = read_pid(home.file("pid")), sleeper = read_pid(home.file("sleeper"));
            EXPECT_TRUE(
                eventually([&] { return process_ended(command) && process_ended(sleeper); }, 3000))
                << "the command's group outlived the program";
            EXPECT_LT(elapsed_ms(ended, Clock::now()), 3000);
            if (!process_ended(sleeper))
                kill((pid_t)sleeper, SIGKILL);
        }
}

// A command that exits while a process it started holds its output open:
// the report is written once the command's output is read, and the process
// holding the pipe is ended with the command's group.
TEST_F(TraceProgram, ReportEndsWhenTheCommandExitsThoughItsChildHoldsTheOutput)
{
    std::string bin = home.file("bin");
    mkdir(bin.c_str(), 0755);
    ASSERT_TRUE(
        write_file(bin + "/traceroute", "#!/bin/sh\necho ' 1  gw.example.net (10.0.0.1)  1.0 ms'\n"
                                        "sleep 600 &\necho $! > '" +
                                            home.file("sleeper") + "'\nexit 0\n"));
    chmod((bin + "/traceroute").c_str(), 0755);
    const char *path = getenv("PATH");
    options.env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
    auto started = Clock::now();
    RunResult run = run_hopglobe({"--report=tsv", "held.example"}, options);
    EXPECT_LT(elapsed_ms(started, Clock::now()), 5000) << "the report waited on the held pipe";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("gw.example.net"), std::string::npos) << run.out;
    long sleeper = read_pid(home.file("sleeper"));
    EXPECT_TRUE(eventually([&] { return process_ended(sleeper); }, 3000))
        << "the process holding the pipe outlived the trace";
}

// The resident size of process pid in kB, 0 when it is gone.
long resident_kb(pid_t pid)
{
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : atol(status.c_str() + at + 6);
}

// `yes text | hopglobe --stdio` grew by 60 MB/s for as long as it ran (2 GB
// after 30 s) and never was done with its input. Now the trace ends after a
// listing's limit (its standard input then goes to /dev/null), the memory
// stays bounded, and the window still answers: a close from the window
// manager ends the program.
TEST_F(TraceProgram, EndlessStandardInputIsBounded)
{
    options.timeout_seconds = 60;
    std::atomic<pid_t> program{0};
    options.stop_when = [&](pid_t pid, const RunResult &) {
        program = pid;
        return false;
    };
    long before_kb = 0, after_kb = 0;
    bool input_done = false;
    Clock::time_point closed_at;
    // A loaded machine may take long to get each step done: every wait may
    // last as long as the run.
    int run_ms = (int)(options.timeout_seconds * 1000);
    std::thread closer([&] {
        eventually([&] { return program != 0; }, run_ms);
        std::string fd0 = "/proc/" + std::to_string(program) + "/fd/0";
        run_command("xdotool",
                    {"search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(program),
                     "--name", "^Hopglobe version"},
                    {"", {}, "", options.timeout_seconds, nullptr});
        before_kb = resident_kb(program);
        input_done = eventually(
            [&] {
                char target[64] = {};
                return readlink(fd0.c_str(), target, sizeof target - 1) > 0 &&
                       std::string(target) == "/dev/null";
            },
            run_ms);
        after_kb = resident_kb(program);
        // Closed as a window manager closes it: "xdotool windowclose" destroys
        // the window under the program, which then dies of a BadDrawable.
        std::string window = run_command("xdotool",
                                         {"search", "--sync", "--all", "--onlyvisible", "--pid",
                                          std::to_string(program), "--name", "^Hopglobe version"},
                                         {"", {}, "", options.timeout_seconds, nullptr})
                                 .out;
        EXPECT_TRUE(close_window(window)) << "no window to close: " << window;
        closed_at = Clock::now();
    });
    RunResult run = run_command(
        "bash", {"-c", "exec \"$0\" --stdio < <(exec yes text)", hopglobe_binary()}, options);
    closer.join();
    Clock::time_point ended = Clock::now();
    EXPECT_TRUE(input_done) << "the program reads its standard input without end";
    EXPECT_LT(after_kb - before_kb, 32 * 1024) << "grew from " << before_kb << " kB";
    ASSERT_FALSE(run.timed_out) << "the window did not answer the close";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - closed_at).count(),
              5000);
    EXPECT_NE(run.out.find("Known countries: "), std::string::npos);
}

// --wait reaches traceroute's -w; the rest of its argument list stays.
TEST_F(TraceProgram, WaitReachesTheCommand)
{
    std::string bin = home.file("bin");
    mkdir(bin.c_str(), 0755);
    ASSERT_TRUE(write_file(bin + "/traceroute", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                    home.file("args.part") + "'\nmv '" +
                                                    home.file("args.part") + "' '" +
                                                    home.file("args") + "'\nexec sleep 600\n"));
    chmod((bin + "/traceroute").c_str(), 0755);
    const char *path = getenv("PATH");
    options.env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
    options.stop_when = [&](pid_t, const RunResult &) { return file_exists(home.file("args")); };
    RunResult run = run_hopglobe({"--wait", "3", "stuck.example"}, options);
    EXPECT_TRUE(run.stopped) << run.out << run.err;
    EXPECT_EQ(read_file(home.file("args")), "-q\n2\n-w\n3\n--\nstuck.example\n");
}

// Ctrl-C in the terminal reaches only the program (the command runs in a
// group of its own): the command must end with it, not trace on for nobody.
TEST_F(TraceProgram, CommandEndsWhenTheProgramIsInterrupted)
{
    std::string bin = home.file("bin");
    mkdir(bin.c_str(), 0755);
    // One process, like the real traceroute, that would never write again.
    ASSERT_TRUE(write_file(bin + "/traceroute", "#!/bin/sh\necho $PPID > '" + home.file("parent") +
                                                    "'\necho $$ > '" + home.file("pid") +
                                                    "'\nexec sleep 600\n"));
    chmod((bin + "/traceroute").c_str(), 0755);
    const char *path = getenv("PATH");
    options.env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));

    std::thread interrupter([&] {
        if (eventually([&] { return read_pid(home.file("pid")) > 0; }, 15000))
            kill((pid_t)read_pid(home.file("parent")), SIGINT);
    });
    RunResult run = run_hopglobe({"stuck.example"}, options);
    interrupter.join();
    EXPECT_EQ(run.exit_code, 128 + SIGINT) << run.err;

    long command = read_pid(home.file("pid"));
    ASSERT_GT(command, 0);
    EXPECT_TRUE(eventually([&] { return process_ended(command); }, 3000))
        << "the command outlived the program";
    kill((pid_t)command, SIGKILL);
}

// Both ways of starting a trace at start-up, before the main window exists.
TEST_F(TraceProgram, TracesStartedFromTheCommandLine)
{
    // Once the listing is read, the program's standard input is /dev/null.
    auto listing_read = [](pid_t program) {
        char target[64] = {};
        std::string fd0 = "/proc/" + std::to_string(program) + "/fd/0";
        return readlink(fd0.c_str(), target, sizeof target - 1) > 0 &&
               std::string(target) == "/dev/null";
    };
    // The command was started before the window was shown; once it has ended
    // and been reaped, the program has no child left.
    auto command_reaped = [](pid_t program) {
        std::string p = std::to_string(program);
        std::string children = read_file("/proc/" + p + "/task/" + p + "/children");
        return file_exists("/proc/" + p) && children.find_first_not_of(" \n") == std::string::npos;
    };
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string input;
        std::function<bool(pid_t)> trace_ended;
    } cases[] = {
        {"listing on standard input",
         {"--stdio"},
         read_file(HOPGLOBE_SOURCE_DIR "/examples/stockholm-london-newyork.txt"),
         listing_read},
        {"real traceroute to loopback", {"127.0.0.1"}, "", command_reaped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        options.input = c.input;
        CloseTimes times;
        RunResult run = run_then_close(
            c.args, options, [&](pid_t program) { return c.trace_ended(program); }, times);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(clean(run.err)) << run.err;
        EXPECT_EQ(run.out.find("unknown host"), std::string::npos);
    }
    EXPECT_TRUE(file_exists(home.file("tracelog"))) << "traceroute's errors go to tracelog";
}

} // namespace
