#include "model/host_list.h"

#include "model/i18n.h"

const char *const NO_RESPONSE_TEXT = N_("No response");
const char *const SILENT_HOP_INFO = N_("There were no response from this machine.");

int count_hops(const HostRecord *list)
{
    int n = 0;
    while (n < HOST_LIST_SIZE && list[n].valid == 1)
        n++;
    return n;
}

int selected_in(const HostRecord *list)
{
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        if (list[i].selected)
            return i;
    return -1;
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
