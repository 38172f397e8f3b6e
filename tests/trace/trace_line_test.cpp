// The window-free trace engine: line assembly and line -> HostRecord.
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locate/builtin_tables.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "line_cases.h"
#include "support/hook_recorder.h"
#include "trace/listing_formats.h"
#include "trace/trace.h"
#include "trace/trace_line.h"

namespace {

// The list store_trace_line reads into: a scratch copy of the host list's
// shape, as the parser gives it.
HostList records;

void clear_records()
{
    memset(records, 0, sizeof records);
}

const LineCase hop_cases[] = {
    {"header", "traceroute to 127.0.0.1 (127.0.0.1), 30 hops max, 60 byte packets\n", LINE_IGNORED,
     -1, "", "", 0},
    {"header naming an unknown host", "traceroute: unknown host nosuch.example\n", LINE_IGNORED, -1,
     "", "", 0},
    {"unknown host report", "nosuch.example: unknown host\n", LINE_UNKNOWN_HOST, -1, "", "", 0},
    {"first hop, two times", " 1  gw.example.net (10.0.0.1)  0.5 ms  0.4 ms\n", LINE_ANSWERED_HOP,
     0, "gw.example.net", "10.0.0.1", 0},
    {"hop 12, one probe lost", "12  core.example.net (10.1.2.3)  48.9 ms \n", LINE_ANSWERED_HOP, 11,
     "core.example.net", "10.1.2.3", 48},
    {"Debian layout", " 1  localhost (127.0.0.1)  0.455 ms  0.377 ms\n", LINE_ANSWERED_HOP, 0,
     "localhost", "127.0.0.1", 0},
    {"first probe lost", " 7   r2.example.net (10.0.7.2)  23.117 ms\n", LINE_ANSWERED_HOP, 6,
     "r2.example.net", "10.0.7.2", 23},
    {"two routers answer",
     " 5  r1.example.net (10.0.0.5)  12.301 ms r2.example.net (10.0.0.6)  13.120 ms\n",
     LINE_ANSWERED_HOP, 4, "r1.example.net", "10.0.0.5", 12},
    {"host unreachable marks", " 9  gw.example.org (10.9.9.9)  31.004 ms !H  30.870 ms !H\n",
     LINE_ANSWERED_HOP, 8, "gw.example.org", "10.9.9.9", 31},
    {"network unreachable, address as name", "10  10.10.0.1 (10.10.0.1)  3002.516 ms !N\n",
     LINE_ANSWERED_HOP, 9, "10.10.0.1", "10.10.0.1", 3002},
    {"tab separated", " 2\tgw\t(10.0.0.2)\t7.5 ms\n", LINE_ANSWERED_HOP, 1, "gw", "10.0.0.2", 7},
    {"hop 30", "30  last.example.net (10.0.0.30)  99.1 ms\n", LINE_ANSWERED_HOP, 29,
     "last.example.net", "10.0.0.30", 99},
    {"both probes lost", " 4   \n", LINE_SILENT_HOP, 3, NO_RESPONSE, NO_RESPONSE, 0},
    {"both probes lost, hop 30", "30   \n", LINE_SILENT_HOP, 29, NO_RESPONSE, NO_RESPONSE, 0},
    // A hop number and a name alone is a hop of that name, however short
    // (pathping lists its route so); its address is not known.
    {"nine characters", " 3  abcd\n", LINE_ANSWERED_HOP, 2, "abcd", "", 0},
    {"name without address", " 6  lonely.example.net\n", LINE_ANSWERED_HOP, 5, "lonely.example.net",
     "", 0},
    // traceroute -n: the address alone names the hop.
    {"numeric", " 1  10.0.0.1  0.123 ms  0.101 ms  0.098 ms\n", LINE_ANSWERED_HOP, 0, "10.0.0.1",
     "10.0.0.1", 0},
    {"numeric, first probe lost", " 4   192.0.2.44  17.9 ms  18.2 ms\n", LINE_ANSWERED_HOP, 3,
     "192.0.2.44", "192.0.2.44", 17},
    {"numeric, unreachable", "11  10.11.0.1  3002.516 ms !N\n", LINE_ANSWERED_HOP, 10, "10.11.0.1",
     "10.11.0.1", 3002},
    {"numeric, two routers", " 5  10.0.0.5  12.301 ms 10.0.0.6  13.120 ms\n", LINE_ANSWERED_HOP, 4,
     "10.0.0.5", "10.0.0.5", 12},
    {"over-long name and address",
     " 8  a-host-name-that-goes-on-and-on-well-past-fifty-characters.example "
     "(12345678901234567890123456789012345678901234567890)  5 ms\n",
     LINE_ANSWERED_HOP, 7, "a-host-name-that-goes-on-and-on-well-past-fifty-c",
     "123456789012345678901234567890123456789012345", 5},
    {"IPv6 hop", " 3  gw6.example.net (2001:db8::1)  1.25 ms  1.1 ms\n", LINE_ANSWERED_HOP, 2,
     "gw6.example.net", "2001:db8::1", 1},
    {"IPv6 hop without names",
     " 4  2001:db8:ffff:ffff:ffff:ffff:255.255.255.255 "
     "(2001:db8:ffff:ffff:ffff:ffff:255.255.255.255)  9.5 ms\n",
     LINE_ANSWERED_HOP, 3, "2001:db8:ffff:ffff:ffff:ffff:255.255.255.255",
     "2001:db8:ffff:ffff:ffff:ffff:255.255.255.255", 9},
    {"huge time", " 2  gw (10.0.0.2)  99999999999999999999 ms\n", LINE_ANSWERED_HOP, 1, "gw",
     "10.0.0.2", INT32_MAX},
    {"hop 0", " 0  gw (10.0.0.1)  1.0 ms\n", LINE_SKIPPED, -1, "", "", 0},
    {"hop 31", "31  gw (10.0.0.1)  1.0 ms\n", LINE_SKIPPED, -1, "", "", 0},
    {"hop 31 silent", "31   \n", LINE_SKIPPED, -1, "", "", 0},
    {"negative hop", "-1  gw (10.0.0.1)  1.0 ms\n", LINE_SKIPPED, -1, "", "", 0},
    {"hop number overflow", "99999999999999999999  gw (10.0.0.1)  1 ms\n", LINE_SKIPPED, -1, "", "",
     0},
    {"words", "Warning: multiple interfaces found\n", LINE_SKIPPED, -1, "", "", 0},
    {"empty", "", LINE_SKIPPED, -1, "", "", 0},
    {"newline only", "\n", LINE_SKIPPED, -1, "", "", 0},
};

class TraceLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        clear_records();
        clear_recorded_hooks();
    }
    // What the earlier lines of the one listing a test reads told; every
    // test starts with nothing told.
    ListingContext context;
};

TEST_F(TraceLineTest, LinesTable)
{
    check_line_cases(hop_cases, records);
}

TEST_F(TraceLineTest, SilentHopBorrowsThePreviousPosition)
{
    for (int i = 0; i < 3; i++)
        records[i].valid = 1; // three hops placed
    records[2].latitude = 59.33;
    records[2].longitude = 18.08;
    records[3].info_source = 5; // left over: must be cleared
    EXPECT_EQ(store_listing_line(" 4   \n", records, context).kind, LINE_SILENT_HOP);
    EXPECT_DOUBLE_EQ(records[3].latitude, 59.33);
    EXPECT_DOUBLE_EQ(records[3].longitude, 18.08);
    EXPECT_EQ(records[3].info_source, 0);

    // The first hop has nothing to borrow from and stays at 0, 0.
    clear_records();
    EXPECT_EQ(store_listing_line(" 1   \n", records, context).kind, LINE_SILENT_HOP);
    EXPECT_DOUBLE_EQ(records[0].latitude, 0);
    EXPECT_DOUBLE_EQ(records[0].longitude, 0);
}

TEST_F(TraceLineTest, MissingFieldsKeepTheirValues)
{
    records[0].valid = 1;
    records[1].ping_ms = 7;
    strcpy(records[1].address, "10.0.0.9");
    store_listing_line(" 2  gw.example.net (10.0.0.2)\n", records, context);
    EXPECT_STREQ(records[1].address, "10.0.0.2");
    EXPECT_EQ(records[1].ping_ms, 7) << "no time on the line";

    strcpy(records[2].address, "10.0.0.9");
    store_listing_line(" 3  gw.example.net   \n", records, context);
    EXPECT_STREQ(records[2].address, "10.0.0.9") << "no address after the name";
    records[3].ping_ms = 7;
    store_listing_line(" 4  gw.example.net ( \n", records, context);
    EXPECT_STREQ(records[3].address, "") << "an opening parenthesis and no address";
    EXPECT_EQ(records[3].ping_ms, 7);
}

// Garbage must stay inside the list: the list handed to the parser is the
// middle of a larger array whose outer records are checked afterwards.
TEST_F(TraceLineTest, GarbageStaysInsideTheList)
{
    HostRecord guarded[HOST_LIST_SIZE + 2];
    memset(guarded, 0xA5, sizeof guarded);
    HostRecord *list = guarded + 1;
    memset(list, 0, sizeof(HostRecord) * HOST_LIST_SIZE);
    HostRecord guard;
    memset(&guard, 0xA5, sizeof guard);

    std::vector<std::string> lines = {
        " 1  \xff\xfe\x01\x02 (\x80\x81\x82)  \x7f ms\n",
        std::string(" 2  ") + std::string(500, 'n') + " (" + std::string(500, '9') + ")  1 ms\n",
        " 3  (\n",
        " 4  name (\n",
        " 5  name ()\n",
        " 6  name ( ) 1 ms\n",
        "30" + std::string(200, ' ') + "x\n",
        "1e3  gw (10.0.0.1) 1 ms\n",
    };
    std::mt19937 random(1234);
    for (int i = 0; i < 300; i++) {
        std::string line;
        int length = random() % 80;
        line += char('0' + random() % 4); // often a hop number in range
        for (int j = 0; j < length; j++)
            line += char(random() % 255 + 1);
        lines.push_back(line + "\n");
    }
    for (const std::string &line : lines)
        store_listing_line(line.c_str(), list, context);

    EXPECT_EQ(memcmp(&guarded[0], &guard, sizeof guard), 0);
    EXPECT_EQ(memcmp(&guarded[HOST_LIST_SIZE + 1], &guard, sizeof guard), 0);
    for (int i = 0; i < HOST_LIST_SIZE; i++) {
        EXPECT_LT(strnlen(list[i].name, sizeof list[i].name), sizeof list[i].name);
        EXPECT_LT(strnlen(list[i].address, sizeof list[i].address), sizeof list[i].address);
        EXPECT_LT(strnlen(list[i].info, sizeof list[i].info), sizeof list[i].info);
    }
}

// Feeds text through the assembler; returns the completed lines.
std::vector<std::string> assemble(const std::string &text, LineAssembler &lines)
{
    std::vector<std::string> complete;
    for (char c : text)
        if (lines.feed(c))
            complete.push_back(lines.line());
    return complete;
}

TEST(LineAssembler, KeepsStarsAndCarriesPartialLines)
{
    LineAssembler lines;
    EXPECT_EQ(assemble(" 1  * *\n", lines), std::vector<std::string>{" 1  * *\n"});
    EXPECT_EQ(lines.line_length(), 0);

    // A line that arrives in pieces completes only at its newline.
    EXPECT_TRUE(assemble(" 2  gw (10.0.0.2", lines).empty());
    EXPECT_TRUE(assemble(")  1.5 ms *", lines).empty());
    EXPECT_EQ(assemble("\n 3  ", lines), std::vector<std::string>{" 2  gw (10.0.0.2)  1.5 ms *\n"});
    EXPECT_EQ(lines.line_length(), 4) << "the start of the next line is kept";

    // At the end of the stream the start becomes a line of its own, once.
    EXPECT_TRUE(lines.finish());
    EXPECT_STREQ(lines.line(), " 3  \n");
    EXPECT_FALSE(lines.finish());
    lines.feed('x');
    lines.clear();
    EXPECT_EQ(lines.line_length(), 0) << "a dropped line is gone";
    EXPECT_FALSE(lines.finish());
}

TEST(LineAssembler, OverlongLineKeepsItsStartAndItsNewline)
{
    std::string longest(LINE_BUFFER_SIZE - 2, 'x');
    for (int extra : {0, 1, 2, 500}) {
        SCOPED_TRACE(extra);
        LineAssembler assembler;
        std::vector<std::string> lines =
            assemble(longest + std::string(extra, 'y') + "\n 4   \n", assembler);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], longest + "\n");
        EXPECT_EQ(lines[1], " 4   \n");
        // Without its newline the cut line ends the same way.
        EXPECT_TRUE(assemble(longest + std::string(extra, 'y'), assembler).empty());
        EXPECT_LE(assembler.line_length(), LINE_BUFFER_SIZE - 2);
        ASSERT_TRUE(assembler.finish());
        EXPECT_EQ(std::string(assembler.line()), longest + "\n");
    }
}

TEST(UnknownHost, MessageNamesTheTargetVerbatim)
{
    clear_recorded_hooks();
    Trace trace(recorder_hooks());
    begin_trace(trace, trace_of_listing(open("/dev/null", O_RDONLY), "no%shost.example"));
    recorded_notices.clear();
    trace.parse_trace_line("no%shost.example: unknown host\n");
    EXPECT_EQ(recorded_notices,
              std::vector<std::string>{"hopglobe: unknown host no%shost.example"});
    EXPECT_EQ(trace.trace_stream_open(), 0) << "the unknown host ends the trace";
}

// The trace reads lines of its own (a listing it was begun on; /dev/null
// delivers none, so only the lines handed to it count).
void begin_on_nothing(Trace &trace, const char *name)
{
    begin_trace(trace, trace_of_listing(open("/dev/null", O_RDONLY), name));
}

// The user's own site, the first hop, placed by nothing better than a
// country: the trace tells the site notice with the hop's name and address,
// once; without a site hook the text comes as a notice.
TEST(SiteNotice, FirstHopPlacedPoorlyIsToldWithItsNameAndAddress)
{
    static std::vector<std::string> sites;
    sites.clear();
    CoreHooks hooks = recorder_hooks();
    hooks.site_notice = [](void *, const char *text, const char *name, const char *address) {
        sites.push_back(std::string(text) + "|" + name + "|" + address);
    };
    Trace trace(hooks);
    begin_on_nothing(trace, "far.example");
    trace.parse_trace_line(" 1  gw.example.com (192.0.2.1)  0.5 ms\n");
    trace.parse_trace_line(" 2  r2.example.com (192.0.2.2)  1.5 ms\n");
    EXPECT_EQ(sites, std::vector<std::string>{
                         "You should enter better\ndata for your site!|gw.example.com|192.0.2.1"});

    // Placed well when its line comes, the first hop loses its place once
    // two later hops, as near in time and far from it, outvote it: then it
    // is told, once, however many hops follow.
    sites.clear();
    LocationSources builtin;
    builtin.builtin_site_cache.reset(make_builtin_site_cache());
    trace.locate_with(&builtin);
    begin_on_nothing(trace, "newyork-end.example");
    trace.parse_trace_line(" 1  Stockholm-gw1.example.se (192.0.2.1)  0.249 ms\n");
    EXPECT_EQ(trace.hop_record(0).info_source, SOURCE_BUILTIN);
    EXPECT_TRUE(sites.empty());
    trace.parse_trace_line(" 2  London-gw2.example.net (192.0.2.2)  0.215 ms\n");
    trace.parse_trace_line(" 3  newyork-end.example (192.0.2.3)  0.168 ms\n");
    trace.parse_trace_line(" 4  newyork-edge.example (192.0.2.4)  0.170 ms\n");
    // Only its country, from .se, is left.
    ASSERT_EQ(trace.hop_record(0).info_source, SOURCE_SUFFIX) << trace.hop_record(0).info;
    EXPECT_EQ(sites, std::vector<std::string>{"You should enter better\ndata for your "
                                              "site!|Stockholm-gw1.example.se|192.0.2.1"});
    trace.locate_with(nullptr);

    clear_recorded_hooks();
    Trace plain(recorder_hooks());
    begin_on_nothing(plain, "far.example");
    recorded_notices.clear();
    plain.parse_trace_line(" 1  gw.example.com (192.0.2.1)  0.5 ms\n");
    EXPECT_EQ(recorded_notices,
              std::vector<std::string>{"You should enter better\ndata for your site!"});
}

// A new trace begins with nothing of the last one: not its partial line, its
// listing, or what its lines told (here an mtr heading that put the average
// where the first time is by default).
TEST(BeginTrace, ANewTraceForgetsWhatTheLastOneRead)
{
    clear_recorded_hooks();
    Trace trace(recorder_hooks());
    begin_on_nothing(trace, "first");
    trace.parse_trace_line("HOST: vm  Loss%  Snt  StDev  Avg  Best  Last\n");
    begin_on_nothing(trace, "second");
    trace.parse_trace_line("  1.|-- gw.example.net  0.0%  10  2.4  5.5  0.4  9.6  0.1\n");
    ASSERT_EQ(trace.hop_count(), 1);
    EXPECT_STREQ(trace.hop_record(0).name, "gw.example.net");
    EXPECT_EQ(trace.hop_record(0).ping_ms, 2) << "the first time, Last, by default";
    EXPECT_STREQ(trace.trace_target(), "second");
    EXPECT_EQ(trace.line_buffer().line_length(), 0);
    EXPECT_TRUE(trace.trace_listing().empty());
}

// The listings shipped for --stdio read as complete traces: every line but
// the header is a hop, numbered from 1 without gaps.
TEST(ExampleListings, EveryLineIsAHopInOrder)
{
    std::string directory = HOPGLOBE_SOURCE_DIR "/examples";
    DIR *dir = opendir(directory.c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (dirent *entry = readdir(dir)) {
        std::string file = entry->d_name;
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".txt") != 0)
            continue;
        SCOPED_TRACE(file);
        files++;
        clear_records();
        std::ifstream in(directory + "/" + file, std::ios::binary);
        LineAssembler assembler;
        ListingContext context;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines = assemble(text, assembler);
        EXPECT_EQ(assembler.line_length(), 0) << "the last line ends with a newline";
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(store_listing_line(lines[0].c_str(), records, context).kind, LINE_IGNORED);
        for (size_t i = 1; i < lines.size(); i++) {
            TraceLine parsed = store_listing_line(lines[i].c_str(), records, context);
            EXPECT_TRUE(parsed.kind == LINE_ANSWERED_HOP || parsed.kind == LINE_SILENT_HOP)
                << lines[i];
            EXPECT_EQ(parsed.index, (int)i - 1) << lines[i];
            if (parsed.kind == LINE_ANSWERED_HOP) {
                EXPECT_NE(strchr(lines[i].c_str(), '('), nullptr);
            }
        }
    }
    closedir(dir);
    EXPECT_GE(files, 1);
}

} // namespace
