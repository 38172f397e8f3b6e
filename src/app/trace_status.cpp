#include "app/trace_status.h"

#include <glib.h>

#include "locate/route_summary.h"
#include "model/i18n.h"
#include "trace/trace.h"

namespace {

std::string formatted(gchar *text)
{
    std::string result = text;
    g_free(text);
    return result;
}

} // namespace

std::string trace_status_text(const Trace &trace)
{
    int hops = trace.hop_count();
    const char *target = trace.trace_target();
    if (trace.reads_listing()) {
        const std::string &file = trace.listing_name();
        const char *name = file.empty() ? _("standard input") : file.c_str();
        // A listing still coming (a pipe, a paste typed into a terminal)
        // is not read yet.
        if (trace.trace_running())
            return formatted(g_strdup_printf(
                ngettext("Reading %s: %d hop so far", "Reading %s: %d hops so far", hops), name,
                hops));
        return formatted(
            g_strdup_printf(ngettext("Read %s: %d hop", "Read %s: %d hops", hops), name, hops));
    }
    if (trace.trace_running())
        return formatted(g_strdup_printf(
            ngettext("Tracing %s: %d hop so far", "Tracing %s: %d hops so far", hops), target,
            hops));
    if (hops == 0)
        return "";
    if (trace.stopped())
        return formatted(
            g_strdup_printf(ngettext("Stopped after %d hop", "Stopped after %d hops", hops), hops));
    // The route's length as Record info gives it, along every hop.
    RouteSummary route = summarise_route(trace.host_records(), hops - 1);
    return formatted(
        g_strdup_printf(ngettext("Finished: %d hop, %.0f km (f shows the whole route)",
                                 "Finished: %d hops, %.0f km (f shows the whole route)", hops),
                        hops, route.length_km));
}
