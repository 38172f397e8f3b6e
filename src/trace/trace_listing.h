// A trace's listing: every byte its stream delivered, in order and
// unchanged, kept by the trace (trace.h) so that it can be saved and read
// again; and the listing files. Window-free.
#pragma once

#include <cstddef>
#include <string>

// The most of a listing that a trace reads and keeps: 1 MiB. Thirty hops of
// the longest kind (traceroute lines of LINE_BUFFER_SIZE bytes, each with a
// line of every further responder, or tracepath's two lines a hop) take a
// few tens of kilobytes; more is no listing (`yes | hopglobe --stdio`, a
// device), and the trace ends there.
constexpr size_t LISTING_LIMIT = 1 << 20;

// A listing saved as UTF-16 with its byte-order mark (what Windows
// PowerShell's "tracert ... > route.txt" writes) is read as UTF-8, byte by
// byte as it comes: the order its mark gave, the byte of a half-read unit,
// the high half of a surrogate pair.
struct Utf16Decoder {
    enum Order { UNDECIDED, NONE, LITTLE, BIG } order = UNDECIDED;
    int odd_byte = -1;
    unsigned high = 0;

    // Decides the order from a listing's first bytes (count >= 2); true when
    // they are a UTF-16 mark, which the caller skips.
    bool decide(const char *bytes, size_t count);
    bool decoding() const { return order == LITTLE || order == BIG; }
    // The UTF-8 bytes (0 to 4) that byte completes, into out; a surrogate
    // half without its other half becomes U+FFFD.
    size_t take(unsigned char byte, char *out);
};

// True when at least one complete line of text is a hop line of a listing
// the trace reader knows (traceroute, an mtr report, tracepath), read as the
// runner reads it (UTF-16 included).
bool listing_has_hop_line(const std::string &text);

// Opens the listing file at path for a trace: a regular file only (a FIFO,
// a device or a directory gives -1 with errno EINVAL, without blocking on
// it), its first LISTING_LIMIT bytes read into *start and the file left at
// its beginning. -1 with errno kept on failure.
int open_listing_file_at(const char *path, std::string *start);
// Writes text to path, replacing it whole (write_file_atomically): a failed
// write leaves the old file as it was. False with errno kept on failure.
bool write_listing_file(const char *path, const std::string &text);
