// The real program reads a traceroute listing, an mtr report, a tracepath
// listing and the kinds pasted from other systems on standard input alike:
// the second hop, known only by its ".it" suffix in lower case as DNS names
// usually are, shows a yellow marker at Italy's position. Runs the built
// program under DISPLAY.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program_screen.h"
#include "support/temp_dir.h"

namespace {

// The first hop is found in the built-in site table (a green marker, and no
// warning box about the user's own site).
const char TRACEROUTE_LISTING[] =
    "traceroute to www.example.it (203.0.113.80), 30 hops max, 60 byte packets\n"
    " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
    " 2  rtr1.roma.example.it (203.0.113.80)  41.512 ms  41.463 ms\n";
const char MTR_REPORT[] =
    "Start: 2026-12-23T06:26:21+0000\n"
    "HOST: desk                        Loss%   Snt   Last   Avg  Best  Wrst StDev\n"
    "  1.|-- Stockholm-bras1.isp.examp  0.0%    10    4.9   4.9   4.8   5.1   0.1\n"
    "  2.|-- rtr1.roma.example.it       0.0%    10   41.5  41.5  41.4  41.7   0.1\n";
const char TRACEPATH_LISTING[] =
    " 1?: [LOCALHOST]                      pmtu 1500\n"
    " 1:  Stockholm-bras1.isp.example.se (198.51.100.9)   4.871ms\n"
    " 1:  Stockholm-bras1.isp.example.se (198.51.100.9)   4.902ms\n"
    " 2:  rtr1.roma.example.it (203.0.113.80)             41.512ms reached\n"
    "     Resume: pmtu 1500 hops 2 back 2 \n";
// The kinds people paste from other systems, the same route.
const char TRACERT_LISTING[] =
    "C:\\>tracert www.example.it\r\n\r\n"
    "Tracing route to rtr1.roma.example.it [203.0.113.80]\r\n"
    "over a maximum of 30 hops:\r\n\r\n"
    "  1     4 ms     4 ms     5 ms  Stockholm-bras1.isp.example.se [198.51.100.9]\r\n"
    "  2    41 ms    41 ms    42 ms  rtr1.roma.example.it [203.0.113.80]\r\n\r\n"
    "Trace complete.\r\n";
const char MACOS_A_LISTING[] =
    "traceroute to www.example.it (203.0.113.80), 64 hops max, 52 byte packets\n"
    " 1  [AS64496] Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
    " 2  [AS64511] rtr1.roma.example.it (203.0.113.80)  41.512 ms\n";
const char CISCO_IOS_LISTING[] =
    "Router#traceroute 203.0.113.80\n"
    "Type escape sequence to abort.\n"
    "Tracing the route to 203.0.113.80\n"
    "  1 Stockholm-bras1.isp.example.se (198.51.100.9) [AS 64496] 4 msec 4 msec 4 msec\n"
    "  2 rtr1.roma.example.it (203.0.113.80) [AS 64511] 40 msec 44 msec 40 msec\n"
    "Router#";
const char MTR_SCREEN[] =
    "                             My traceroute  [v0.95]\n"
    "desk (192.0.2.10) -> www.example.it (203.0.113.80)       2026-12-25T01:40:11+0000\n"
    "Keys:  Help   Display mode   Restart statistics   Order of fields   quit\n"
    "                                       Packets               Pings\n"
    " Host                                Loss%   Snt   Last   Avg  Best  Wrst StDev\n"
    " 1. Stockholm-bras1.isp.example.se    0.0%    10    4.9   4.9   4.8   5.1   0.1\n"
    " 2. rtr1.roma.example.it              0.0%    10   41.5  41.5  41.4  41.7   0.1\n";

const double ITALY_LATITUDE = 41.9028, ITALY_LONGITUDE = 12.4964;

class StdioListings : public ProgramOnScreen, public testing::WithParamInterface<const char *> {};

TEST_P(StdioListings, ItalianHopIsYellowAtItaly)
{
    std::string main = start(GetParam());
    ASSERT_FALSE(main.empty());

    int lead = score_on_screen(home, main, ITALY_LATITUDE, ITALY_LONGITUDE, yellow_lead,
                               [](int lead) { return lead > 100; });
    EXPECT_GT(lead, 100) << "no yellow marker at Italy's position";
    EXPECT_TRUE(program->running());
}

INSTANTIATE_TEST_SUITE_P(TracerouteMtrAndTracepath, StdioListings,
                         testing::Values(TRACEROUTE_LISTING, MTR_REPORT, TRACEPATH_LISTING));
INSTANTIATE_TEST_SUITE_P(PastedKinds, StdioListings,
                         testing::Values(TRACERT_LISTING, MACOS_A_LISTING, CISCO_IOS_LISTING,
                                         MTR_SCREEN));

} // namespace
