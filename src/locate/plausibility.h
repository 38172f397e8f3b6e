// Positions a hop's round-trip time rules out. Light in fibre covers about
// 200 000 km/s, so a reply after t ms can have come from at most 100 km per
// ms away; the first located hop's own place gets a fixed margin. Window-free.
#pragma once

#include "locate/geo_math.h" // great_circle_km

#include <string>

#include "model/host_list.h"

constexpr double FIBRE_KM_PER_RTT_MS = 100.0;
constexpr double FIRST_HOP_MARGIN_KM = 500.0;

struct Plausibility {
    bool impossible;    // the hop lies farther than its time allows
    int from_index;     // the first located hop, measured from; -1 when none
    double distance_km; // great-circle distance from that hop
    double reach_km;    // how far light gets in the hop's time, margin included
    int ping_ms;
};

// The rule itself: whether a hop that answered within ping_ms (whole ms, as
// the record keeps them) could stand distance_km from the first located hop.
// True without a time (ping_ms 0). A hop exactly at the limit is possible.
bool within_reach(double distance_km, int ping_ms);

// Checks record index of list (HOST_LIST_SIZE records). Never impossible
// for a hop without a time (ping_ms 0), without a position of its own (a
// silent or unlocated hop), for the first located hop and the hops before
// it. A hop exactly at the limit is possible.
Plausibility check_plausibility(const HostRecord *list, int index);

// Whether hop index of list could stand at latitude, longitude: the rule of
// check_plausibility, measured from the first located hop before it. True
// when nothing rules it out (no such hop, no time).
bool position_possible(const HostRecord *list, int index, double latitude, double longitude);

// The Record info dialog's line for an impossible hop (translated); empty
// for any other.
std::string plausibility_text(const Plausibility &check);
