// Hops for the tests of the location sources: a hop as a listing gives it,
// and the sentence that says where its place came from.
#pragma once

#include <string>

#include "model/host_list.h"

struct LocationSources;

// A hop as a listing gives it, before it is located: its name, address and
// time, no place, and not marked valid (locating it does that).
HostRecord listed_hop(const char *name, const char *address, int ping_ms = 0);

// The hop listed so, located with tables as a hop of no trace.
HostRecord located_hop(const LocationSources &tables, const char *name, const char *address);

// Where the record's place came from, as Record info says it.
std::string source_sentence(const HostRecord &record);
