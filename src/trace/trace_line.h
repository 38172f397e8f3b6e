// Window-free half of the trace engine: assembling output lines and turning
// one line into a HostRecord. The toolkit half (trace_parser, trace_runner)
// does the resolving, the hop list rows and the redraws.
#pragma once

#include "trace/host_list.h"

// What a caller must do after store_trace_line.
enum TraceLineKind {
    LINE_IGNORED,      // header line: nothing stored
    LINE_UNKNOWN_HOST, // the trace must end with the unknown-host message
    LINE_SILENT_HOP,   // a hop without answer was stored completely
    LINE_ANSWERED_HOP, // name, address and time stored; the hop needs locating
    LINE_SKIPPED,      // no readable hop number in 1..HOST_LIST_SIZE: nothing stored
};

struct TraceLine {
    TraceLineKind kind;
    int index; // record written for the two hop kinds, -1 otherwise
};

// Reads one traceroute output line (NUL-terminated, newline included, every
// "*" already removed) into list, an array of HOST_LIST_SIZE records. Writes
// only record index (and reads index - 1 for a silent hop's position); every
// text is cut to its field. Fields that the line does not supply keep their
// values.
TraceLine store_trace_line(const char *line, HostRecord *list);

// Stores record index as a hop without answer: "No response", the previous
// record's position, no time, no source, valid.
void store_silent_hop(HostRecord *list, int index);

// Adds one character of trace output to the line being collected in buffer
// (size bytes, *length characters so far). A "*" is dropped. A line longer
// than the buffer keeps its first size - 2 characters; the rest up to its
// newline is dropped, so the newline always fits. Returns 1 when c completed
// a line: buffer then holds it NUL-terminated, newline included, and the
// caller sets *length to 0 before collecting the next one. Returns 0
// otherwise.
int add_line_char(char c, char *buffer, int size, int *length);

// Shows "hopglobe: unknown host " (translated) followed by trace_target.
void report_unknown_host();
