#include "model/host_list.h"

#include <cstring>

#include "model/core_hooks.h"

HostList host_list;

void reset_host_list()
{
    memset(host_list, 0, sizeof host_list);
}

int hop_count()
{
    int n = 0;
    while (n < HOST_LIST_SIZE && host_list[n].valid == 1)
        n++;
    return n;
}

void select_hop(int index)
{
    for (HostRecord &record : host_list)
        record.selected = 0;
    if (index >= 0 && index < HOST_LIST_SIZE)
        host_list[index].selected = 1;
}

void choose_hop(int index)
{
    select_hop(index);
    tell_hops_changed(HOP_SELECTED, index);
}

int selected_hop()
{
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        if (host_list[i].selected)
            return i;
    return -1;
}
