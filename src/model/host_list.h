// The hops of the current trace. The records belong to this file alone:
// everyone else reads them through the accessors below, and every change is
// one of the named operations, which tells the hooks (model/core_hooks.h)
// itself, so no caller has to announce what it changed.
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

// --- Reading ---

// All HOST_LIST_SIZE records, read-only, for walks over the whole list.
const HostList &host_records();

// Record index; an empty record for an index outside 0..HOST_LIST_SIZE-1.
const HostRecord &hop_record(int index);

// Number of hops: records from 0 while valid is 1, at most 30.
int hop_count();

// The first record with selected set, or -1 when none is.
int selected_hop();

// --- Changing (each tells hops_changed once) ---

// Clear: empties all 30 records (every field zero or empty). Tells
// HOPS_CLEARED.
void reset_host_list();

// Store a hop: record index becomes record, all but its selected mark,
// which only selecting changes. Tells HOP_STORED index. An index outside
// the list stores and tells nothing.
void store_hop(int index, const HostRecord &record);

// Stores records first..last of list (a HostList-shaped copy) as store_hop
// does, and tells HOP_STORED last once: hops that arrive together, such as
// the ones a listing skipped before the hop of its line.
void store_hops(const HostRecord *list, int first, int last);

// Move a hop: record index gets another position from source (a
// correction). Tells HOP_MOVED index.
void move_hop(int index, double latitude, double longitude, int32_t source);

// Select: clears selected on all records and sets it on record index.
// Tells HOP_SELECTED index, and the window then shows it in the list and on
// the globe. An index outside 0..29 selects no hop and tells
// HOP_SELECTED -1.
void select_hop(int index);

// --- Showing ---

// The record's texts as the window shows them: a silent hop's "No
// response" and the program's own descriptions translated, every other
// text as stored.
const char *shown_name(const HostRecord &record);
const char *shown_address(const HostRecord &record);
const char *shown_info(const HostRecord &record);
