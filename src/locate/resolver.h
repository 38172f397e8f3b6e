// Where a hop is: the chain of location sources.
#pragma once

#include <cstddef>

#include "locate/location_sources.h"
#include "model/host_list.h"

enum InfoSource {
    SOURCE_NONE = 0,
    SOURCE_SUFFIX = 1,
    SOURCE_BUILTIN = 2,
    SOURCE_NDG_NETWORKS = 3,
    SOURCE_NDG_HOSTS = 4,
    SOURCE_DNS_GPOS = 5,
    SOURCE_DNS_LOC = 6,
    SOURCE_SITE = 7,
    SOURCE_PERSONAL = 8,
    SOURCE_GEOIP = 9,          // an IP geolocation database's position
    SOURCE_GEOIP_COUNTRY = 10, // only the country of the address
    SOURCE_NAME_HINT = 11,     // a place the host name names ("lhr" is London)
    SOURCE_ROUTE = 12,         // the place of the hops around it, which stand at one city
};

constexpr int SOURCE_COUNT = 13;

// Untranslated catalogue keys, indexed by InfoSource. The two IP
// geolocation texts hold a "%s" for the database's file name, the name
// hint's two: the part of the name read and the place; the route's: the
// hops before and after it and their place.
extern const char *const source_texts[SOURCE_COUNT];

// The record's source text, translated (untranslated, as the route's data
// files keep it, when translated is false), with the database's file name
// filled in for the IP geolocation codes; "N/a" for a code out of range.
// When the route's evidence overruled a place (place.decision), the
// sentence that says which follows.
void describe_source(const HostRecord *record, char *out, size_t size, bool translated = true);

// True for the codes that place a hop at a country at best (0, 1, 10).
int poorly_located(int source);

// Runs the chain of sources over the record's name and address and sets
// latitude, longitude, valid, info_source, info (except for host tables),
// info_database (the IP geolocation database's file name, for those codes)
// and the AS from the sources' IP-to-AS tables. With the list the record is hop index of (HOST_LIST_SIZE
// records), a place read from the name must be one its round-trip time
// allows.
void resolve_position(const LocationSources &sources, HostRecord *record,
                      const HostRecord *list = nullptr, int index = -1);
// Resolves record index of list (HOST_LIST_SIZE records, a copy of the
// host list) and lets an unlocated hop borrow the previous position.
// Stores nothing. True when the record is the first hop, the user's own
// site, and is placed too poorly to start the route from: the caller tells
// the site notice.
bool locate_record(const LocationSources &sources, HostRecord *list, int index);

// The chain's record tables and the built-in site table (all before the
// name's places): the source that placed the record (position, info),
// SOURCE_NONE when none did, and the record is as it was.
InfoSource match_record_tables(const LocationSources &sources, HostRecord *record);

// The row of the country table whose code the name's last label is; -1
// for none.
int suffix_country_row(const char *name);

int match_host_file(const DbCache *table, HostRecord *record);
int match_net_file(const DbCache *table, HostRecord *record);
// 1 when the match string of a record occurs in the hop's name (the first
// such record, in table order, gives the position and info). Records with an
// empty match string, which only a blank or broken line gives, match nothing.
// With any_case (the built-in site table) ASCII letters match in either case,
// since DNS names are case-insensitive; otherwise the case must be the same.
int match_generic_table(const DbCache *table, HostRecord *record, bool any_case = false);
// 1 when pattern occurs in text, with case; an empty pattern is in every text.
int contains_text(const char *pattern, const char *text);
// The text after the last "." of name (one in the first place does not
// count), "None" when there is none. A label that does not fit out_size is
// written as the empty text, so it never equals a country code.
void host_suffix(const char *name, char *out, int out_size);
