// The autonomous system (AS) an address belongs to, from an IP-to-AS table:
// sorted, non-overlapping address ranges, each with an AS number and the
// AS's organisation, in one binary file that is mapped into memory at
// start-up and searched by binary search. The file is written from the
// CSV ranges "first,last,number,organisation" (IPv4 and IPv6 addresses as
// text) by build_as_table, which the set-up step runs on the fetched data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/host_list.h"

// The file name of the table in the data directory and in ~/.hopglobe/.
constexpr const char *AS_TABLE_FILE = "ip-asn.table";

// At most this many tables are kept open; a user's own comes first.
constexpr int AS_MAX_TABLES = 4;

struct AsAnswer {
    uint32_t number; // the AS number, never 0
    char name[256];  // its organisation as the table has it (cut to fit); "" when none
};

// Writes the table at path from the CSV files (each may hold IPv4 and IPv6
// rows). Rows that cannot be read, with a first address above the last, an
// AS number 0 or a range overlapping one read before are left out and
// counted in *skipped. Written to a temporary file beside path and renamed,
// so a reader never maps half a table. false with a reason in *error.
bool build_as_table(const std::vector<std::string> &csv_paths, const std::string &path,
                    std::string *error, long *skipped = nullptr);

// One open table, and the order check of one (as_table.cpp).
struct AsTableFile;
struct AsOrderCheck;
struct stat;

// The IP-to-AS tables of one run, in the order they are asked (a user's own
// first). Each is mapped into memory while it is open; the owner unmaps
// them when it goes.
class AsTables {
public:
    AsTables();
    AsTables(const AsTables &) = delete;
    AsTables &operator=(const AsTables &) = delete;
    AsTables(AsTables &&) noexcept;
    AsTables &operator=(AsTables &&) noexcept;
    ~AsTables();

    // Opens one table and prints its line: "Found the IP-to-AS table
    // <path> ..." with its number of ranges, or why it was skipped (not a
    // regular file, not a table, its ranges out of order or overlapping,
    // which is checked once here). 1 = opened.
    int open(const char *path);

    // Opens $HOME/.hopglobe/ip-asn.table and then the data directory's,
    // those that exist; a missing file is no error and prints nothing.
    void open_all();

    // Begins checking the order of the ranges of the tables open_all will
    // open, on threads of their own, so that the check runs while other
    // sources open; open_all then takes each result for the very file the
    // check read (or checks again). Prints nothing.
    void begin_checks();

    int count() const;
    // The numbers of IPv4 and IPv6 ranges of table index (0 for none).
    void ranges(int index, uint32_t *v4, uint32_t *v6) const;
    // Its path as it was opened.
    std::string path(int index) const;
    // The table's description for About: the first line of "<file>.about"
    // beside it, else its file name.
    std::string description(int index) const;

    // The AS of a numeric IPv4 or IPv6 address: the first table, in order,
    // that holds a range with it answers. 1 = answered. Names and "No
    // response" are never looked up. A table found changed is dropped on
    // the way.
    int lookup(const char *address, AsAnswer *answer) const;

    // The line that told of each table dropped because its file changed
    // while the program ran (db/mapped_files.h), in their order.
    std::vector<std::string> dropped_lines() const;
    // Whether a table's file was changed, truncated, replaced or removed
    // since it was opened, as its check says when it is due (one found so
    // now is dropped with its line, as a lookup would drop it).
    bool changed() const;

private:
    // The order check begun for the file open as info says, or one done now.
    const char *take_check(const struct stat &info, int fd, const AsTableFile &table);

    std::vector<std::unique_ptr<AsTableFile>> tables_;
    std::vector<std::unique_ptr<AsOrderCheck>> checks_;
};

// Fills the record's AS (as): the tables' number and name by its address,
// else the AS number the listing printed for it (listing.as_number, without
// a name); AS_UNKNOWN and 0 when neither.
void find_as_number(const AsTables &tables, HostRecord *record);
