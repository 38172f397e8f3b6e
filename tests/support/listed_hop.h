// Hops for the tests: a hop as a listing gives it, a hop at a place, and
// the sentence that says where a hop's place came from.
#pragma once

#include <string>

#include "model/host_list.h"

struct LocationSources;

// A hop as a listing gives it, before it is located: its name, address and
// time, no place, and not marked valid (locating it does that).
HostRecord listed_hop(const char *name, const char *address, int ping_ms = 0);

// A hop placed at latitude, longitude by source, and marked valid, with no
// name, address or time: what the drawing and the route's arithmetic read.
HostRecord placed_hop(double latitude, double longitude, int source);

// The hop listed so, located with tables as a hop of no trace.
HostRecord located_hop(const LocationSources &tables, const char *name, const char *address);

// Where the record's place came from, as Record info says it.
std::string source_sentence(const HostRecord &record);
