// Traceroute output as the runner reads it (and every other listing the
// reader knows, as it is pasted or opened): characters collected into lines
// by a LineAssembler, each line stored into a host list by
// store_listing_line, the last one also without its newline.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "model/host_list.h"
#include "trace/listing_formats.h"
#include "trace/trace_line.h"
#include "trace/trace_listing.h"

namespace {

void check_list(const HostRecord *list)
{
    // The hops are records 0, 1, 2... without holes, whichever kind of
    // listing stored them (a table's rows, a hop whose rest came on the
    // next line, a tracepath line that is not its hop).
    bool ended = false;
    for (int i = 0; i < HOST_LIST_SIZE; i++) {
        if (ended && list[i].valid)
            fuzz_failure("HostRecord after the last hop", std::to_string(i));
        ended = ended || !list[i].valid;
        if (list[i].valid && !list[i].answered && strcmp(list[i].name, NO_RESPONSE_TEXT) != 0)
            fuzz_failure("hop without answer", list[i].name);
    }
    for (int i = 0; i < HOST_LIST_SIZE; i++) {
        check_terminated(list[i].name, "HostRecord::name");
        check_terminated(list[i].info, "HostRecord::info");
        check_terminated(list[i].address, "HostRecord::address");
        check_terminated(list[i].listing.responders, "HostRecord::listing.responders");
        check_terminated(list[i].listing.best_time, "HostRecord::listing.best_time");
        if (list[i].valid != 0 && list[i].valid != 1)
            fuzz_failure("HostRecord::valid", std::to_string(list[i].valid));
    }
}

void check_line(const TraceLine &result)
{
    bool hop = result.kind == LINE_SILENT_HOP || result.kind == LINE_ANSWERED_HOP ||
               result.kind == LINE_RESPONDER;
    if (hop ? (result.index < 0 || result.index >= HOST_LIST_SIZE) : result.index != -1)
        fuzz_failure("store_listing_line index", std::to_string(result.index));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks a short buffer now and then, so lines longer
    // than the buffer are cut often; otherwise the runner's own buffer.
    int buffer_size = LINE_BUFFER_SIZE;
    if (size > 0 && data[0] < 16) {
        buffer_size = 2 + data[0];
        data++;
        size--;
    }
    // A listing file opened with File > Open listing... is first asked
    // whether it holds a hop at all.
    listing_has_hop_line(std::string(reinterpret_cast<const char *>(data), size));

    static HostList list;
    memset(list, 0, sizeof list);
    ListingContext context;
    LineAssembler lines(buffer_size);
    for (size_t i = 0; i <= size; i++) {
        // At the end of the stream a last line without its newline counts.
        bool complete = i < size ? lines.feed((char)data[i]) : lines.finish();
        if (lines.line_length() < 0 || lines.line_length() > buffer_size - 2)
            fuzz_failure("line_length", std::to_string(lines.line_length()));
        if (!complete)
            continue;
        // The line ends within the buffer.
        if (strnlen(lines.line(), buffer_size) >= (size_t)buffer_size)
            fuzz_failure("LineAssembler", std::string(lines.line(), buffer_size));
        TraceLine result = store_listing_line(lines.line(), list, context);
        check_line(result);
        check_list(list);
    }
    return 0;
}
