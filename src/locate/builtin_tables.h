// The country table and the built-in site table.
#pragma once

#include "db/db_files.h"

struct CountryRow {
    double latitude;
    double longitude;
    char code[4];
    char name[52];
};

constexpr int COUNTRY_COUNT = 239;
extern const CountryRow country_table[COUNTRY_COUNT];

constexpr int BUILTIN_SITE_COUNT = 87;
extern const DbRecord builtin_site_table[BUILTIN_SITE_COUNT];
// The country of each row (its ISO code: "US" for "cambridge", Cambridge,
// MA), in the table's order.
extern const char builtin_site_countries[BUILTIN_SITE_COUNT][3];

// A new table holding a copy of the built-in site rows (count 87); null only
// without memory.
DbCache *make_builtin_site_cache();
