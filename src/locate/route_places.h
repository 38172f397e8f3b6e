// Where the hops of a route are, from all the evidence of the route. Every
// source's answer for a hop is gathered once, when the hop arrives
// (gather_evidence); the places are then chosen for the whole route at once
// (place_route), again after each hop, so that a later hop can move an
// earlier one. Window-free.
//
// The choice, hop by hop:
// - A record of the user's, the site's or an NDG file, and a correction the
//   user saved, place the hop as they stand; nothing moves them.
// - Otherwise the built-in site table, then the places the name's readings
//   give (the most specific reading first), then the IP database's city, its
//   country, the country of the name's top-level domain.
// - A built-in row whose keyword the name's reading gives as a city of
//   another country ("cambridge": Cambridge, GB, against the row's
//   Cambridge, MA) gives way to it when the name itself gives that country
//   (its top-level domain, or a country or state label that chose the
//   place) and the votes below give the row's country no more weight, or
//   when the address's country is that country, the row's place is no hub
//   and the votes give the row's country less: operators of every country
//   stand in hubs ("london" of a router with a Canadian address stays
//   London, GB; of "london.example.ca" it is London, ON, CA). Any row
//   gives way, so, to a reading of a place of the country the name's
//   top-level domain gives when that is not the row's ("tokyo-dc-rm...
//   .ad.jp" is Tokyo, not the row's Washington, DC of "-dc-").
// - The IP database's city of another country than the name's own
//   two-letter labels give (own_label_country: "hk" of
//   "ae-4.r20.newthk01.hk.bb.gin.ntt.net") is not taken; that country is.
//   Under a university's domain (.edu, .ac.xx, .edu.xx) such letters are
//   departments ("gwa.cc.stevens.edu"), no country. Without such a label,
//   a first label of a country's code, a dash and three letters of a city
//   gives that country ("uk-hex.nordu.net").
// - Two sources that agree outweigh one: of a name's readings, one whose
//   place the IP database's city confirms (within AGREE_KM) is taken over
//   one before it that the database does not ("lax01.icn.netarch": Los
//   Angeles, where the database puts it, not Incheon's Seoul).
// - Of the places of one name the one in the country the route's evidence
//   points to: the name's top-level domain and the address's country (two
//   votes each), the country of the operator's other routers on the route
//   (two), that of the address's AS (one), the countries of the hops before
//   and after (one each). A place in
//   none of the countries voted for is not taken when both of the hop's own
//   signals (its top-level domain, its address) vote, or one of them and
//   two of the route's (operator, neighbours), unless it is a hub (a large
//   airport, a city of two million): routes and operators cross borders, so
//   the route's countries alone never rule a place out, and operators of
//   every country stand in hubs.
// - An operator names its routers one way: when two or more of its other
//   routers on the route were placed by readings of one kind from one label
//   place (counted before the registered domain), a reading of that kind
//   and place is tried first.
// - Round-trip times bound every place: two hops answering within t1 and t2
//   ms (tracert's "<1" is 1) stand within 100 km/ms of the user each, so at
//   most 100 km/ms * (t1 + t2) + 500 km apart (the margin of the rule for
//   the first hop, the user's own site). Every place is checked so against
//   the anchor, the first hop placed by a record or its name (without one,
//   the first IP database city that the next hops do not rule out, below),
//   and against the nearest hops on either side placed so within the
//   anchor's bound. A candidate outside a bound is never taken.
// - The anchor is the first hop placed by a record or its name (the user's
//   own site, when its name places it), and of two hops whose places break
//   the bound the later gives way to it: which of them keeps its place
//   depends on the order of the route, never on which answered sooner.
//   Only stronger evidence takes the anchor's place away, and then the next
//   hop so placed is the anchor: of the next three hops so placed with
//   times, two that keep each other's bound (two names, or a name and a
//   record, that agree) while more of the three break the anchor's bound
//   than keep it. One hop alone never outweighs it, a record included (the
//   record keeps its own place all the same), nor do two that break its
//   bound and each other's. A record is never outweighed.
//   Times enter only through the bound: a choice changes only where a
//   distance crosses 100 km/ms * (t1 + t2) + 500 km (or, by the next rule,
//   100 km/ms * t + 500 km from the first located hop).
// - The plausibility check (locate/plausibility.h) measures a hop's place
//   from the first located hop, whatever placed it (often before the
//   anchor: an IP database city at 6 ms before the first name at 89 ms),
//   by the hop's own time alone. An IP database city it calls impossible
//   is not taken, nor then the database's country, nor then the top-level
//   domain's country: the hop follows the other rules (the hops around it,
//   or no place). The route is chosen again without them until it takes
//   none ("dns.adguard.com" at 98 ms is not Limassol after Melbourne at
//   6 ms).
// - Soft rule of times: a hop is "no farther" than its neighbours when its
//   time is at most TIME_JUMP_MS above the larger of theirs (or any of the
//   times is unknown).
// - An IP database city is judged by the next hops as the anchor is: two
//   of the next three hops placed at a city (with times) that keep each
//   other's bound, when more of the three break its bound than keep it,
//   rule it out ("118.118.118.118" in Chengdu, before Singapore's hops
//   within 3 ms).
// - The hops around a hop: on each side the nearest placed by a record or
//   its name within two hops, else the nearest the IP database places at a
//   city (two addresses whose cities agree are evidence of their own, but
//   an operator's addresses often share one city in the database, so a
//   named hop near it comes first).
// - A hop with no place of its own from a record or its name, between two
//   hops placed at one city (within SAME_CITY_KM) and no farther than
//   them, stands at that city (SOURCE_ROUTE), unless the IP database puts it
//   in that city itself.
// - An IP database city off the way between the hops around it (each at
//   most two hops away; one placed by a record or its name, or both at IP
//   database cities within AGREE_KM of each other) by more than AGREE_KM
//   each way, for a hop no farther than them, is not taken: the hop gets the database's country
//   when it is a neighbour's, else no place.
// - A hop near the start with no place (neither a record nor its name
//   gave one; an IP database city, if any, was ruled out, and its country
//   is no better then), before any hop
//   placed at a city, that answered within USER_NEAR_MS and no later than
//   the first hop placed at a city (TIME_JUMP_MS allowed), which answered
//   within USER_NEAR_MS too, stands at that hop's city (SOURCE_ROUTE): both
//   are within 500 km of the user. A city of the IP database counts so
//   only when the next hop placed at a city, near the user too, stands
//   within AGREE_KM of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "locate/location_sources.h"
#include "model/host_list.h"

constexpr double SAME_CITY_KM = 100.0;
constexpr double AGREE_KM = 500.0;
constexpr double TIME_JUMP_MS = 2.0;
// A hop that answers within this many ms stands within 500 km of the user:
// light in fibre covers 500 km in 2.5 ms, and back.
constexpr double USER_NEAR_MS = 5.0;

// The weight set-up gives a large airport, and a city of as many people: a
// hub, where operators of every country stand.
constexpr long HUB_WEIGHT = 2000000;

// What the route's other evidence did to a hop's place
// (HopPlace::decision); each but the first names what it overruled.
enum PlaceDecision : int32_t {
    DECISION_NONE = 0,         // nothing spoke against the place
    DECISION_COUNTRY = 1,      // a place of the same name in a country the evidence does not give
    DECISION_TIME = 2,         // a place the hop's round-trip time rules out
    DECISION_NAME_OVER_IP = 3, // the IP database's city, far from the place the name gives
    DECISION_NEIGHBOURS = 4,   // the IP database's city, which the hops around it contradict
    DECISION_CONFLICT = 5,     // a reading of the name that the route's countries contradict
    DECISION_CONVENTION = 6,   // a reading the operator's other routers on the route do not use
    DECISION_DOMAIN = 7,       // the built-in table's place, of another country than the domain's
    DECISION_LABEL = 8,        // the IP database's city, of another country than a label gives
    DECISION_IP_AGREES =
        9, // a reading far from the IP database's city, which another reading gives
};
constexpr int DECISION_COUNT = 10;

// Untranslated catalogue keys, indexed by PlaceDecision (the first empty):
// one sentence each, "%s" the place overruled.
extern const char *const decision_texts[DECISION_COUNT];

// One place one reading of the name gives.
struct NamePlace {
    double latitude, longitude;
    char country[3]; // ISO code; may be empty
    char token[24];  // the part of the name read ("lhr")
    char place[64];  // "London, GB"
    int reading;     // the reading's rank, 0 = the one tried first
    int specificity; // the reading's
    long weight;     // how large the place is
    bool by_label;   // a country or state label of the name chose it
    // How the operator wrote it: the label's place before the registered
    // domain (1: the last label before it) and the reading's kind, one
    // number ((place << 8) | kind letter).
    int convention;
};

// Every source's answer for one hop.
struct HopEvidence {
    bool gathered = false;  // false: the hop is taken as it stands
    bool fixed = false;     // a record, or a correction, placed it: taken unchanged
    bool corrected = false; // the user set its place (fix_evidence)
    // The record tables' or the built-in site table's answer (position,
    // info, source), when one answered.
    int32_t table_source = 0; // SOURCE_NONE: none
    HostRecord table = {};
    int32_t table_row = -1;       // the built-in site table's row that answered; -1: none
    long table_weight = 0;        // the weight of the row's place in the dictionary; 0: none
    std::vector<NamePlace> names; // by reading rank
    uint64_t domain = 0;          // a hash of the registered domain; 0 = none
    char domain_country[3] = "";  // the top-level domain's country
    char label_country[3] = "";   // the country the name's own labels give (own_label_country)
    bool ip_city = false;
    double ip_latitude = 0, ip_longitude = 0;
    char ip_place[50] = ""; // "Frankfurt am Main, DE"
    char ip_country[3] = "";
    char ip_database[64] = "";
    // The country a later IP database gives (the default data's second is
    // the country its AS is registered in); may be empty.
    char as_country[3] = "";
    int suffix_row = -1; // the country table's row of the last label; -1 = none
    double best_ms = -1; // the hop's best time, exact; -1 = none
};

using RouteEvidence = HopEvidence[HOST_LIST_SIZE];

// Asks every source about record (an answered hop: name, address and times
// filled in) and keeps the answers in evidence; fills the record's AS.
void gather_evidence(const LocationSources &sources, HostRecord *record, HopEvidence *evidence);

// The evidence of a hop that did not answer: none; it takes the place of
// the hop before it.
void silent_evidence(HopEvidence *evidence);

// The evidence of a hop whose place the user set: nothing moves it.
void fix_evidence(const HostRecord &record, HopEvidence *evidence);

// The hop's best time in ms, exact (best_time, else ping_ms); -1 for none.
double hop_best_ms(const HostRecord &record);

// Chooses the places of the hops of list (HOST_LIST_SIZE records) from
// evidence and writes them (position, info, info_source, place). Hops
// without evidence keep theirs; a silent hop takes the position of the hop
// before it. Returns the hops whose place changed, one bit each
// (bit i: record i).
uint32_t place_route(const RouteEvidence &evidence, HostRecord *list);
