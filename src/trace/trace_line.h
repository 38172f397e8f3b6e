// Window-free half of the trace engine: assembling output lines and turning
// one line into a HostRecord. The runner (trace_runner) reads the stream and
// the parser (trace_parser) has each stored hop located and told.
#pragma once

#include "model/host_list.h"

// What a caller must do after store_trace_line.
enum TraceLineKind {
    LINE_IGNORED,      // header line: nothing stored
    LINE_UNKNOWN_HOST, // the trace must end with the unknown-host message
    LINE_SILENT_HOP,   // a hop without answer was stored completely
    LINE_ANSWERED_HOP, // name, address and time stored; the hop needs locating
    LINE_SKIPPED,      // no readable hop number in 1..HOST_LIST_SIZE, or a hop number
                       // not above the last one stored: nothing stored
    LINE_RESPONDER,    // further responders were added to record index, the hop
                       // stored last; nothing else changed
};

struct TraceLine {
    TraceLineKind kind;
    int index;       // record written for the two hop kinds, -1 otherwise
    int first = -1;  // for the hop kinds, the first record written: below index
                     // when hops missing before this one were filled in as
                     // silent hops, index otherwise
    int format = -1; // the recogniser that took the line (LISTING_KINDS), -1: none
};

struct ListingContext;

// Reads one line of the current trace's listing (NUL-terminated, newline
// included or not) into list, an array of
// HOST_LIST_SIZE records, so that record i always holds hop i + 1 and the
// hops stay records 0, 1, 2... without holes: hops missing before the
// line's hop (a listing that starts late or skips one) are stored as silent
// hops, records first to index - 1; a line whose hop number is not above
// the last hop stored is ignored (LINE_SKIPPED). The line's own record is
// marked valid. Every text is cut to its field; fields that the line does
// not supply keep their values. Whichever kind of listing the line belongs
// to (listing_formats), the hop's first responder is its name and address;
// its other responders and the AS number printed with it go to
// listing.responders and listing.as_number. A hop shown by its address
// alone ("traceroute -n") has it as both name and address.
TraceLine store_trace_line(const char *line, HostRecord *list);

// The same for a listing read apart from the current trace, with context
// holding what its earlier lines told.
TraceLine store_listing_line(const char *line, HostRecord *list, ListingContext &context);

// Forgets what the earlier lines of the current trace's listing told: a new
// trace reads a new listing.
void begin_listing();

// Stores record index as a hop without answer: "No response", the previous
// record's position, no time, no source, valid.
void store_silent_hop(HostRecord *list, int index);

// Adds one character of trace output to the line being collected in buffer
// (size bytes, *length characters so far). Every character is kept, "*"
// too: the reader drops the stars of lost probes and keeps those of an
// address a paste masked ("(**.***.***.***)"). A line longer
// than the buffer keeps its first size - 2 characters; the rest up to its
// newline is dropped, so the newline always fits. Returns 1 when c completed
// a line: buffer then holds it NUL-terminated, newline included, and the
// caller sets *length to 0 before collecting the next one. Returns 0
// otherwise.
int add_line_char(char c, char *buffer, int size, int *length);

// At the end of the stream: a last line that did not end with a newline
// (*length characters in buffer) is given one, as add_line_char would have,
// so it is read like the others. Returns 1 when buffer then holds such a
// line, 0 when nothing was left.
int end_last_line(char *buffer, int size, int *length);

// Tells the notice "hopglobe: unknown host " (translated) followed by trace_target.
void report_unknown_host();
