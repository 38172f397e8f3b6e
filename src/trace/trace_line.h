// Window-free half of the trace engine: assembling output lines and turning
// one line into a HostRecord. The trace (trace.h) reads the stream, feeds
// its assembler and has each stored hop located and told.
#pragma once

#include "model/host_list.h"

// The line buffer's size: 300 characters, its NUL included.
constexpr int LINE_BUFFER_SIZE = 300;

// What a caller must do after store_listing_line.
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

// Reads one line of a listing (NUL-terminated, newline included or not)
// into list, an array of HOST_LIST_SIZE records, with context holding what
// the listing's earlier lines told, so that record i always holds hop i + 1
// and the hops stay records 0, 1, 2... without holes: hops missing before
// the line's hop (a listing that starts late or skips one) are stored as
// silent hops, records first to index - 1; a line whose hop number is not
// above the last hop stored is ignored (LINE_SKIPPED). The line's own record
// is marked valid. Every text is cut to its field; fields that the line does
// not supply keep their values. Whichever kind of listing the line belongs
// to (listing_formats), the hop's first responder is its name and address;
// its other responders and the AS number printed with it go to
// listing.responders and listing.as_number. A hop shown by its address
// alone ("traceroute -n") has it as both name and address.
TraceLine store_listing_line(const char *line, HostRecord *list, ListingContext &context);

// Stores record index as a hop without answer: "No response", the previous
// record's position, no time, no source, valid.
void store_silent_hop(HostRecord *list, int index);

// Collects a stream's characters into lines, one line at a time, in a
// buffer of LINE_BUFFER_SIZE characters. A line holding a NUL, or two
// control characters no text holds (a picture's, an archive's or a
// program's bytes, given by mistake), is given as an empty line. Every
// other character is kept, "*" too:
// the reader drops the stars of lost probes and keeps those of an address a
// paste masked ("(**.***.***.***)"). A line longer than the buffer keeps its
// first LINE_BUFFER_SIZE - 2 characters; the rest up to its newline is
// dropped, so the newline always fits. A listing whose line ends were lost
// (pasted into one line, its newlines turned into blanks) is broken into
// lines again before each hop (listing_split): the line ends there, given a
// newline, and the next one starts with the hop's number.
class LineAssembler {
public:
    // A shorter buffer, of size characters (2 up to LINE_BUFFER_SIZE), cuts
    // lines sooner, as a test may want.
    explicit LineAssembler(int size = LINE_BUFFER_SIZE);
    // Adds one character. True when c completed a line: line() then holds
    // it NUL-terminated, newline included, until the next feed, which
    // starts the next line.
    bool feed(char c);
    // At the end of the stream: a last line that did not end with a newline
    // is given one, as feed would have, so it is read like the others. True
    // when line() then holds such a line, false when nothing was left.
    bool finish();
    // The line completed last (empty before any).
    const char *line() const { return buffer_; }
    // Characters collected of the line being assembled; right after a
    // complete line 0, or those of the next line when a line was broken
    // before a hop.
    int line_length() const { return complete_ ? next_length_ : length_; }
    // Drops the line being collected.
    void clear();

private:
    // Starts the line after a complete one: the words after its break.
    void start_next_line();
    // Ends the line being collected before its character at.
    void end_line(int at);

    char buffer_[LINE_BUFFER_SIZE] = "";
    int size_;
    int length_ = 0;
    bool complete_ = false;            // buffer_ holds a complete line
    char next_[LINE_BUFFER_SIZE] = ""; // the start of the next line after a break
    int next_length_ = 0;
    int binary_marks_ = 0; // control characters of the line no text holds, a NUL twice
};
