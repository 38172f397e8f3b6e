// The trace engine without a window: a GLib main loop alone runs the
// command, its pipe, the line assembly and the parser; a stand-in traceroute
// gives the timings and the processes the real one cannot be made to show.
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "model/host_list.h"
#include "support/hook_recorder.h"
#include "trace/stand_in.h"
#include "trace/trace.h"

namespace {

class TraceEngine : public StandInTest {
protected:
    void SetUp() override
    {
        clear_recorded_hooks();
        StandInTest::SetUp();
    }
    void TearDown() override
    {
        trace.end_trace();
        pid_t pid = read_pid(dir.file("pid"));
        if (pid > 0) // the child watch reaps it before the directory goes
            loop_until([&] { return process_reaped(pid); });
        StandInTest::TearDown();
    }
    // The trace under test, told to the recorder.
    Trace trace{recorder_hooks()};
    bool trace_ended() const { return !trace.trace_stream_open(); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> stored;
        for (int i = 0; i < trace.hop_count(); i++)
            stored.push_back(trace.hop_record(i).name);
        return stored;
    }
    static int told(HopChange change)
    {
        int count = 0;
        for (const auto &told : recorded_hop_changes)
            count += told.first == change;
        return count;
    }
    // The stand-in's process and the child it started have both gone.
    bool nothing_left(int timeout_ms = 3000)
    {
        pid_t shell = read_pid(dir.file("pid"));
        pid_t sleeper = read_pid(dir.file("sleeper"));
        return loop_until([&] { return process_reaped(shell) && process_ended(sleeper); },
                          timeout_ms);
    }
    // Lets the stand-in go on past a line `until [ -e "$DIR/name" ]`.
    void release(const char *name) { write_file(dir.file(name), ""); }
};

const char *const WAIT_FOR = "until [ -e \"$DIR/%s\" ]; do sleep 0.02; done\n";

std::string wait_for(const char *name)
{
    char line[128];
    snprintf(line, sizeof line, WAIT_FOR, name);
    return line;
}

// Output that arrives in pieces, a line cut anywhere: a complete line is
// stored at once, a partial one waits for its rest, and the end of output
// ends the trace with every hop stored and told.
TEST_F(TraceEngine, OutputArrivingInPieces)
{
    write_stand_in("printf 'traceroute to far.example (10.0.9.9), 30 hops max\\n 1  gw.exa'\n" +
                   wait_for("one") + "printf 'mple.net (10.0.0.1)  0.512 ms  0.463 ms\\n 2  *'\n" +
                   wait_for("two") + "printf ' *\\n 3  far.example (10.0.9.9)  30.998 ms\\n'\n");
    begin_trace(trace, trace_of_target("far.example"));
    EXPECT_STREQ(trace.trace_target(), "far.example");
    EXPECT_EQ(trace.trace_running(), 1);
    ASSERT_TRUE(loop_until([&] { return trace.line_buffer().line_length() == 10; }))
        << trace.line_buffer().line_length();
    EXPECT_EQ(trace.hop_count(), 0);

    release("one");
    ASSERT_TRUE(loop_until([&] {
        return trace.hop_count() == 1 && trace.line_buffer().line_length() == 5;
    })) << trace.line_buffer().line_length();
    EXPECT_EQ(names(), std::vector<std::string>{"gw.example.net"});
    EXPECT_EQ(std::string(trace.line_buffer().line(), 5), " 2  *") << "the line's start was lost";

    release("two");
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"gw.example.net", "No response", "far.example"}));
    EXPECT_STREQ(trace.hop_record(2).address, "10.0.9.9");
    EXPECT_EQ(trace.hop_record(2).ping_ms, 30);
    EXPECT_EQ(trace.trace_running(), 0);
    EXPECT_EQ(recorded_running, (std::vector<int>{1, 0}));
    EXPECT_EQ(told(HOPS_CLEARED), 1);
    EXPECT_EQ(told(TRACE_ENDED), 1);
    EXPECT_EQ(recorded_hop_changes.back().first, TRACE_ENDED);
    for (const std::string &notice : recorded_notices) // the resolver may warn about the site
        EXPECT_NE(notice.rfind("hopglobe: ", 0), 0u) << notice;
    EXPECT_EQ(read_file(dir.file("args")), "-q\n2\n-w\n20\n--\nfar.example\n");
    EXPECT_TRUE(loop_until([&] { return process_reaped(read_pid(dir.file("pid"))); }))
        << "zombie left";
}

// A trace replaced by a new one while its command runs on, and ignores
// SIGTERM as does the child it started: the whole old group ends, the hops
// are the new trace's alone, and a partial old line never reaches them.
TEST_F(TraceEngine, TraceReplacedByANewOne)
{
    const std::string named_hops =
        "printf ' 1  first-%s.example (10.0.0.1)  1.0 ms\\n 2  second-%s.example (10.0.0.2)  2.0 "
        "ms\\n 3  partial-%s' \"$6\" \"$6\" \"$6\"\n";
    write_stand_in(named_hops + RUN_FOREVER_DEAF);
    begin_trace(trace, trace_of_target("old"));
    ASSERT_TRUE(loop_until(
        [&] { return trace.hop_count() == 2 && trace.line_buffer().line_length() > 0; }));
    ASSERT_TRUE(loop_until([&] { return read_pid(dir.file("sleeper")) > 0; }));
    pid_t old_shell = read_pid(dir.file("pid"));
    pid_t old_sleeper = read_pid(dir.file("sleeper"));
    unlink(dir.file("sleeper").c_str());

    write_stand_in("printf ' 1  first-%s.example (10.0.0.1)  1.0 ms\\n' \"$6\"\n");
    begin_trace(trace, trace_of_target("new"));
    EXPECT_EQ(trace.hop_count(), 0) << "the old hops stay";
    EXPECT_EQ(trace.line_buffer().line_length(), 0) << "the old partial line stays";
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(names(), std::vector<std::string>{"first-new.example"});
    EXPECT_STREQ(trace.trace_target(), "new");
    EXPECT_TRUE(loop_until([&] { return process_reaped(old_shell); })) << "the old command goes on";
    EXPECT_TRUE(loop_until([&] { return process_ended(old_sleeper); }))
        << "the old command's child goes on";
    EXPECT_EQ(recorded_running, (std::vector<int>{1, 0, 1, 0}));
}

// A command that never ends, ended by end_trace (as Quit does) and by
// stop_trace (File > Stop trace): its group is gone, whether it heeds
// SIGTERM or not, and the hops so far stay.
TEST_F(TraceEngine, NeverEndingCommandIsEnded)
{
    struct Case {
        const char *what;
        const char *run_forever;
        void (Trace::*end)();
    } cases[] = {
        {"end_trace", RUN_FOREVER, &Trace::end_trace},
        {"end_trace, SIGTERM ignored", RUN_FOREVER_DEAF, &Trace::end_trace},
        {"stop_trace, SIGTERM ignored", RUN_FOREVER_DEAF, &Trace::stop_trace},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(dir.file("sleeper").c_str());
        write_stand_in(std::string("printf ' 1  gw.example.net (10.0.0.1)  1.0 ms\\n 2  mid'\n") +
                       c.run_forever);
        begin_trace(trace, trace_of_target("stuck.example"));
        ASSERT_TRUE(loop_until(
            [&] { return trace.hop_count() == 1 && read_pid(dir.file("sleeper")) > 0; }));
        recorded_hop_changes.clear();
        (trace.*c.end)();
        EXPECT_TRUE(trace_ended());
        EXPECT_EQ(trace.trace_running(), 0);
        EXPECT_TRUE(nothing_left());
        EXPECT_EQ(names(), std::vector<std::string>{"gw.example.net"});
        EXPECT_EQ(recorded_running.back(), 0);
        EXPECT_EQ(told(TRACE_ENDED), c.end == &Trace::stop_trace ? 1 : 0);
        EXPECT_EQ(told(HOPS_CLEARED), 0);
    }
    recorded_hop_changes.clear();
    trace.stop_trace(); // none runs: nothing to tell
    EXPECT_TRUE(recorded_hop_changes.empty());
}

// A command that exits while a process it started still holds its output
// open: the trace ends once the command's output is read, with its hops,
// and the process left holding the pipe is ended with the command's group.
TEST_F(TraceEngine, CommandWhoseChildHoldsTheOutputEnds)
{
    write_stand_in("printf ' 1  gw.example.net (10.0.0.1)  1.0 ms\\n'\n"
                   "sleep 600 &\necho $! > \"$DIR/sleeper\"\nexit 0\n");
    begin_trace(trace, trace_of_target("held.example"));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }, 3000))
        << "the trace waited on the process that holds the pipe";
    EXPECT_EQ(names(), std::vector<std::string>{"gw.example.net"});
    EXPECT_EQ(told(TRACE_ENDED), 1);
    EXPECT_EQ(recorded_running.back(), 0);
    EXPECT_TRUE(nothing_left());
}

// A listing read as standard input is read, and a listing file the same
// way under its own name; the trace closes the file but keeps descriptor 0
// taken. Empty input is a listing without a hop line, whatever file was
// read before it.
TEST_F(TraceEngine, ListingsReadAsStandardInput)
{
    const char *example = HOPGLOBE_SOURCE_DIR "/examples/stockholm-london-newyork.txt";
    StandardInput input(StandardInput::File{example});
    ASSERT_TRUE(input.opened());
    // A listing named so (none is read from it), then standard input,
    // which keeps the name.
    begin_trace(trace, trace_of_listing(open("/dev/null", O_RDONLY), "given.example"));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    begin_trace(trace, trace_of_listing(0, nullptr));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(trace.hop_count(), 9);
    EXPECT_STREQ(trace.hop_record(1).name, "Stockholm-bras1.isp.example.se");
    EXPECT_STREQ(trace.hop_record(8).address, "203.0.113.80");
    EXPECT_STREQ(trace.trace_target(), "given.example");
    EXPECT_GE(fcntl(0, F_GETFD), 0) << "standard input left closed";
    EXPECT_FALSE(file_exists(dir.file("args"))) << "traceroute ran";

    int file = open(example, O_RDONLY);
    ASSERT_GE(file, 0);
    begin_trace(trace, trace_of_listing(file, "saved.txt"));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(trace.hop_count(), 9);
    EXPECT_STREQ(trace.trace_target(), "saved.txt");
    EXPECT_EQ(fcntl(file, F_GETFD), -1) << "the listing file left open";

    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, 0);
    close(empty);
    recorded_notices.clear();
    begin_trace(trace, trace_of_listing(0, nullptr));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(trace.hop_count(), 0);
    EXPECT_EQ(recorded_notices,
              std::vector<std::string>{
                  "Standard input is not a traceroute listing: no line in it describes a hop."});
    EXPECT_EQ(recorded_running.back(), 0);
}

// The wait for each answer reaches traceroute's -w, within its bounds.
TEST_F(TraceEngine, WaitReachesTheCommand)
{
    write_stand_in("");
    const struct {
        int given, used;
    } cases[] = {{3, 3}, {0, TRACE_WAIT_MIN}, {61, TRACE_WAIT_MAX}, {20, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        trace.set_trace_wait(c.given);
        begin_trace(trace, trace_of_target("gw.example.net"));
        ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
        EXPECT_EQ(read_file(dir.file("args")),
                  "-q\n2\n-w\n" + std::to_string(c.used) + "\n--\ngw.example.net\n");
    }
    trace.set_trace_wait(TRACE_WAIT_DEFAULT);
}

// Hops without an answer in a row end the command's trace at the last of
// max_silent (the command ended, nothing after it read); a run cut short by
// an answer starts again, and 0 reads on to the command's end.
TEST_F(TraceEngine, SilentHopsInARowEndTheCommand)
{
    // Hops 1 to 30 from pattern: 'a' answered, '.' silent.
    auto output_of = [](const std::string &pattern) {
        std::string lines;
        for (size_t i = 0; i < pattern.size(); i++) {
            char line[80];
            int hop = (int)i + 1;
            if (pattern[i] == 'a')
                snprintf(line, sizeof line, "%2d  r%d.example.net (10.0.%d.1)  1.5 ms\\n", hop, hop,
                         hop);
            else
                snprintf(line, sizeof line, "%2d  * *\\n", hop);
            lines += line;
        }
        return lines;
    };
    const struct {
        int max_silent;
        const char *pattern;
        int hops; // stored when the trace ends
        bool ended_by_silence;
    } cases[] = {
        {5, "aa.....a", 7, true},
        {5, "a....a.....a", 11, true},
        {5, ".....a", 5, true}, // nothing answered at all
        {5, "aa....a", 7, false},
        {1, "aa.a", 3, true},
        {0, "a.........................a", 27, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " max " + std::to_string(c.max_silent));
        unlink(dir.file("sleeper").c_str());
        // The command lives on unless the trace ends it.
        write_stand_in("printf '" + output_of(c.pattern) + "'\n" +
                       (c.ended_by_silence ? RUN_FOREVER : ""));
        trace.set_max_silent(c.max_silent);
        recorded_running.clear();
        begin_trace(trace, trace_of_target("silent.example"));
        ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
        EXPECT_EQ(trace.hop_count(), c.hops);
        EXPECT_EQ(trace.hop_record(c.hops - 1).answered, !c.ended_by_silence);
        EXPECT_EQ(recorded_running, (std::vector<int>{1, 0}));
        if (c.ended_by_silence) {
            EXPECT_TRUE(nothing_left());
        }
    }
    trace.set_max_silent(40);
    EXPECT_EQ(trace.max_silent(), TRACE_MAX_SILENT_MAX);
    trace.set_max_silent(TRACE_MAX_SILENT_DEFAULT);
}

using StdioTrace = TraceEngine;

// A listing whose last line has no newline: that line is a hop too, the
// destination of a saved file most often.
TEST_F(StdioTrace, LastLineWithoutItsNewlineIsRead)
{
    StandardInput input("traceroute to www.example.com (203.0.113.80), 30 hops max\n"
                        " 1  gw.example.net (192.0.2.1)  0.5 ms\n"
                        " 2  www.example.com (203.0.113.80)  21.3 ms");
    begin_trace(trace, trace_of_listing(0, nullptr));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"gw.example.net", "www.example.com"}));
    EXPECT_EQ(trace.hop_record(1).ping_ms, 21);
    EXPECT_EQ(trace.line_buffer().line_length(), 0);
    EXPECT_EQ(told(TRACE_ENDED), 1);
    for (const std::string &notice : recorded_notices) // the resolver may warn about the site
        EXPECT_EQ(notice.find("listing"), std::string::npos) << notice;
}

// A listing is read whole, however many of its hops gave no answer.
TEST_F(StdioTrace, SilentHopsDoNotEndAListing)
{
    std::string listing = "traceroute to far.example (10.0.9.9), 30 hops max\n"
                          " 1  gw.example.net (192.0.2.1)  0.5 ms\n";
    for (int hop = 2; hop <= 12; hop++)
        listing += (hop < 10 ? " " : "") + std::to_string(hop) + "  * *\n";
    listing += "13  far.example (10.0.9.9)  21.3 ms\n";
    StandardInput input(listing);
    begin_trace(trace, trace_of_listing(0, nullptr));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(trace.hop_count(), 13);
    EXPECT_STREQ(trace.hop_record(12).name, "far.example");
}

// A listing saved as UTF-16 with its byte-order mark (Windows PowerShell's
// "tracert ... > route.txt" writes one) reads as the same listing in UTF-8,
// a name beyond ASCII included; what Save listing writes is the file as it
// came.
TEST_F(StdioTrace, Utf16ListingsAreRead)
{
    const char listing[] = "traceroute to www.example.com (203.0.113.80), 30 hops max\r\n"
                           " 1  gw.z\xc3\xbcrich.example.ch (192.0.2.1)  0.512 ms\r\n"
                           " 2  * *\r\n"
                           " 3  www.example.com (203.0.113.80)  104.998 ms\r\n";
    const struct {
        const char *encoding, *mark;
    } cases[] = {{"UTF-16LE", "\xff\xfe"}, {"UTF-16BE", "\xfe\xff"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        gsize length = 0;
        gchar *converted = g_convert(listing, -1, c.encoding, "UTF-8", nullptr, &length, nullptr);
        ASSERT_NE(converted, nullptr);
        std::string bytes = std::string(c.mark) + std::string(converted, length);
        g_free(converted);
        StandardInput input(bytes);
        begin_trace(trace, trace_of_listing(0, nullptr));
        ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
        ASSERT_EQ(trace.hop_count(), 3);
        EXPECT_STREQ(trace.hop_record(0).name, "gw.z\xc3\xbcrich.example.ch");
        EXPECT_STREQ(trace.hop_record(0).address, "192.0.2.1");
        EXPECT_FALSE(trace.hop_record(1).answered);
        EXPECT_STREQ(trace.hop_record(2).address, "203.0.113.80");
        EXPECT_EQ(trace.trace_listing(), bytes);
    }
}

// Input without a single hop line says so once, in the words Open listing
// refuses such a file with; the program goes on (the trace has ended, the
// loop runs on).
TEST_F(StdioTrace, InputWithoutHopLinesSaysSoOnce)
{
    StandardInput input("Dear support,\nthe route is slow.\ntraceroute to www.example.com "
                        "(203.0.113.80), 30 hops max\n");
    begin_trace(trace, trace_of_listing(0, nullptr));
    ASSERT_TRUE(loop_until([&] { return trace_ended(); }));
    EXPECT_EQ(trace.hop_count(), 0);
    EXPECT_EQ(recorded_notices,
              std::vector<std::string>{
                  "Standard input is not a traceroute listing: no line in it describes a hop."});
    EXPECT_EQ(recorded_running, (std::vector<int>{1, 0}));
}

} // namespace
