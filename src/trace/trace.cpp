#include "trace/trace.h"

#include <cstring>
#include <string>

#include "db/mapped_files.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/fixed_text.h"
#include "model/i18n.h"
#include "trace/listing_heading.h"

namespace {

bool in_list(int index)
{
    return index >= 0 && index < HOST_LIST_SIZE;
}

// Hops without an answer in a row up to and including record last.
int silent_run(const HostList &list, int last)
{
    int run = 0;
    while (last - run >= 0 && !list[last - run].answered)
        run++;
    return run;
}

} // namespace

TraceSource trace_of_target(const char *target)
{
    return {target, -1, nullptr};
}

TraceSource trace_of_listing(int fd, const char *name)
{
    return {nullptr, fd, name};
}

Trace::Trace(const CoreHooks &hooks, LocationSources *tables) : hooks_(hooks), tables_(tables)
{
}

void Trace::tell_hops_changed(HopChange change, int index)
{
    if (hooks_.hops_changed)
        hooks_.hops_changed(hooks_.data, *this, change, index);
}

void Trace::tell_running(int running)
{
    if (hooks_.trace_running)
        hooks_.trace_running(hooks_.data, *this, running);
}

// --- The host list ---

const HostRecord &Trace::hop_record(int index) const
{
    static const HostRecord empty = {};
    return in_list(index) ? hops_[index] : empty;
}

void Trace::put_record(int index, const HostRecord &record)
{
    int32_t selected = hops_[index].selected;
    hops_[index] = record;
    hops_[index].selected = selected;
}

void Trace::reset_host_list()
{
    memset(hops_, 0, sizeof hops_);
    for (HopEvidence &e : evidence_)
        e = HopEvidence();
    placed_anew_ = 0;
    site_told_ = false;
    tell_hops_changed(HOPS_CLEARED, -1);
}

void Trace::store_hop(int index, const HostRecord &record)
{
    if (!in_list(index))
        return;
    put_record(index, record);
    tell_hops_changed(HOP_STORED, index);
}

void Trace::store_hops(const HostRecord *list, int first, int last)
{
    if (!in_list(first) || !in_list(last) || first > last)
        return;
    for (int i = first; i <= last; i++)
        put_record(i, list[i]);
    tell_hops_changed(HOP_STORED, last);
}

void Trace::move_hop(int index, double latitude, double longitude, int32_t source)
{
    if (!in_list(index))
        return;
    hops_[index].latitude = latitude;
    hops_[index].longitude = longitude;
    hops_[index].info_source = source;
    hops_[index].place.decision = DECISION_NONE;
    hops_[index].place.overruled[0] = '\0';
    fix_evidence(hops_[index], &evidence_[index]);
    tell_hops_changed(HOP_MOVED, index);
    // The hops around a place the user set may follow it.
    HostList read;
    memcpy(read, hops_, sizeof read);
    uint32_t moved = place_hops(read, HOST_LIST_SIZE);
    tell_placed(moved);
    tell_site_if_poor(moved & 1u);
}

uint32_t Trace::place_hops(HostRecord *list, int first)
{
    uint32_t changed = place_route(evidence_, list);
    uint32_t moved = 0;
    for (int i = 0; i < first && i < HOST_LIST_SIZE; i++)
        if (changed & (1u << i)) {
            put_record(i, list[i]);
            moved |= 1u << i;
        }
    return moved;
}

void Trace::tell_placed(uint32_t moved)
{
    if (moved == 0)
        return;
    placed_anew_ = moved;
    int first = 0;
    while (!(moved & (1u << first)))
        first++;
    tell_hops_changed(HOPS_PLACED, first);
}

void Trace::tell_site_if_poor(bool placed)
{
    const HostRecord &site = hops_[0];
    if (!placed || site_told_ || !site.answered || !poorly_located(site.info_source))
        return;
    // The first hop is the user's own site: a country or nothing is too
    // little to start the route from.
    site_told_ = true;
    tell_site_notice(hooks_, _("You should enter better\ndata for your site!"), site.name,
                     site.address);
}

void Trace::place_hops_again()
{
    int count = hop_count();
    if (count == 0)
        return;
    static const LocationSources none;
    recheck_mapped_files();
    HostList read;
    memcpy(read, hops_, sizeof read);
    for (int i = 0; i < count; i++) {
        if (evidence_[i].corrected) // the user's own place stays
            continue;
        if (!read[i].answered) {
            silent_evidence(&evidence_[i]);
            continue;
        }
        // Asked as its line first was: what the first placing wrote (the
        // position, its source and Info text, the route's decision) would
        // otherwise be taken for a source's answer (a personal record
        // without Info kept the old "I don't know where this is!").
        HostRecord &record = read[i];
        record.latitude = record.longitude = 0;
        record.info_source = SOURCE_NONE;
        record.info[0] = '\0';
        record.place = HopPlace();
        gather_evidence(tables_ ? *tables_ : none, &record, &evidence_[i]);
    }
    place_route(evidence_, read);
    store_hops(read, 0, count - 1);
    tell_site_if_poor(true);
}

void Trace::select_hop(int index)
{
    for (HostRecord &record : hops_)
        record.selected = 0;
    if (!in_list(index))
        index = -1;
    else
        hops_[index].selected = 1;
    tell_hops_changed(HOP_SELECTED, index);
}

// --- Its lines ---

void Trace::report_unknown_host()
{
    std::string text = _("hopglobe: unknown host ");
    text += target_;
    tell_notice(hooks_, text.c_str());
}

void Trace::parse_trace_line(const char *line)
{
    // The line is read, and its hop located, in a copy of the list; the
    // hops it gives are then stored together.
    HostList read;
    memcpy(read, hops_, sizeof read);
    TraceLine parsed = store_listing_line(line, read, context_);
    switch (parsed.kind) {
    case LINE_IGNORED:
    case LINE_SKIPPED:
        // A listing's heading, before its first hop, may name its target;
        // a hop line skipped (tracert's hop 0, the source) is no heading.
        if (of_file_ && listing_target_.empty() && count_hops(read) == 0 &&
            (parsed.kind == LINE_IGNORED || parsed.format < 0))
            listing_target_ = heading_target(line);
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
    // The 30th hop, and on the command's output the last silent hop of
    // max_silent in a row, end the trace before it is told, so that it is
    // shown once, as the last hop of an ended trace.
    bool silent_end = !of_file_ && trace_stream_open() && max_silent_ > 0 &&
                      parsed.kind == LINE_SILENT_HOP &&
                      silent_run(read, parsed.index) >= max_silent_;
    if (parsed.index >= HOST_LIST_SIZE - 1 || silent_end)
        end_trace();
    // Every source is asked about the new hop once; the places of the
    // whole route are then chosen again, which may move hops stored before.
    static const LocationSources none;
    for (int i = parsed.first; i <= parsed.index; i++)
        silent_evidence(&evidence_[i]);
    if (parsed.kind == LINE_ANSWERED_HOP) {
        // A database changed since the hop before is seen at this hop's
        // first lookup, however soon the hop follows.
        recheck_mapped_files();
        gather_evidence(tables_ ? *tables_ : none, &read[parsed.index], &evidence_[parsed.index]);
    }
    uint32_t moved = place_hops(read, parsed.first);
    store_hops(read, parsed.first, parsed.index);
    tell_placed(moved);
    tell_site_if_poor(parsed.first == 0 || (moved & 1u));
}

// --- Beginning one ---

void begin_trace(Trace &trace, const TraceSource &source)
{
    if (trace.trace_stream_open()) // never two streams or watches
        trace.end_trace();
    const char *name = source.target ? source.target : source.name;
    if (name && name != trace.target_)
        copy_text(trace.target_, name);
    trace.lines_.clear();
    trace.utf16_ = Utf16Decoder();
    trace.context_ = ListingContext();
    trace.listing_.clear();
    trace.listing_target_.clear();
    trace.listing_name_ = source.target == nullptr && source.name ? source.name : "";
    trace.reset_host_list(); // tells that the hops went
    // The mapped databases are looked at again now: one updated while the
    // program ran is opened again for the new trace.
    recheck_mapped_files();
    if (trace.tables_ != nullptr)
        reopen_changed_sources(*trace.tables_);
    trace.open_source(source);
}
