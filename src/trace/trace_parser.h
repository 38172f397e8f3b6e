// One complete traceroute output line into the host list, the hop list and
// the globe.
#pragma once

// Stores the hop of line (NUL-terminated, newline included, "*" removed),
// has it located, appends its row to hop_list and scrolls to it; ends the
// trace on an unknown-host line and after the 30th hop. Lines without a hop
// number in 1..30 are skipped.
void parse_trace_line(const char *line);
