// A table of listing lines and what store_trace_line makes of each, and the
// one loop that checks them: the traceroute lines' table and the other
// listing kinds' tables use it alike.
#pragma once

#include <cstddef>

#include "model/host_list.h"
#include "trace/trace_line.h"

// The name and address texts of a hop that did not answer.
extern const char *const NO_RESPONSE;

struct LineCase {
    const char *what;
    const char *line;
    TraceLineKind kind;
    int index;        // the hop it stores, -1 for none
    const char *name; // the record's texts, for a line that stores a hop
    const char *address;
    int ping_ms;
};

// Reads each line into an empty list of records, as the first line of a
// listing (a context of its own: no case depends on another), and checks the kind and
// index, the stored hop's texts and time, that the hops before it are filled
// in as silent hops and nothing after it is touched, and that a line of no
// hop stores nothing.
void check_line_cases(const LineCase *cases, size_t count, HostList &records);

template <size_t N> void check_line_cases(const LineCase (&cases)[N], HostList &records)
{
    check_line_cases(cases, N, records);
}
