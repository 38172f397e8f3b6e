// IP geolocation databases (MaxMind DB files, ".mmdb"): opened once at
// start-up and mapped into memory, then asked for the place of an address.
#pragma once

#include <cstddef>

// At most this many databases are kept open; later files are skipped.
constexpr int GEOIP_MAX_DATABASES = 16;

struct GeoipAnswer {
    int has_position; // 1 when the record holds both coordinates
    double latitude;  // degrees, north positive
    double longitude; // degrees, east positive
    char city[50];    // the city's name in English, empty when none
    char country[4];  // the country's ISO code as stored, empty when none
    int database;     // index of the database that answered
};

// Opens one database file and prints its line: "Found a <path> ..." with
// its type and build date, or one line saying why it was skipped (not a
// database, unreadable, the same file again, too many). 1 = opened.
int open_geoip_database(const char *path);

// Opens, in this order: the files named (the command line's), every
// "*.mmdb" in $HOME/.hopglobe/ and then in the data directory, each
// directory in name order.
void open_geoip_databases(const char *const *named, int named_count);

// Closes every database (tests; the program keeps them for its run).
void close_geoip_databases();

int geoip_database_count();
// The file name of database index (without its directory).
const char *geoip_database_name(int index);
// The database's own description (English when it has one, else its first),
// else the first line of a file "<file>.about" beside it, else its type.
const char *geoip_database_description(int index);

// 1 when database index was dropped because its file was changed,
// truncated or removed while the program ran (db/mapped_files.h); it is
// no longer asked, and its line is among mapped_file_notes.
int geoip_database_dropped(int index);

// Looks the numeric IPv4 or IPv6 address up in the databases in order from
// index first; the first with a position or a country code answers. 1 =
// answered. Texts that are no address (names, "No response") are never
// looked up.
int geoip_lookup(const char *address, GeoipAnswer *answer, int first = 0);
