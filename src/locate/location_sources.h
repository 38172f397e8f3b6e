// The location tables the resolver asks, and how start-up opens them.
#pragma once

#include <memory>

#include "db/db_files.h"
#include "locate/name_hints.h"

// The eight location tables and their owner: start-up builds the program's
// one set (load_location_tables) and hands it to the resolver and to the
// dialogs that add records; the tables go with their owner. A test builds
// its own. A null handle is treated like an empty table.
struct LocationTables {
    std::unique_ptr<DbCache> hosts_cache;
    std::unique_ptr<DbCache> site_hosts_cache;
    std::unique_ptr<DbCache> user_hosts_cache;
    std::unique_ptr<DbCache> networks_cache;
    std::unique_ptr<DbCache> site_networks_cache;
    std::unique_ptr<DbCache> user_networks_cache;
    std::unique_ptr<DbCache> user_generic_cache;
    std::unique_ptr<DbCache> builtin_site_cache;
    // The places router names name (after the built-in site table); null
    // without a dictionary. Set-up opens it with open_default_place_hints.
    std::unique_ptr<PlaceHints> place_hints;
};

// Loads the seven files and the built-in site table into the eight handles
// of tables, in start-up order, printing one diagnostic line per file. The
// tables held before are freed.
void load_location_tables(LocationTables &tables);
