// The other listings the trace reader takes, kind by kind.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/host_list.h"
#include "line_cases.h"
#include "support/hook_recorder.h"
#include "trace/trace_line.h"
#include "trace/listing_formats.h"
#include "trace/trace.h"
#include "trace/trace_listing.h"

namespace {

const LineCase listing_cases[] = {
    {"mtr start line", "Start: 2026-12-23T06:26:21+0000\n", LINE_IGNORED, -1, "", "", 0},
    {"mtr heading",
     "HOST: vm                          Loss%   Snt   Last   Avg  Best  Wrst StDev\n", LINE_IGNORED,
     -1, "", "", 0},
    {"mtr name and address",
     "  1.|-- gw.example.net (10.0.0.1)  0.0%     1    0.4   0.5   0.4   0.6   0.1\n",
     LINE_ANSWERED_HOP, 0, "gw.example.net", "10.0.0.1", 0},
    {"mtr numeric, the first time (Last) taken",
     " 12.|-- 10.1.2.3                   0.0%    10   47.9  48.9  47.1  52.3   1.2\n",
     LINE_ANSWERED_HOP, 11, "10.1.2.3", "10.1.2.3", 47},
    {"mtr name only",
     "  3.|-- core.example.net           0.0%    10   12.1  13.7  11.0  20.3   2.2\n",
     LINE_ANSWERED_HOP, 2, "core.example.net", "", 12},
    {"mtr address cut by the narrow report",
     "  2.|-- London-gw2.netns.test (10  0.0%     2    3.1   1.6   0.1   3.1   0.0\n",
     LINE_ANSWERED_HOP, 1, "London-gw2.netns.test", "", 3},
    {"mtr IPv6", "  2.|-- 2001:db8::1  0.0%  5  3.0  3.3  2.9  4.0  0.4\n", LINE_ANSWERED_HOP, 1,
     "2001:db8::1", "2001:db8::1", 3},
    {"mtr no answer",
     "  4.|-- ???                       100.0    10    0.0   0.0   0.0   0.0   0.0\n",
     LINE_SILENT_HOP, 3, NO_RESPONSE, NO_RESPONSE, 0},
    {"mtr further router, no hop before it", "    |  `-- 10.0.0.6\n", LINE_SKIPPED, -1, "", "", 0},
    {"mtr hop 31", " 31.|-- 10.0.0.31  0.0%  1  1.0  1.0  1.0  1.0  0.0\n", LINE_SKIPPED, -1, "",
     "", 0},
    {"tracepath local line", " 1?: [LOCALHOST]                      pmtu 1500\n", LINE_IGNORED, -1,
     "", "", 0},
    {"tracepath name and address",
     " 1:  gw.example.net (10.0.0.1)                            0.512ms\n", LINE_ANSWERED_HOP, 0,
     "gw.example.net", "10.0.0.1", 0},
    {"tracepath line with a new path MTU: the router that reported it, not the hop, which has "
     "no answer until a line of its number follows",
     " 5:  10.0.0.5                  31.406ms pmtu 1400\n", LINE_SILENT_HOP, 4, NO_RESPONSE,
     NO_RESPONSE, 0},
    {"a numbered list of prose is no traceroute", "3. The ping was 300 ms\n", LINE_SKIPPED, -1, "",
     "", 0},
    {"a time of day is no tracepath hop", "12:05:51 tracepath started\n", LINE_SKIPPED, -1, "", "",
     0},
    {"\"#\" before a table's separator names the hop column", "# | Host | IP | Time |\n",
     LINE_IGNORED, -1, "", "", 0},
    {"\"#\" before a tab: the hop column of cells between tabs", "#\tHost\tIP\tTime\n",
     LINE_IGNORED, -1, "", "", 0},
    {"a note's marker before prose", "// the route below is slow since Monday, 300 ms\n",
     LINE_SKIPPED, -1, "", "", 0},
    {"mtr 0.84's --csv row of another layout", "MTR.0.84;1367775366;OK;www.example.com;1\n",
     LINE_SKIPPED, -1, "", "", 0},
    {"tracepath reached, asymmetric",
     " 9:  www.example.com (203.0.113.80)  104.998ms asymm 10 reached\n", LINE_ANSWERED_HOP, 8,
     "www.example.com", "203.0.113.80", 104},
    {"tracepath no reply", " 4:  no reply\n", LINE_SILENT_HOP, 3, NO_RESPONSE, NO_RESPONSE, 0},
    {"tracepath remark without time", " 2:  send failed\n", LINE_SKIPPED, -1, "", "", 0},
    {"tracepath resume", "     Resume: pmtu 1500 hops 9 back 9 \n", LINE_IGNORED, -1, "", "", 0},
    {"tracepath too many hops", "     Too many hops: pmtu 1500\n", LINE_IGNORED, -1, "", "", 0},
    // The new kinds' lines that hold no hop, or half of one: skipped.
    {"a table's row without its header", "1,192.0.2.1,router,0,5,5,2,3,6,3\n", LINE_SKIPPED, -1, "",
     "", 0},
    {"a table's header", "Hop,IP,Hostname,RTT\n", LINE_IGNORED, -1, "", "", 0},
    {"prose with commas", "Hop, skip and jump\n", LINE_SKIPPED, -1, "", "", 0},
    {"NextTrace's times without their hop", "        0.81 ms / 0.71 ms / 0.66 ms\n", LINE_SKIPPED,
     -1, "", "", 0},
    {"NextTrace's address menu", "1. 203.0.113.66\n", LINE_SKIPPED, -1, "", "", 0},
    {"NextTrace's hop, no AS column, no heading", "3   198.51.100.1   Country City\n", LINE_SKIPPED,
     -1, "", "", 0},
    {"RIPE Atlas hop 30, numbered from 0", "30 192.0.2.1: 1.0 ms (64)  None\n", LINE_SKIPPED, -1,
     "", "", 0},
    {"RIPE Atlas, a word it does not print", "2 192.0.2.1: 1.0 ms (64) junk\n", LINE_SKIPPED, -1,
     "", "", 0},
    {"traceproto without a source", "ttl  3:  ICMP Time Exceeded\n", LINE_SKIPPED, -1, "", "", 0},
    {"tracert placeholder with a number in it", "  2    10 ms     9 ms     9 ms  Private IP 2\n",
     LINE_ANSWERED_HOP, 1, "Private IP 2", "", 10},
    {"traceroute placeholder with a number in it", " 2  Hidden hop 2  1.2 ms  1.1 ms\n",
     LINE_ANSWERED_HOP, 1, "Hidden hop 2", "", 1},
    {"two words of which none is a host", " 2  some words  1.2 ms\n", LINE_ANSWERED_HOP, 1,
     "some words", "", 1},
    {"traceroute stays traceroute's", " 1  gw.example.net (10.0.0.1)  0.5 ms  0.4 ms\n",
     LINE_ANSWERED_HOP, 0, "gw.example.net", "10.0.0.1", 0},
};

// The list store_listing_line reads into: a scratch copy of the host list's
// shape, as the parser gives it.
HostList records;

void clear_records()
{
    memset(records, 0, sizeof records);
}

class ListingFormatsTest : public testing::Test {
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

TEST_F(ListingFormatsTest, LinesTable)
{
    check_line_cases(listing_cases, records);
}

// tracepath prints a hop once per probe, and the first line counts; another
// router on a later line is one of the hop's further responders.
TEST_F(ListingFormatsTest, RepeatedTracepathHopKeepsTheFirstLine)
{
    EXPECT_EQ(store_listing_line(" 3:  first.example (10.0.0.3)  5.1ms\n", records, context).kind,
              LINE_ANSWERED_HOP);
    records[2].valid = 1; // as the resolver leaves it
    EXPECT_EQ(store_listing_line(" 3:  first.example (10.0.0.3)  5.3ms\n", records, context).kind,
              LINE_SKIPPED);
    EXPECT_EQ(store_listing_line(" 3:  second.example (10.0.0.33)  7.9ms\n", records, context).kind,
              LINE_RESPONDER);
    EXPECT_STREQ(records[2].listing.responders, "second.example (10.0.0.33)");
    EXPECT_EQ(store_listing_line(" 3:  no reply\n", records, context).kind, LINE_SKIPPED);
    EXPECT_STREQ(records[2].name, "first.example");
    EXPECT_EQ(records[2].ping_ms, 5);

    EXPECT_EQ(store_listing_line(" 4:  no reply\n", records, context).kind, LINE_SILENT_HOP);
    EXPECT_EQ(store_listing_line(" 4:  late.example (10.0.0.4)  9.0ms\n", records, context).kind,
              LINE_SKIPPED);
    EXPECT_STREQ(records[3].name, NO_RESPONSE);
}

// text in UTF-16 with its byte-order mark, as Windows PowerShell saves it
// (text is ASCII here).
std::string utf16(const std::string &text, bool little)
{
    std::string out = little ? "\xff\xfe" : "\xfe\xff";
    for (char c : text)
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

TEST(TraceListing, HopLinesAreRecognised)
{
    Trace trace;
    struct {
        const char *what;
        std::string text;
        bool listing;
    } cases[] = {
        {"empty", "", false},
        {"prose", "Dear support,\nthe network is slow today.\n", false},
        {"traceroute header only", "traceroute to example.com (203.0.113.80), 30 hops max\n",
         false},
        {"hop line without its newline", " 1  gw (10.0.0.1)  0.5 ms", true},
        {"traceroute", "traceroute to x (10.0.0.9)\n 1  gw (10.0.0.1)  0.5 ms\n", true},
        {"all probes lost", " 1  * *\n", true},
        {"mtr report", "Start: x\nHOST: vm Loss%\n  1.|-- 10.0.0.1 0.0% 1 0.1 0.1 0.1 0.1 0.0\n",
         true},
        {"tracepath", " 1?: [LOCALHOST]  pmtu 1500\n 1:  10.0.0.1  0.1ms reached\n", true},
        {"only the tracepath frame", " 1?: [LOCALHOST]  pmtu 1500\n     Resume: pmtu 1500\n",
         false},
        {"UTF-16LE", utf16(" 1  gw (10.0.0.1)  0.5 ms\r\n", true), true},
        {"UTF-16BE without its newline", utf16(" 1  gw (10.0.0.1)  0.5 ms", false), true},
        {"UTF-16LE prose", utf16("Dear support,\r\n", true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listing_has_hop_line(c.text), c.listing);
    }
    EXPECT_EQ(trace.hop_count(), 0) << "the check stores nothing in a trace's hops";
}

} // namespace

namespace {

// A row as the list keeps it: name, address, time, listed AS, responders.
struct KindRow {
    std::string name, address;
    int ping_ms;
    uint32_t as;
    std::string responders;
    bool operator==(const KindRow &o) const
    {
        return name == o.name && address == o.address && ping_ms == o.ping_ms && as == o.as &&
               responders == o.responders;
    }
};
std::ostream &operator<<(std::ostream &out, const KindRow &r)
{
    return out << "{" << r.name << ", " << r.address << ", " << r.ping_ms << " ms, AS" << r.as
               << ", [" << r.responders << "]}";
}

const KindRow SILENT = {"No response", "No response", 0, 0, ""};

struct KindCase {
    const char *kind; // the recogniser that must take the last line
    const char *variant;
    const char *lines; // as the runner hands them over: no "*" left
    std::vector<KindRow> rows;
};

const KindCase kind_cases[] = {
    {"Linux traceroute",
     "names",
     " 1  gw.example.net (192.0.2.1)  0.5 ms  0.4 ms\n",
     {{"gw.example.net", "192.0.2.1", 0, 0, ""}}},
    {"Linux traceroute",
     "-n, two routers",
     " 2  198.51.100.2  12.344 ms 198.51.100.6  12.917 ms  12.296 ms\n",
     {SILENT, {"198.51.100.2", "198.51.100.2", 12, 0, "198.51.100.6"}}},
    {"Linux traceroute",
     "-A",
     " 1  r1.example.net (198.51.100.1) [AS64496]  8.291 ms  8.276 ms\n",
     {{"r1.example.net", "198.51.100.1", 8, 64496, ""}}},
    {"Linux traceroute",
     "-A, no AS",
     " 1  gw.example (192.0.2.1) []  0.612 ms\n",
     {{"gw.example", "192.0.2.1", 0, 0, ""}}},
    {"Linux traceroute",
     "traceroute6",
     " 1  gw6.example (2001:db8:1::1)  3.711 ms  3.650 ms\n",
     {{"gw6.example", "2001:db8:1::1", 3, 0, ""}}},
    {"Linux traceroute",
     "paris-traceroute marks",
     " 1  198.51.100.1 (198.51.100.1)  9.106 ms !T2   8.870 ms !T2\n",
     {{"198.51.100.1", "198.51.100.1", 9, 0, ""}}},
    {"Linux traceroute",
     "two routers, names",
     " 1  r1.example.net (198.51.100.2)  31.4 ms r2.example.net (198.51.100.3)  32.0 ms\n",
     {{"r1.example.net", "198.51.100.2", 31, 0, "r2.example.net (198.51.100.3)"}}},
    {"Linux traceroute",
     "link and brackets",
     " 1  http://surf-gw.example.fi/ [198.51.100.1]  8.291 ms\n",
     {{"surf-gw.example.fi", "198.51.100.1", 8, 0, ""}}},
    {"Linux traceroute",
     "indented by a paste",
     "        1  gw.example.net (192.0.2.1)  5.5 ms\n\t 2  r2 (192.0.2.2)  6.5 ms\r\n",
     {{"gw.example.net", "192.0.2.1", 5, 0, ""}, {"r2", "192.0.2.2", 6, 0, ""}}},
    {"Windows tracert",
     "saved by a Windows editor",
     "\xef\xbb\xbf  1     9 ms     8 ms     9 ms  198.51.100.1\r\n",
     {{"198.51.100.1", "198.51.100.1", 9, 0, ""}}},
    {"Linux traceroute",
     "copied from a web page's source, its blanks &nbsp;",
     " 3&nbsp;&nbsp;ae-1.example.net&#160;(198.51.100.65)&nbsp; 31.0 ms&nbsp; 30.8 ms\n",
     {SILENT, SILENT, {"ae-1.example.net", "198.51.100.65", 31, 0, ""}}},
    {"Windows tracert",
     "copied from a web page's source",
     "&nbsp; 1&nbsp;&nbsp;&nbsp; &lt;1 ms&nbsp;&nbsp;&nbsp; &lt;1 ms&nbsp;&nbsp;&nbsp; &lt;1 ms&nbsp; "
     "router.example [192.0.2.1]\n",
     {{"router.example", "192.0.2.1", 0, 0, ""}}},
    {"Linux traceroute",
     "a web page's zero-width spaces",
     " 1\xe2\x80\x8b  gw.example.net\xe2\x80\x8b (192.0.2.1)  0.5 ms\n",
     {{"gw.example.net", "192.0.2.1", 0, 0, ""}}},
    {"Linux traceroute",
     "stars of a masked address gone",
     " 1  ... (...)  8.2 ms\n",
     {{"...", "...", 8, 0, ""}}},
    {"Linux traceroute",
     "masked address",
     " 1  **.***.***.*** (**.***.***.***)  8.2 ms  *\n",
     {{"**.***.***.***", "**.***.***.***", 8, 0, ""}}},
    {"Linux traceroute", "probes lost", " 1  * * *\n", {SILENT}},
    {"BSD and macOS traceroute -a",
     "-a",
     " 1  [AS0] 192.0.2.1 (192.0.2.1)  2.1 ms\n 2  [AS64496] r1.example.net (198.51.100.1)  "
     "11.3 ms\n",
     {{"192.0.2.1", "192.0.2.1", 2, 0, ""}, {"r1.example.net", "198.51.100.1", 11, 64496, ""}}},
    {"further responders",
     "BSD continuation",
     " 1  r1.example.net (198.51.100.1)  11.301 ms\n    r2.example.net (198.51.100.5)  12.1 ms\n",
     {{"r1.example.net", "198.51.100.1", 11, 0, "r2.example.net (198.51.100.5)"}}},
    {"further responders",
     "macOS -a continuation",
     " 1  [AS64496] r1 (198.51.100.1)  11.3 ms\n    [AS64496] r2 (198.51.100.5)  12.1 ms\n",
     {{"r1", "198.51.100.1", 11, 64496, "r2 (198.51.100.5)"}}},
    {"further responders",
     "an address, not hop 12",
     " 1  r1 (198.51.100.1)  4.0 ms\n    12.255.10.224 (12.255.10.224)  4.2 ms\n",
     {{"r1", "198.51.100.1", 4, 0, "12.255.10.224"}}},
    {"Cisco IOS traceroute",
     "names and AS",
     "  1 r1.example.net (198.51.100.1) [AS 64496] 8 msec 8 msec 8 msec\n",
     {{"r1.example.net", "198.51.100.1", 8, 64496, ""}}},
    {"Cisco IOS traceroute",
     "numeric with MPLS",
     "  1 198.51.100.17 [MPLS: Label 16 Exp 0] 12 msec\n",
     {{"198.51.100.17", "198.51.100.17", 12, 0, ""}}},
    {"further responders",
     "Cisco continuation",
     "  1 198.51.100.17 12 msec\n    198.51.100.18 16 msec\n",
     {{"198.51.100.17", "198.51.100.17", 12, 0, "198.51.100.18"}}},
    {"Cisco IOS traceroute",
     "a manual's copy",
     "10 A-ARB3.example.edu(198.51.100.22)58 msec 58msec 58 msec\n",
     {SILENT,
      SILENT,
      SILENT,
      SILENT,
      SILENT,
      SILENT,
      SILENT,
      SILENT,
      SILENT,
      {"A-ARB3.example.edu", "198.51.100.22", 58, 0, ""}}},
    {"Cisco IOS traceroute",
     "glued, marks",
     "  1 r1.example(198.51.100.1) !H  !H\n",
     {{"r1.example", "198.51.100.1", 0, 0, ""}}},
    {"Windows tracert",
     "names",
     "  1    <1 ms    <1 ms    <1 ms  router.example [192.0.2.1]\n",
     {{"router.example", "192.0.2.1", 0, 0, ""}}},
    {"Windows tracert",
     "-d",
     "  1     9 ms     8 ms     9 ms  198.51.100.1\n",
     {{"198.51.100.1", "198.51.100.1", 9, 0, ""}}},
    {"Windows tracert",
     "timed out",
     "  1     9 ms     8 ms     9 ms  198.51.100.1\n  2                             Request timed "
     "out.\n",
     {{"198.51.100.1", "198.51.100.1", 9, 0, ""}, SILENT}},
    {"Windows tracert",
     "timed out, in Japanese",
     "  1     9 ms     8 ms     9 ms  198.51.100.1\n  2     *        *        *     "
     "\xe8\xa6\x81\xe6\xb1\x82\xe3\x81\x8c\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\xa0\xe3\x82\xa2"
     "\xe3\x82\xa6\xe3\x83\x88\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f\xe3\x80\x82\n",
     {{"198.51.100.1", "198.51.100.1", 9, 0, ""}, SILENT}},
    {"Windows tracert",
     "unreachable report",
     "  1  198.51.100.21  reports: Destination host unreachable.\n",
     {{"198.51.100.21", "198.51.100.21", 0, 0, ""}}},
    {"Windows tracert",
     "Windows 95",
     "1  <10 ms <10 ms      [192.0.2.1]\n",
     {{"192.0.2.1", "192.0.2.1", 0, 0, ""}}},
    {"Windows tracert",
     "a web page's copy",
     "1 <1ms <1ms <1ms router.example[192.0.2.1]\n2 20ms 20ms 21ms core.example []\n",
     {{"router.example", "192.0.2.1", 0, 0, ""}, {"core.example", "", 20, 0, ""}}},
    {"tracetcp",
     "address and name",
     "1\t1 ms\t1 ms\t2 ms\t192.0.2.1\t[router.example]\n",
     {{"router.example", "192.0.2.1", 1, 0, ""}}},
    {"tracetcp",
     "destination",
     "1\tDestination Reached in 21 ms. Connection established to 203.0.113.80\n",
     {{"203.0.113.80", "203.0.113.80", 21, 0, ""}}},
    {"pathping",
     "first section",
     "  0  desk.example [192.0.2.10]\n  1  router.example [192.0.2.1]\n",
     {{"router.example", "192.0.2.1", 0, 0, ""}}},
    {"pathping",
     "statistics",
     "  1   10ms     0/ 100 =  0%     0/ 100 =  0%  router.example [192.0.2.1]\n",
     {{"router.example", "192.0.2.1", 10, 0, ""}}},
    {"WinMTR",
     "export",
     "|                    r1.example.net -    0 |  100 |  100 |    7 |    9 |   22 |    8 |\n"
     "|                   No response from host -  100 |   20 |    0 |    0 |    0 |    0 |    0 |\n",
     {{"r1.example.net", "", 7, 0, ""}, SILENT}},
    {"mtr report",
     "--report",
     "  1.|-- gw.example.net             0.0%    10    2.4   5.5   0.4   9.6   0.1\n",
     {{"gw.example.net", "", 2, 0, ""}}},
    {"mtr report",
     "-o with the average first",
     "HOST: vm  Loss%  Snt  StDev  Avg  Best  Last\n"
     "  1.|-- gw.example.net  0.0%  10  1.9  5.5  0.4  2.4\n",
     {{"gw.example.net", "", 5, 0, ""}}},
    {"mtr report",
     "further router",
     "  1.|-- 198.51.100.2  0.0%  10  31.2  31.4  31.0  32.9  0.5\n    |  `|-- 198.51.100.3\n",
     {{"198.51.100.2", "198.51.100.2", 31, 0, "198.51.100.3"}}},
    {"mtr report",
     "--report-wide -z -b",
     "  1. AS64496  r1.example.net (198.51.100.2)   0.0%     5   31.2  31.4  31.0  32.9   0.5\n",
     {{"r1.example.net", "198.51.100.2", 31, 64496, ""}}},
    {"mtr report",
     "-z, no answer",
     "  1. AS???    ???   100.0   5   0.0   0.0   0.0   0.0   0.0\n",
     {SILENT}},
    {"mtr report",
     "all lost, wide numbers",
     "  1.|-- 198.51.100.2  100.0    60  120.6 148.4   2.2 1105. 232.5\n",
     {{"198.51.100.2", "198.51.100.2", 120, 0, ""}}},
    {"mtr screen",
     "screen",
     " 1. gw.example.net   0.0%    12    2.4   7.5   0.4   9.6   0.1\n",
     {{"gw.example.net", "", 2, 0, ""}}},
    {"mtr screen", "waiting for reply", " 1. (waiting for reply)\n", {SILENT}},
    {"further responders",
     "screen's other host",
     " 1. r1.example.net   0.0%  12  31.2  31.4  31.0  32.9  0.5\n    r2.example.net\n",
     {{"r1.example.net", "", 31, 0, "r2.example.net"}}},
    {"mtr JSON",
     "--json",
     "{\n  \"report\": {\n    \"hubs\": [\n      {\n        \"count\": 1,\n        \"host\": "
     "\"r1.example.net (198.51.100.2)\",\n        \"ASN\": \"AS64496\",\n        \"StDev\": "
     "1.2,\n        \"Last\": 29.6,\n        \"Avg\": 31.43,\n        \"Best\": 31.0\n      "
     "}\n    ]\n  }\n}\n",
     {{"r1.example.net", "198.51.100.2", 29, 64496, ""}}},
    {"Linux traceroute",
     "Markdown links, a title split off",
     " 1  [gw.example.net](http://gw.example.net/ \"Linkify Plus Plus\") (192.0.2.1)  6.9 ms\n"
     " 2  <http://r2.example.net/> ([198.51.100.2](http://198.51.100.2/))  7.1 ms\n",
     {{"gw.example.net", "192.0.2.1", 6, 0, ""}, {"r2.example.net", "198.51.100.2", 7, 0, ""}}},
    {"Windows tracert",
     "a Markdown link and a quoted mail",
     ">   1     5 ms     5 ms     5 ms  [r1.example.jp](http://r1.example.jp/) [203.0.113.1]\n",
     {{"r1.example.jp", "203.0.113.1", 5, 0, ""}}},
    {"further responders",
     "a Markdown link",
     " 1  r1 (198.51.100.1)  4.0 ms\n    [r2.example](http://r2.example) (198.51.100.5)  4.2 ms\n",
     {{"r1", "198.51.100.1", 4, 0, "r2.example (198.51.100.5)"}}},
    {"Windows tracert",
     "Chinese units, mixed",
     "  1    <1 \xe6\xaf\xab\xe7\xa7\x92   <1 \xe6\xaf\xab\xe7\xa7\x92   <1 "
     "\xe6\xaf\xab\xe7\xa7\x92 OPENWRT [192.0.2.1]\n"
     "  2     2 ms     1 ms    <1 \xe6\xaf\xab\xe7\xa7\x92 192.0.2.2\n",
     {{"OPENWRT", "192.0.2.1", 0, 0, ""}, {"192.0.2.2", "192.0.2.2", 2, 0, ""}}},
    {"Windows tracert",
     "Russian units",
     "  1    67 \xd0\xbc\xd1\x81    60 \xd0\xbc\xd1\x81    66 \xd0\xbc\xd1\x81  198.51.100.15\n",
     {{"198.51.100.15", "198.51.100.15", 67, 0, ""}}},
    {"Windows tracert",
     "timed out, in Spanish",
     "  1     *        *        *     Tiempo de espera agotado para esta solicitud.\n",
     {SILENT}},
    {"Windows tracert",
     "timed out, in Chinese",
     "  1     *        *        *     \xe8\xaf\xb7\xe6\xb1\x82\xe8\xb6\x85\xe6\x97\xb6\xe3\x80\x82\n",
     {SILENT}},
    {"Windows tracert",
     "unreachable, in German",
     "  1  198.51.100.41  meldet: Zielhost nicht erreichbar.\n",
     {{"198.51.100.41", "198.51.100.41", 0, 0, ""}}},
    {"Windows tracert",
     "unreachable, in French",
     "  1  198.51.100.41  rapports : Impossible de joindre l'h\xc3\xb4te de destination.\n",
     {{"198.51.100.41", "198.51.100.41", 0, 0, ""}}},
    {"Windows tracert",
     "placeholders",
     "  1    <1 ms    <1 ms    <1 ms  [redacted]\n  2    10 ms     9 ms     9 ms  Private IP\n"
     "  3    12 ms    11 ms    12 ms  <ISP WAN IP>\n",
     {{"[redacted]", "", 0, 0, ""},
      {"Private IP", "", 10, 0, ""},
      {"<ISP WAN IP>", "", 12, 0, ""}}},
    {"Windows tracert", "host removed", "  1    19 ms    19 ms    19 ms\n", {{"", "", 19, 0, ""}}},
    {"Linux traceroute",
     "placeholders",
     " 1  Hidden for privacy  11.2 ms  11.1 ms\n 2  <ISP WAN IP>  12.1 ms\n",
     {{"Hidden for privacy", "", 11, 0, ""}, {"<ISP WAN IP>", "", 12, 0, ""}}},
    {"Linux traceroute",
     "masked addresses kept as shown",
     " 1  203.0.113.XXX (203.0.113.XXX)  12.0 ms\n 2  x.x.x.x  14.5 ms\n",
     {{"203.0.113.XXX", "203.0.113.XXX", 12, 0, ""}, {"x.x.x.x", "", 14, 0, ""}}},
    {"Linux traceroute",
     "host removed",
     " 1 (  302.809 ms  302.611 ms\n 2  ()  310.1 ms\n",
     {{"", "", 302, 0, ""}, {"", "", 310, 0, ""}}},
    {"tracepath",
     "pmtu line, the hop on the next line",
     " 1:  192.0.2.9 (192.0.2.9)   0.067ms pmtu 1500\n 1:  192.0.2.1 (192.0.2.1)   3.569ms\n"
     " 2:  192.0.2.1 (192.0.2.1)   17.651ms pmtu 1492\n 2:  198.51.100.1 (198.51.100.1)  13.434ms\n",
     {{"192.0.2.1", "192.0.2.1", 3, 0, ""}, {"198.51.100.1", "198.51.100.1", 13, 0, ""}}},
    {"tracepath",
     "pmtu line, then no reply",
     " 1:  192.0.2.254   0.447ms pmtu 1492\n 1:  no reply\n",
     {SILENT}},
    {"tracepath", "??? with a time", " 1:  ???   17.023ms\n", {{"", "", 17, 0, ""}}},
    {"tracepath",
     "pmtu line last, no line of its number after it",
     " 1:  192.0.2.1   0.950ms\n 2:  198.51.100.7   11.902ms pmtu 1492\n"
     "     Resume: pmtu 1492 hops 9 back 9\n",
     {{"192.0.2.1", "192.0.2.1", 0, 0, ""}, SILENT}},
    {"tracepath",
     "pmtu line twice, then the hop",
     " 1:  192.0.2.9   0.1ms pmtu 1500\n 1:  192.0.2.8   0.2ms pmtu 1492\n 1:  192.0.2.1   3.5ms\n",
     {{"192.0.2.1", "192.0.2.1", 3, 0, ""}}},
    {"tracepath",
     "a web page kept only \"(\" of each host",
     " 1: (\t\t\t0.203ms pmtu 9000\n 1: (\t\t1.024ms\n 2: (\t asymm  6\t5.209ms !H\n",
     {{"", "", 1, 0, ""}, {"", "", 5, 0, ""}}},
    {"tracepath",
     "a phone app's: full-width colons, the host glued to them",
     "1\xef\xbc\x9a**********\n    2\xef\xbc\x9a"
     "bogon   254.509ms\n    3\xef\xbc\x9a*********\n",
     {SILENT, {"bogon", "", 254, 0, ""}, SILENT}},
    {"Windows tracert",
     "in the // notes of source code, a timeout garbled by a code page",
     "\t//  1     4 ms     6 ms     4 ms  198.51.100.1 \n"
     "\t//  2     *        *        *     \xe8\xaf\xb7\xe6\xb1\x82\xe8\xb6\x85\xe6\x97\xb6\xef\xbf\xbd?\n",
     {{"198.51.100.1", "198.51.100.1", 4, 0, ""}, SILENT}},
    {"Windows tracert",
     "in the # notes of a script, masked addresses",
     "# 1    <1 ms    <1 ms    <1 ms  xx.xx.x.x.x\n"
     "# 2     3 ms     1 ms     1 ms  r2.example [x.x.x.x..x]\n",
     {{"xx.xx.x.x.x", "", 0, 0, ""}, {"r2.example", "x.x.x.x..x", 3, 0, ""}}},
    {"Linux traceroute",
     "inline code of a chat, stars Markdown escaped",
     "` 1  r1.example (192.0.2.1)  6.549 ms  6.723 ms`\n 2  \\* \\* *\n",
     {{"r1.example", "192.0.2.1", 6, 0, ""}, SILENT}},
    {"Linux traceroute",
     "a home-made one: hops as \"5.\", the address twice, a time in parts",
     "1. 192.0.2.1 192.0.2.1  30.3 ms  33.7 ms\n2       198.51.100.2     0s 2.287974ms\n",
     {{"192.0.2.1", "192.0.2.1", 30, 0, ""}, {"198.51.100.2", "198.51.100.2", 2, 0, ""}}},
    {"mtr screen",
     "a whois tool's trace: the unit written, the AS after the time",
     "  1. r1.example (192.0.2.1)       80%     6.5 ms   [AS64496] EXAMPLE-NET, DE\n"
     "  2. ???                         100%           *   (No reply)\n",
     {{"r1.example", "192.0.2.1", 6, 64496, ""}, SILENT}},
    {"mtr report",
     "IPv6 address cut at a colon",
     "  1.|-- 2001:db8:ffff:b6:4:100:0:  0.0%    10   12.0  14.0  12.0  15.5   1.0\n",
     {{"2001:db8:ffff:b6:4:100:0:", "", 12, 0, ""}}},
    {"RIPE Atlas",
     "numbered from 0",
     "0 192.0.2.1: 0.831 ms (64) 192.0.2.1: 0.568 ms (64)  None \n"
     "1 : False ms (0) : False ms (0)  False\n"
     "2 198.51.100.217: 60.0 ms (56) 198.51.100.218: 59.8 ms (56)  AS64496 Example, Inc.\n",
     {{"192.0.2.1", "192.0.2.1", 0, 0, ""},
      SILENT,
      {"198.51.100.217", "198.51.100.217", 60, 64496, "198.51.100.218"}}},
    {"Linux traceroute",
     "ripe-atlas report with its AS column",
     "  1 198.51.100.17                 AS64496    3.041 ms     1.127 ms\n",
     {{"198.51.100.17", "198.51.100.17", 3, 64496, ""}}},
    {"rest of a hop",
     "NextTrace, times on the next line",
     "1   192.0.2.1       *        [RFC1918]        LAN\n"
     "                                              0.81 ms / 0.71 ms / 0.66 ms\n"
     "2   198.51.100.1    AS64496                   Country City  example.com\n"
     "                                              56.34 ms /  ms / 56.36 ms\n",
     {{"192.0.2.1", "192.0.2.1", 0, 0, ""}, {"198.51.100.1", "198.51.100.1", 56, 64496, ""}}},
    {"rest of a hop",
     "NextTrace 1.3, the name on the next line",
     "1   198.51.100.162  AS64496                   Country City\n"
     "    r1.gw.example.edu   6.40 ms / 7.89 ms / 5.27 ms\n",
     {{"r1.gw.example.edu", "198.51.100.162", 6, 64496, ""}}},
    {"NextTrace",
     "without a terminal, times glued",
     "1   198.51.100.1    AS64496  [EXAMPLE]     Country City  example.cn  "
     "\xe7\x94\xb5\xe4\xbf\xa1"
     "3.47 ms / 3.69 ms / 3.71 ms\n",
     {{"198.51.100.1", "198.51.100.1", 3, 64496, ""}}},
    {"traceproto",
     "times on the line",
     "ttl  1:  ICMP Time Exceeded from r1.example.net (198.51.100.2)  8.101 ms  8.002 ms\n"
     "ttl  2:  no response\n",
     {{"r1.example.net", "198.51.100.2", 8, 0, ""}, SILENT}},
    {"rest of a hop",
     "traceproto, times on the next line",
     "ttl  1:  ICMP Time Exceeded from gw.example.net (192.0.2.1)\n\t0.589 ms\t0.503 ms\n",
     {{"gw.example.net", "192.0.2.1", 0, 0, ""}}},
    {"table of hops",
     "a phone app's CSV",
     "Hop,IP,Hostname,LossPercent,Sent,Received,MinMs,AvgMs,MaxMs,LastMs\n"
     "1,\"192.0.2.1\",\"router\",0,5,5,2,3,6,3\n3,\"\",\"\",100,5,0,,,,\n",
     {{"router", "192.0.2.1", 2, 0, ""}, SILENT, SILENT}},
    {"table of hops",
     "a row per probe",
     "hop,ip,hostname,rtt_ms\n1,198.51.100.7,,12.5\n1,198.51.100.8,,13.1\n",
     {{"198.51.100.7", "198.51.100.7", 12, 0, "198.51.100.8"}}},
    {"table of hops",
     "time columns by the words of their names",
     "hop,host,ip,avgLatency,lossPct\n1,r1.example,192.0.2.1,2.4,0\n"
     "hop_number,ip_address,Start_Time,min_rtt_ms,avg_rtt_ms\n2,198.51.100.2,1672531200,7.5,9.1\n",
     {{"r1.example", "192.0.2.1", 2, 0, ""}, {"198.51.100.2", "198.51.100.2", 7, 0, ""}}},
    {"table of hops",
     "an AS column, an org's name after the number",
     "Hop,IP,ASN,City,Timezone\n1,192.0.2.1,AS64496 Example Net,Berlin,Europe/Berlin\n2,*,,,\n"
     "| # | IP | AS |\n| 3 | 198.51.100.3 | AS64497 |\n| 4 | 198.51.100.4 | * |\n",
     {{"192.0.2.1", "192.0.2.1", 0, 64496, ""},
      SILENT,
      {"198.51.100.3", "198.51.100.3", 0, 64497, ""},
      {"198.51.100.4", "198.51.100.4", 0, 0, ""}}},
    {"table of hops",
     "mtr 0.84's --csv: no header, the time in microseconds",
     "MTR.0.84;1367775366;OK;www.example.com;1;2001:db8::1;AS64496;4049\n"
     "MTR.0.84;1367775366;OK;www.example.com;2;???;AS???;0\n",
     {{"2001:db8::1", "2001:db8::1", 4, 64496, ""}, SILENT}},
    {"table of hops",
     "mtr --csv rows without their header",
     "MTR.0.95,1672531200,OK,www.example.com,1,192.0.2.1,0.00%,10,0,5.42,5.45,5.38,5.61,0.06\n",
     {{"192.0.2.1", "192.0.2.1", 5, 0, ""}}},
    {"table of hops",
     "mtr --csv",
     "Mtr_Version,Start_Time,Status,Host,Hop,Ip,Loss%,Snt, ,Last,Avg,Best,Wrst,StDev,\n"
     "MTR.0.95,1672531200,OK,www.example.com,1,192.0.2.1,0.00%,10,0,5.42,5.45,5.38,5.61,0.06\n"
     "MTR.0.95,1672531200,OK,www.example.com,2,???,100.00,10,0,0.00,0.00,0.00,0.00,0.00\n",
     {{"192.0.2.1", "192.0.2.1", 5, 0, ""}, SILENT}},
    {"table of hops",
     "a web page's table, cells between tabs",
     "Hop\tIP Address\tHostname\tLatency\n1\t192.0.2.1\tgw.example.net\t0.52 ms\n",
     {{"gw.example.net", "192.0.2.1", 0, 0, ""}}},
    {"table of hops",
     "a Markdown table",
     "| Hop | Host | IP | Time |\n|-----|------|----|------|\n| 1 | * | * | * |\n"
     "| 2 | r2.example.net (198.51.100.2) | | 8.4 ms |\n",
     {SILENT, {"r2.example.net", "198.51.100.2", 8, 0, ""}}},
    {"Linux traceroute",
     "pasted into one line",
     "traceroute to www.example.com (203.0.113.80), 30 hops max, 60 byte packets  1  gw "
     "(192.0.2.1)  0.5 ms  0.4 ms  2  * * *  3  r3 (198.51.100.3)  3.0 ms  3.1 ms",
     {{"gw", "192.0.2.1", 0, 0, ""}, SILENT, {"r3", "198.51.100.3", 3, 0, ""}}},
    {"Windows tracert",
     "its newlines turned into blanks",
     "Tracing route to www.example.com [203.0.113.80] over a maximum of 30 hops: 1 <1 ms <1 ms "
     "<1 ms gw [192.0.2.1] 2 * * * Request timed out. 3 2 ms 3 ms 3 ms 198.51.100.3 Trace "
     "complete.",
     {{"gw", "192.0.2.1", 0, 0, ""}, SILENT, {"198.51.100.3", "198.51.100.3", 2, 0, ""}}},
    {"mtr report",
     "pasted into one line",
     "Start: 2026-12-25T01:36:48+0000 HOST: desk Loss% Snt Last Avg Best Wrst StDev 1.|-- gw "
     "0.0% 10 0.4 0.5 0.4 0.6 0.1 2.|-- r2 0.0% 10 8.1 8.3 7.9 9.0 0.3 |  `|-- r2b 3.|-- ??? "
     "100.0 10 0.0 0.0 0.0 0.0 0.0",
     {{"gw", "", 0, 0, ""}, {"r2", "", 8, 0, "r2b"}, SILENT}},
    {"tracepath",
     "-b, a second router",
     " 1:  r1.example.net (198.51.100.2)   31.116ms \n 1:  r2.example.net (198.51.100.3)   "
     "31.902ms \n",
     {{"r1.example.net", "198.51.100.2", 31, 0, "r2.example.net (198.51.100.3)"}}},
};

// The best time as the listing wrote it, per kind: the smallest of the
// line's times (its other responders' included), mtr's Best column, tracert's
// "<1".
TEST(ListingKinds, BestTimeAsWritten)
{
    const struct {
        const char *what, *line, *best;
    } cases[] = {
        {"Linux", " 1  r1 (198.51.100.2)  31.4 ms r2 (198.51.100.3)  30.95 ms  *\n", "30.95"},
        {"BSD -a", " 1  [AS64496] r1 (198.51.100.1)  11.301 ms  11.290 ms\n", "11.290"},
        {"Cisco", "  1 198.51.100.17 12 msec 8 msec *\n", "8"},
        {"tracert", "  1    <1 ms    <1 ms     1 ms  router.example [192.0.2.1]\n", "<1"},
        {"tracert -d", "  1     9 ms     *       8 ms  198.51.100.1\n", "8"},
        {"tracetcp", "1\t3 ms\t1 ms\t2 ms\t192.0.2.1\t[router.example]\n", "1"},
        {"pathping", "  1   10ms     0/ 100 =  0%     0/ 100 =  0%  192.0.2.1\n", "10"},
        {"WinMTR", "|   192.0.2.1 -    0 |  100 |  100 |    7 |    9 |   22 |    8 |\n", "7"},
        {"mtr report", "  1.|-- 198.51.100.2  0.0%  10  31.2  31.4  31.0  32.9  0.5\n", "31.0"},
        {"mtr screen", " 1. r1.example.net   0.0%  12  31.2  31.4  30.5  32.9  0.5\n", "30.5"},
        {"tracepath", " 1:  r1.example.net (198.51.100.2)   31.116ms \n", "31.116"},
        {"probes lost", " 1  * * *\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear_records();
        ListingContext context;
        store_listing_line(c.line, records, context);
        EXPECT_STREQ(records[0].listing.best_time, c.best);
    }
    clear_records();
    ListingContext context;
    for (const char *line : {"{\n", "  \"report\": {\n", "    \"hubs\": [{\n",
                             "      \"count\": \"1\",\n", "      \"host\": \"198.51.100.2\",\n",
                             "      \"Avg\": 31.40,\n", "      \"Best\": 31.01,\n", "    }]\n"})
        store_listing_line(line, records, context);
    EXPECT_STREQ(records[0].listing.best_time, "31.01") << "mtr --json";
}

std::vector<KindRow> kind_rows()
{
    std::vector<KindRow> rows;
    for (int i = 0; i < HOST_LIST_SIZE && records[i].valid; i++) {
        const HostRecord &r = records[i];
        rows.push_back({r.name, r.address, r.ping_ms, r.listing.as_number, r.listing.responders});
    }
    return rows;
}

TEST(ListingKinds, EveryVariantGivesItsRows)
{
    clear_recorded_hooks();
    for (const KindCase &c : kind_cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + c.variant);
        clear_records();
        ListingContext context;
        LineAssembler assembler; // as the trace collects the lines
        TraceLine last = {LINE_SKIPPED, -1};
        for (const char *p = c.lines; *p; p++)
            if (assembler.feed(*p))
                last = store_listing_line(assembler.line(), records, context);
        if (assembler.finish())
            last = store_listing_line(assembler.line(), records, context);
        ASSERT_GE(last.format, 0);
        EXPECT_STREQ(LISTING_KINDS[last.format].name, c.kind);
        EXPECT_EQ(kind_rows(), c.rows);
    }
}

} // namespace
