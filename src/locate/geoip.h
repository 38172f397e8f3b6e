// IP geolocation databases (MaxMind DB files, ".mmdb"): opened once at
// start-up and mapped into memory, then asked for the place of an address.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

// One open database, and those opened ahead (geoip.cpp).
struct GeoipFile;
struct GeoipOpening;

// The IP geolocation databases of one run, in the order they are asked.
// Each is mapped into memory while it is open; the owner closes them all
// when it goes. Lookups read the mappings from any thread at once.
class GeoipDatabases {
public:
    GeoipDatabases();
    GeoipDatabases(const GeoipDatabases &) = delete;
    GeoipDatabases &operator=(const GeoipDatabases &) = delete;
    GeoipDatabases(GeoipDatabases &&) noexcept;
    GeoipDatabases &operator=(GeoipDatabases &&) noexcept;
    ~GeoipDatabases();

    // Opens one database file and prints its line: "Found a <path> ..."
    // with its type and build date, or one line saying why it was skipped
    // (not a database, unreadable, the same file again, too many). 1 =
    // opened.
    int open(const char *path);

    // Opens, in this order: the files named (the command line's), every
    // "*.mmdb" in $HOME/.hopglobe/ and then in the data directory, each
    // directory in name order.
    void open_all(const std::vector<std::string> &named = {});

    // Begins opening the data directory's databases on a thread of its
    // own, printing nothing, so that they are opened while other sources
    // open; open_all then takes each for the very file it opened (or opens
    // it again), printing every line in its place.
    void begin_opens();

    int count() const;
    // The file name of database index (without its directory).
    const char *name(int index) const;
    // Its path as it was opened.
    const char *path(int index) const;
    // The database's own description (English when it has one, else its
    // first), else the first line of a file "<file>.about" beside it, else
    // its type.
    const char *description(int index) const;

    // 1 when database index was dropped because its file was changed,
    // truncated or removed while the program ran (db/mapped_files.h); it is
    // no longer asked.
    int dropped(int index) const;
    // The line that said so, for each database dropped, in their order.
    std::vector<std::string> dropped_lines() const;
    // Whether a database's file was changed, truncated, replaced or
    // removed since it was opened, as its check says when it is due (one
    // found so now is dropped with its line, as a lookup would drop it).
    bool changed() const;

    // Looks the numeric IPv4 or IPv6 address up in the databases in order
    // from index first; the first with a position or a country code
    // answers. 1 = answered. Texts that are no address (names, "No
    // response") are never looked up. A database found changed is dropped
    // on the way: the one thing a lookup changes.
    int lookup(const char *address, GeoipAnswer *answer, int first = 0) const;

private:
    std::vector<std::unique_ptr<GeoipFile>> databases_;
    std::unique_ptr<GeoipOpening> ahead_; // begin_opens's, until open_all
};
