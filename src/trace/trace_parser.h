// One complete traceroute output line into the host list.
#pragma once

struct LocationSources;

// The tables the parser locates hops with: start-up gives the program's
// own, a test its own. Without any (null), only the built-in country table
// and the IP geolocation databases place a hop.
void locate_hops_with(const LocationSources *tables);

// Stores the hop of line (NUL-terminated, a line of any listing the reader
// knows), has it located and tells that it is stored (once: the window then
// shows its row and the globe); a line of further responders stores the hop
// it belongs to again. Ends the trace on an unknown-host line and at the
// 30th hop. Lines without a hop in 1..30 are skipped.
void parse_trace_line(const char *line);
