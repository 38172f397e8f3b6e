// Every location source of a run and their one owner: the text tables, the
// place hints, the IP geolocation databases and the IP-to-AS tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/db_files.h"
#include "locate/as_table.h"
#include "locate/geoip.h"
#include "locate/name_hints.h"

// What the command line chose of the sources.
struct SourceChoices {
    // IP geolocation databases named with --geoip, asked before the others.
    std::vector<std::string> geoip_files;
};

// The sources the resolver asks, in its order of trust: the eight location
// tables, the place hints, the IP geolocation databases and, for a hop's AS,
// the IP-to-AS tables. Start-up opens the program's one set
// (open_location_sources) and hands it to whatever locates hops, to the
// dialogs that add records and to About; everything goes with the owner. A
// test builds its own. A null table handle is treated like an empty table.
struct LocationSources {
    std::unique_ptr<DbCache> hosts_cache;
    std::unique_ptr<DbCache> site_hosts_cache;
    std::unique_ptr<DbCache> user_hosts_cache;
    std::unique_ptr<DbCache> networks_cache;
    std::unique_ptr<DbCache> site_networks_cache;
    std::unique_ptr<DbCache> user_networks_cache;
    std::unique_ptr<DbCache> user_generic_cache;
    std::unique_ptr<DbCache> builtin_site_cache;
    // The places router names name (after the built-in site table); null
    // without a dictionary.
    std::unique_ptr<PlaceHints> place_hints;
    GeoipDatabases geoip;
    AsTables as_tables;
    // What the command line chose, as open_location_sources opened them.
    SourceChoices choices;
};

// Loads the seven files and the built-in site table into the eight handles
// of sources, in start-up order, printing one diagnostic line per file. The
// tables held before are freed.
void load_location_tables(LocationSources &sources);

// Opens every source in start-up order, each printing its lines on
// standard output: the eight tables (load_location_tables), the IP
// geolocation databases (the chosen ones first), the place hints, the
// IP-to-AS tables.
void open_location_sources(LocationSources &sources, const SourceChoices &choices);

// Opens again, as open_location_sources opens them and with their lines,
// the IP geolocation databases, the place hints and the IP-to-AS tables
// when a file of theirs that is mapped was changed, replaced or removed
// since (the data updated while the program runs); each unchanged one
// stays as it is. A trace begins with it, after recheck_mapped_files.
void reopen_changed_sources(LocationSources &sources);
