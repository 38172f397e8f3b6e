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
// SOURCE_NONE when none did, and the record is as it was. With
// builtin_row, the built-in site table's row that answered, -1 for none.
InfoSource match_record_tables(const LocationSources &sources, HostRecord *record,
                               int *builtin_row = nullptr);

// Whether a place a reading of the name gives (the text read, the place's
// ISO country) is the built-in site table's row's keyword read as a city of
// another country than the row's ("cambridge", Cambridge, GB, against the
// row's Cambridge, MA): then the row may give way to it, where the hop's
// evidence of countries gives that country (see locate/route_places.h).
bool same_name_elsewhere(int builtin_row, const char *token, const char *country);
// Whether the name's top-level domain (domain_country, an ISO country or
// empty) names another country than the built-in site table's row's, and a
// reading of the name is a place of that country (the row's "-dc-" found in
// "tokyo-dc-rm...sinet.ad.jp", read as Tokyo): then the row may give way
// to it as to a place of the same name elsewhere.
bool domain_elsewhere(int builtin_row, const char *domain_country, const char *country);
// The weight the dictionary gives the built-in row's place: of its
// keyword's rows in the row's country, the largest; 0 for none (or no
// row). A hub's row (HUB_WEIGHT) does not give way to the address's
// country alone.
long builtin_row_weight(const PlaceHints *hints, int builtin_row);

// The row of the country table whose code the name's last label is; -1
// for none.
int suffix_country_row(const char *name);

int match_host_file(const DbCache *table, HostRecord *record);
int match_net_file(const DbCache *table, HostRecord *record);
// 1 when the match string of a record occurs in the hop's name (the first
// such record, in table order, gives the position and info; with row, its
// index). Records with an empty match string, which only a blank or broken
// line gives, match nothing. A keyword record of the user's is found
// anywhere in the name, with case. With whole_tokens (the built-in site
// table) ASCII letters match in either case, since DNS names are
// case-insensitive, and the match string only as whole tokens, as the name
// reader makes them: a run of letters between dots, dashes, digits and the
// ends ("london" of "l78-london1"), runs of one label joined across single
// dashes ("newyork" of "new-york"), or for a match string with other
// characters one that no letter adjoins where it begins or ends with a
// letter ("-dc-", "kth.se" of "www.kth.se"); never inside a longer word
// ("rome" of "chrome", "lima" of "climate").
int match_generic_table(const DbCache *table, HostRecord *record, bool whole_tokens = false,
                        int *row = nullptr);
// 1 when pattern occurs in text, with case; an empty pattern is in every text.
int contains_text(const char *pattern, const char *text);
// The text after the last "." of name (one in the first place does not
// count), "None" when there is none. A label that does not fit out_size is
// written as the empty text, so it never equals a country code.
void host_suffix(const char *name, char *out, int out_size);
