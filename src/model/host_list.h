// The records of a trace's hops. Each trace holds its own list
// (trace/trace.h), changed only by its named operations, which tell the
// hooks themselves; this file knows the record, how a list is walked and how
// its texts are shown.
#pragma once

#include <cstdint>

#include <netinet/in.h>

constexpr int HOST_LIST_SIZE = 30;

// What the listing said of the hop beyond its name, address and first time.
struct HopListing {
    char best_time[16];   // the smallest time of the hop's line in ms as the listing
                          // wrote it ("0.42"); empty when the line gave none
    char responders[128]; // the hop's other responders as listed, "name (address)"
                          // or "address", ", " between them; empty = none
    uint32_t as_number;   // the AS number the listing printed with the hop; 0 = none
};

// Where the hop's position came from, beyond its info_source code.
struct HopPlace {
    char database[64]; // the file name of the IP geolocation database that placed it;
                       // empty for the other sources
    char hint[24];     // the part of the name that placed it ("lhr"), for
                       // SOURCE_NAME_HINT; empty otherwise
    // info is one of the program's own texts ("I don't know where this
    // is!", a country's name), kept untranslated so that a record does not
    // depend on the language; it is shown translated (shown_info).
    bool info_is_own_text;
    // What the route's other evidence did to the place (a PlaceDecision of
    // locate/route_places.h; 0: nothing spoke against it), and the place
    // it overruled ("Paris, FR", "\"xcr\" → Vatry, FR"); empty for none.
    int32_t decision;
    char overruled[64];
    // For a hop placed by the hops around it: the two it stands between.
    int16_t neighbour_before, neighbour_after;
};

// Where the hop's AS number came from.
enum AsOrigin : int32_t {
    AS_UNKNOWN = 0, // no AS known
    AS_FROM_TABLE,  // the IP-to-AS table knows the address
    AS_FROM_LISTING // the table does not; the listing printed it
};

// The hop's AS: one number and the organisation's name.
struct HopAs {
    uint32_t number; // 0 = unknown
    char name[64];   // as the IP-to-AS table names it; empty for a listed AS
    AsOrigin origin;
};

struct HostRecord {
    int16_t valid;                  // 1 = holds a hop of the current trace
    double latitude;                // degrees, north positive
    double longitude;               // degrees, east positive
    int32_t info_source;            // InfoSource code 0..11
    char name[50];                  // host name, "No response" for a silent hop
    char info[50];                  // description of the position
    char address[INET6_ADDRSTRLEN]; // IPv4 or IPv6 address without parentheses,
                                    // "No response" for a silent hop
    int32_t ping_ms;                // integer part of the first time the hop's line shows
    int32_t selected;               // 1 = the hop selected in the hop list
    // false for a hop that did not answer: a silent hop is told by this
    // flag alone. Its name, address and info hold the untranslated texts
    // above, which the window shows translated (shown_name and the rest).
    bool answered;
    HopListing listing;
    HopPlace place;
    HopAs as;
};

// Room for one trace: HOST_LIST_SIZE records. Record i holds traceroute's
// hop i + 1; the hops are the records from 0 up to the first whose valid is
// 0. Scratch copies of this shape are where a line is read or a hop located
// before it is stored.
using HostList = HostRecord[HOST_LIST_SIZE];

// A silent hop's name and address, and its info (untranslated catalogue
// keys, as the records keep them).
extern const char *const NO_RESPONSE_TEXT;
extern const char *const SILENT_HOP_INFO;

// --- Walking ---

// The number of hops of list (HOST_LIST_SIZE records): records from 0
// while valid is 1.
int count_hops(const HostRecord *list);

// The first record of list with selected set, or -1 when none is.
int selected_in(const HostRecord *list);

// --- Showing ---

// The record's texts as the window shows them: a silent hop's "No
// response" and the program's own descriptions translated, every other
// text as stored.
const char *shown_name(const HostRecord &record);
const char *shown_address(const HostRecord &record);
const char *shown_info(const HostRecord &record);
