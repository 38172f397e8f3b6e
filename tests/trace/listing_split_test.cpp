// Where a listing whose line ends were lost begins its next hop: asked at
// each blank with the line collected so far.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "trace/listing_split.h"

namespace {

// The words of text, each asked about at the blank after it: where the
// line breaks first, as a text ("" when it does not).
std::string first_break(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != ' ')
            continue;
        size_t at = next_hop_at(text.c_str(), i + 1);
        if (at)
            return text.substr(at);
    }
    return "";
}

TEST(ListingSplit, NextHopBeginsAtItsNumber)
{
    const struct {
        const char *what, *line, *rest;
    } cases[] = {
        {"traceroute", "1 gw (192.0.2.1) 0.5 ms 0.4 ms 2 r2 (198.51.100.2) 5.1 ms ",
         "2 r2 (198.51.100.2) 5.1 ms "},
        {"after lost probes", "1 * * * 2 r2 (198.51.100.2) 5.1 ms ", "2 r2 (198.51.100.2) 5.1 ms "},
        {"after a mark", "4 r4 (198.51.100.4) 9.1 ms !H 5 r5 ", "5 r5 "},
        {"tracert after a name", "1 <1 ms <1 ms gw [192.0.2.1] 2 9 ms ", "2 9 ms "},
        {"tracert -d after an address", "2 9 ms 8 ms 198.51.100.1 3 * * ", "3 * * "},
        {"tracert after a timeout", "3 * * * Request timed out. 4 12 ms ", "4 12 ms "},
        {"tracert after a Chinese timeout",
         "4 * * * \xe8\xaf\xb7\xe6\xb1\x82\xe8\xb6\x85\xe6\x97\xb6\xe3\x80\x82 5 25 ms ",
         "5 25 ms "},
        {"hop 1 after traceroute's heading",
         "traceroute to x (203.0.113.80), 60 byte packets 1 gw ", "1 gw "},
        {"hop 1 after tracert's heading", "over a maximum of 30 hops: 1 <1 ms ", "1 <1 ms "},
        {"hop 1 after tracert's heading for an address",
         "Tracing route to 192.0.2.9 over a maximum of 30 hops 1 <1 ms ", "1 <1 ms "},
        {"hop 1 after a Japanese heading without its colon",
         "192.0.2.9 \xe3\x81\xb8\xe3\x81\xae\xe3\x83\xab\xe3\x83\xbc\xe3\x83\x88 30 "
         "\xe3\x81\xa7\xe3\x81\x99 1 3 ms ",
         "1 3 ms "},
        {"mtr", "1.|-- gw 0.0% 10 0.4 0.5 0.4 0.6 0.1 2.|-- r2 ", "2.|-- r2 "},
        {"mtr's heading", "Start: 2026-12-25T01:36:48+0000 HOST: desk ", "HOST: desk "},
        {"hop 1 after mtr's heading", "HOST: desk Loss% Snt Last Avg Best Wrst StDev 1.|-- gw ",
         "1.|-- gw "},
        {"mtr's further responder", "3.|-- r3 0.0% 10 31.2 31.4 31.0 32.9 0.5 | `|-- r3b ",
         "| `|-- r3b "},
        {"the hop after mtr's further responder", "| `|-- 198.51.100.3 4.|-- www ", "4.|-- www "},
        // What is no next hop.
        {"tracert's times equal to the next hop", "1 2 ms 2 ms 2 ms gw [192.0.2.1] ", ""},
        {"a time after a lost probe", "4 * 5 ms 6 ms gw [192.0.2.1] ", ""},
        {"Cisco's time after an address", "3 198.51.100.17 4 msec 198.51.100.18 4 msec ", ""},
        {"mtr's count of probes", "1.|-- gw 0.0% 2 0.4 0.5 0.4 0.6 0.1 ", ""},
        {"a number out of turn", "1 gw (192.0.2.1) 0.5 ms 3 r3 ", ""},
        {"a number in prose", "the route to 1 host changed ", ""},
        {"the line's own number", "7 ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_break(c.line), c.rest);
    }
}

} // namespace
