#include "trace/trace_parser.h"

#include <cstring>

#include "locate/resolver.h"
#include "model/host_list.h"
#include "trace/trace_line.h"
#include "trace/trace_runner.h"

namespace {

const LocationSources *hop_tables;

} // namespace

void locate_hops_with(const LocationSources *tables)
{
    hop_tables = tables;
}

void parse_trace_line(const char *line)
{
    // The line is read, and its hop located, in a copy of the list; the
    // hops it gives are then stored together.
    HostList read;
    memcpy(read, host_records(), sizeof read);
    TraceLine parsed = store_trace_line(line, read);
    switch (parsed.kind) {
    case LINE_IGNORED:
    case LINE_SKIPPED:
        return;
    case LINE_RESPONDER: // the hop stored last gained responders
        store_hop(parsed.index, read[parsed.index]);
        return;
    case LINE_UNKNOWN_HOST:
        end_trace();
        report_unknown_host();
        return;
    case LINE_ANSWERED_HOP:
    case LINE_SILENT_HOP:
        break;
    }
    // The 30th hop ends the trace before it is told, so that it is shown
    // once, as the last hop of an ended trace.
    if (parsed.index >= HOST_LIST_SIZE - 1)
        end_trace();
    if (parsed.kind == LINE_ANSWERED_HOP) {
        static const LocationSources none;
        locate_record(hop_tables ? *hop_tables : none, read, parsed.index);
    }
    store_hops(read, parsed.first, parsed.index);
}
