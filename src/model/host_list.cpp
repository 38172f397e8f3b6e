#include "model/host_list.h"

#include <cstring>

#include "model/core_hooks.h"
#include "model/i18n.h"

const char *const NO_RESPONSE_TEXT = N_("No response");
const char *const SILENT_HOP_INFO = N_("There were no response from this machine.");

namespace {

HostList host_list;

bool in_list(int index)
{
    return index >= 0 && index < HOST_LIST_SIZE;
}

void put_record(int index, const HostRecord &record)
{
    int32_t selected = host_list[index].selected;
    host_list[index] = record;
    host_list[index].selected = selected;
}

} // namespace

const HostList &host_records()
{
    return host_list;
}

const HostRecord &hop_record(int index)
{
    static const HostRecord empty = {};
    return in_list(index) ? host_list[index] : empty;
}

int hop_count()
{
    int n = 0;
    while (n < HOST_LIST_SIZE && host_list[n].valid == 1)
        n++;
    return n;
}

int selected_hop()
{
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        if (host_list[i].selected)
            return i;
    return -1;
}

void reset_host_list()
{
    memset(host_list, 0, sizeof host_list);
    tell_hops_changed(HOPS_CLEARED, -1);
}

void store_hop(int index, const HostRecord &record)
{
    if (!in_list(index))
        return;
    put_record(index, record);
    tell_hops_changed(HOP_STORED, index);
}

void store_hops(const HostRecord *list, int first, int last)
{
    if (!in_list(first) || !in_list(last) || first > last)
        return;
    for (int i = first; i <= last; i++)
        put_record(i, list[i]);
    tell_hops_changed(HOP_STORED, last);
}

void move_hop(int index, double latitude, double longitude, int32_t source)
{
    if (!in_list(index))
        return;
    host_list[index].latitude = latitude;
    host_list[index].longitude = longitude;
    host_list[index].info_source = source;
    tell_hops_changed(HOP_MOVED, index);
}

void select_hop(int index)
{
    for (HostRecord &record : host_list)
        record.selected = 0;
    if (!in_list(index))
        index = -1;
    else
        host_list[index].selected = 1;
    tell_hops_changed(HOP_SELECTED, index);
}

const char *shown_name(const HostRecord &record)
{
    return record.valid && !record.answered ? _(NO_RESPONSE_TEXT) : record.name;
}

const char *shown_address(const HostRecord &record)
{
    return record.valid && !record.answered ? _(NO_RESPONSE_TEXT) : record.address;
}

const char *shown_info(const HostRecord &record)
{
    return record.place.info_is_own_text && record.info[0] != '\0' ? _(record.info) : record.info;
}
