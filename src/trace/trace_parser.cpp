#include "trace/trace_parser.h"

#include "locate/resolver.h"
#include "model/core_hooks.h"
#include "model/host_list.h"
#include "trace/trace_line.h"
#include "trace/trace_runner.h"

void parse_trace_line(const char *line)
{
    TraceLine parsed = store_trace_line(line, host_list);
    switch (parsed.kind) {
    case LINE_IGNORED:
    case LINE_SKIPPED:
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
    if (parsed.kind == LINE_ANSWERED_HOP)
        locate_host(parsed.index); // tells that the hop is stored
    else
        tell_hops_changed(HOP_STORED, parsed.index);
}
