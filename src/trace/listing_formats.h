// The two other route listings people paste next to traceroute's: the report
// of mtr (--report and --report-wide) and the listing of tracepath. Their
// lines become the same hop records as traceroute's. Window-free.
#pragma once

#include "model/host_list.h"
#include "trace/trace_line.h"

// Reads line (NUL-terminated, newline included) when it belongs to an mtr
// report or a tracepath listing, into list (HOST_LIST_SIZE records), and
// puts what the caller must do into *result. Returns false, touching
// nothing, for any other line: a traceroute line is left to its own reader.
//
// mtr: "  3.|-- host (address)  Loss%  Snt  Last  Avg ..." gives hop 3 with
// the average time; "???" is a hop without answer; the report's "Start:" and
// "HOST:" lines and the continuation lines of further routers are ignored.
// tracepath: " 3:  host (address)  12.345ms ..." gives hop 3; "no reply" is a
// hop without answer; a hop already stored keeps its first line.
bool store_listing_line(const char *line, HostRecord *list, TraceLine *result);
