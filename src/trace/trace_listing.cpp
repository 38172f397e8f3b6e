#include "trace/trace_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "db/db_paths.h"

#include "model/file_replace.h"
#include "model/host_list.h"
#include "trace/listing_formats.h"
#include "trace/trace_line.h"

bool listing_has_hop_line(const std::string &text)
{
    HostList scratch = {};
    ListingContext context; // apart from any trace's
    LineAssembler lines;
    for (size_t i = 0; i <= text.size(); i++) {
        // The last line counts without its newline too, as the trace reads it.
        bool complete = i < text.size() ? lines.feed(text[i]) : lines.finish();
        if (!complete)
            continue;
        TraceLineKind kind = store_listing_line(lines.line(), scratch, context).kind;
        if (kind == LINE_SILENT_HOP || kind == LINE_ANSWERED_HOP)
            return true;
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
