#include "trace/trace_line.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/fixed_text.h"
#include "model/i18n.h"
#include "trace/hop_time.h"
#include "trace/listing_formats.h"
#include "trace/listing_split.h"

namespace {

// Copies a span into a field, cut to fit.
template <size_t N> void copy_span(char (&field)[N], TextSpan span)
{
    std::string text(span.start, span.length);
    copy_text(field, text.c_str());
}

} // namespace

void store_silent_hop(HostRecord *list, int index)
{
    HostRecord &record = list[index];
    copy_text(record.name, NO_RESPONSE_TEXT);
    copy_text(record.address, NO_RESPONSE_TEXT);
    copy_text(record.info, SILENT_HOP_INFO);
    record.place.info_is_own_text = true;
    // The first hop has no predecessor to borrow from and keeps its position.
    if (index > 0) {
        record.latitude = list[index - 1].latitude;
        record.longitude = list[index - 1].longitude;
    }
    record.ping_ms = 0;
    record.listing.best_time[0] = '\0';
    record.info_source = 0;
    record.answered = false;
    record.valid = 1;
}

namespace {

// The hops stored so far: records 0 up to the first that is not valid.
int stored_hops(const HostRecord *list)
{
    int count = 0;
    while (count < HOST_LIST_SIZE && list[count].valid)
        count++;
    return count;
}

bool same_text(const char *field, TextSpan span)
{
    return strlen(field) == span.length && memcmp(field, span.start, span.length) == 0;
}

// Adds a further responder to a stored hop, as "name (address)", or the
// address or name alone when that is all the listing shows. One already
// there (the hop itself included) is not added again, and one that does not
// fit whole is left out. True when it was added.
bool add_responder(HostRecord &record, const HostGroup &host)
{
    if (host.name.empty() && host.address.empty())
        return false;
    if (!host.address.empty() ? same_text(record.address, host.address)
                              : same_text(record.name, host.name))
        return false;
    std::string entry(host.name.start, host.name.length);
    if (entry.empty())
        entry.assign(host.address.start, host.address.length);
    else if (!host.address.empty() && !same_text(entry.c_str(), host.address))
        entry += " (" + std::string(host.address.start, host.address.length) + ")";
    std::string listed = record.listing.responders;
    size_t at = 0;
    while ((at = listed.find(entry, at)) != std::string::npos) {
        size_t end = at + entry.size();
        if ((at == 0 || (at >= 2 && listed.compare(at - 2, 2, ", ") == 0)) &&
            (end == listed.size() || listed.compare(end, 2, ", ") == 0))
            return false;
        at = end;
    }
    if (!listed.empty())
        listed += ", ";
    listed += entry;
    if (listed.size() >= sizeof record.listing.responders)
        return false;
    copy_text(record.listing.responders, listed.c_str());
    return true;
}

bool add_responders(HostRecord &record, const ListingHop &hop)
{
    bool added = add_responder(record, hop.host);
    for (int i = 0; i < hop.responder_count; i++)
        added = add_responder(record, hop.responders[i]) || added;
    return added;
}

// The first time as the hop's time, the best as written.
void store_times(const ListingHop &hop, HostRecord &record)
{
    if (hop.timed)
        record.ping_ms = whole_ms(hop.first_ms);
    if (hop.best.front() == '<') // tracert's "<1": below any time it could show
        copy_span(record.listing.best_time, hop.best);
    else if (!hop.best.empty())
        offer_best_time(record, hop.best.start, hop.best.end());
}

// The first responder's name and address, the first time, the AS tag and
// the other responders; what the line does not show keeps its value.
void store_answered_hop(const ListingHop &hop, HostRecord &record)
{
    if (!hop.host.name.empty())
        copy_span(record.name, hop.host.name);
    else if (!hop.host.address.empty())
        copy_span(record.name, hop.host.address);
    if (!hop.host.address.empty())
        copy_span(record.address, hop.host.address);
    store_times(hop, record);
    if (hop.as_number)
        record.listing.as_number = hop.as_number;
    for (int i = 0; i < hop.responder_count; i++)
        add_responder(record, hop.responders[i]);
}

// A hop's rest on the line after it: the name where the hop showed its
// address alone, the times where it showed none.
void store_hop_rest(const ListingHop &hop, HostRecord &record)
{
    if (!hop.host.name.empty() &&
        (record.name[0] == '\0' || strcmp(record.name, record.address) == 0))
        copy_span(record.name, hop.host.name);
    if (hop.timed && record.listing.best_time[0] == '\0')
        store_times(hop, record);
    if (hop.as_number && !record.listing.as_number)
        record.listing.as_number = hop.as_number;
}

} // namespace

TraceLine store_listing_line(const char *line, HostRecord *list, ListingContext &context)
{
    ListingHop hop;
    int format;
    ListingVerdict verdict = read_listing_line(line, context, &hop, &format);
    TraceLine result = {LINE_SKIPPED, -1};
    result.format = format;
    int stored = stored_hops(list);
    switch (verdict) {
    case LISTING_NOT_MINE:
    case LISTING_UNUSABLE:
        return result;
    case LISTING_FRAME:
        result.kind = LINE_IGNORED;
        return result;
    case LISTING_UNKNOWN_HOST:
        result.kind = LINE_UNKNOWN_HOST;
        return result;
    case LISTING_RESPONDER:
        if (stored == 0 || !add_responders(list[stored - 1], hop))
            return result;
        result.kind = LINE_RESPONDER;
        result.index = stored - 1;
        return result;
    case LISTING_HOP_REST:
        if (!context.rest_expected || stored == 0 || !list[stored - 1].answered)
            return result;
        context.rest_expected = false;
        store_hop_rest(hop, list[stored - 1]);
        result.kind = LINE_ANSWERED_HOP; // located again: its name may be new
        result.index = result.first = stored - 1;
        return result;
    case LISTING_HOP:
        break;
    }
    context.rest_expected = false;
    int index = hop.follows ? stored : hop.number - 1;
    if (index < 0 || index >= HOST_LIST_SIZE)
        return result;
    // tracepath's hop stored without answer from a line of a smaller path
    // MTU: its next line of the number is the hop.
    bool retry = context.retry_hop == hop.number && index == stored - 1 && !hop.follows;
    context.retry_hop = 0;
    if (retry && hop.retried) { // a smaller path MTU again: still asking
        context.retry_hop = hop.number;
        return result;
    }
    if (retry && hop.answered && !list[index].answered) {
        memset(&list[index], 0, sizeof list[index]);
        stored = index;
    }
    if (index < stored) {
        // tracepath's later line of the hop stored last: another responder
        // (a hop stored without answer keeps its first line).
        if (hop.repeats && hop.answered && index == stored - 1 && list[index].answered &&
            add_responder(list[index], hop.host)) {
            result.kind = LINE_RESPONDER;
            result.index = index;
        }
        return result;
    }
    for (int missing = stored; missing < index; missing++)
        store_silent_hop(list, missing);
    if (hop.answered) {
        store_answered_hop(hop, list[index]);
        list[index].answered = true;
        list[index].valid = 1;
        context.rest_expected = hop.rest_follows;
        result.kind = LINE_ANSWERED_HOP;
    } else {
        store_silent_hop(list, index);
        if (hop.retried)
            context.retry_hop = hop.number;
        result.kind = LINE_SILENT_HOP;
    }
    result.index = index;
    result.first = stored;
    return result;
}

LineAssembler::LineAssembler(int size) : size_(std::clamp(size, 2, LINE_BUFFER_SIZE))
{
}

namespace {

// A control character that no listing's text holds, pasted from a terminal
// or a web page as it may be (tabs, line and page ends, the escapes of
// colours, the shifts of line drawing), but that the bytes of a picture, an
// archive or a program hold on nearly every line.
bool is_binary_byte(unsigned char c)
{
    return c <= 0x08 || (c >= 0x10 && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

} // namespace

void LineAssembler::start_next_line()
{
    memcpy(buffer_, next_, next_length_);
    length_ = next_length_;
    next_length_ = 0;
    complete_ = false;
    binary_marks_ = 0;
    for (int i = 0; i < length_; i++)
        binary_marks_ += is_binary_byte((unsigned char)buffer_[i]);
}

// A complete line that is a binary file's (a NUL, or two of the other
// control characters, dropped ones included) is given as an empty line.
void LineAssembler::end_line(int at)
{
    if (binary_marks_ >= 2)
        at = 0;
    buffer_[at] = '\n';
    buffer_[at + 1] = '\0';
    complete_ = true;
}

bool LineAssembler::feed(char c)
{
    if (complete_)
        start_next_line();
    if (c == '\n') {
        end_line(length_);
        return true;
    }
    // A NUL would end the text early: it is kept as another control
    // character, and it alone makes the line a binary file's.
    if (c == '\0') {
        binary_marks_ += 2;
        c = '\x01';
    } else {
        binary_marks_ += is_binary_byte((unsigned char)c);
    }
    if (length_ >= size_ - 2)
        return false;
    buffer_[length_++] = c;
    if (c != ' ' && c != '\t')
        return false;
    size_t at = next_hop_at(buffer_, length_);
    if (at == 0)
        return false;
    next_length_ = length_ - (int)at;
    memcpy(next_, buffer_ + at, next_length_);
    end_line((int)at);
    return true;
}

bool LineAssembler::finish()
{
    if (complete_)
        start_next_line();
    if (length_ == 0)
        return false;
    return feed('\n');
}

void LineAssembler::clear()
{
    length_ = 0;
    binary_marks_ = 0;
    next_length_ = 0;
    complete_ = false;
}
