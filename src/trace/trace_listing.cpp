#include "trace/trace_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include "db/db_paths.h"

#include "model/file_replace.h"
#include "model/host_list.h"
#include "trace/listing_formats.h"
#include "trace/trace_line.h"

bool Utf16Decoder::decide(const char *bytes, size_t count)
{
    const unsigned char *mark = reinterpret_cast<const unsigned char *>(bytes);
    order = count < 2                            ? NONE
            : mark[0] == 0xFF && mark[1] == 0xFE ? LITTLE
            : mark[0] == 0xFE && mark[1] == 0xFF ? BIG
                                                 : NONE;
    return decoding();
}

size_t Utf16Decoder::take(unsigned char byte, char *out)
{
    if (odd_byte < 0) {
        odd_byte = byte;
        return 0;
    }
    unsigned unit =
        order == LITTLE ? (unsigned)byte << 8 | (unsigned)odd_byte : (unsigned)odd_byte << 8 | byte;
    odd_byte = -1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high = unit;
        return 0;
    }
    gunichar code = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        code = high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
    high = 0;
    return (size_t)g_unichar_to_utf8(code, out);
}

bool listing_has_hop_line(const std::string &text)
{
    HostList scratch = {};
    ListingContext context; // apart from any trace's
    LineAssembler lines;
    Utf16Decoder utf16;
    size_t first = utf16.decide(text.data(), text.size()) ? 2 : 0;
    for (size_t i = first; i <= text.size(); i++) {
        char utf8[6] = {i < text.size() ? text[i] : '\0'};
        size_t n = i == text.size() ? 0 : utf16.decoding() ? utf16.take(text[i], utf8) : 1;
        for (size_t k = 0; k < n; k++) {
            if (!lines.feed(utf8[k]))
                continue;
            TraceLineKind kind = store_listing_line(lines.line(), scratch, context).kind;
            if (kind == LINE_SILENT_HOP || kind == LINE_ANSWERED_HOP)
                return true;
        }
    }
    // The last line counts without its newline too, as the trace reads it.
    if (lines.finish()) {
        TraceLineKind kind = store_listing_line(lines.line(), scratch, context).kind;
        return kind == LINE_SILENT_HOP || kind == LINE_ANSWERED_HOP;
    }
    return false;
}

int open_listing_file_at(const char *path, std::string *start)
{
    int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0)
        return -1;
    start->clear();
    try {
        start->resize(LISTING_LIMIT);
    } catch (const std::bad_alloc &) {
        close(fd);
        errno = ENOMEM;
        return -1;
    }
    size_t have = 0;
    while (have < LISTING_LIMIT) {
        ssize_t got = pread(fd, &(*start)[have], LISTING_LIMIT - have, (off_t)have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        if (got == 0)
            break;
        have += (size_t)got;
    }
    start->resize(have);
    return fd;
}

bool write_listing_file(const char *path, const std::string &text)
{
    return write_file_atomically(path, text);
}
