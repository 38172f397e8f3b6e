// The target a listing names in its heading, the host that was traced:
// what reports and exports call the route's target when the listing is read
// instead of traced. Window-free.
#pragma once

#include <string>

// The target line names, when it is a heading line that names one, cleaned
// as hop names are (a link a paste made of it loses its markup); empty
// otherwise. Read are
//   traceroute's and its kin's   "traceroute to www.example.com (203.0.113.80), ..."
//                                (traceroute6, busybox, BSD, NextTrace, traceproto's
//                                "traceproto: trace to ...")
//   tracert's in any language    "Tracing route to www.example.com [203.0.113.80]",
//                                "www.example.jp [203.0.113.6] へのルートを...", and
//                                with -d "Tracing route to 203.0.113.80 over a
//                                maximum of 30 hops"
//   tracetcp's                   "Tracing route to 203.0.113.80 [www.example.com] ..."
//   mtr's screen                 "desk (192.0.2.10) -> www.example.com (203.0.113.80)"
//   mtr --json's                 "dst": "www.example.com"
// mtr's report names no target: its "HOST:" is the machine it ran on.
// tracepath's listing names none either. Only lines that hold no hop are
// meant to be asked: a hop line of tracert looks like a heading.
std::string heading_target(const char *line);
