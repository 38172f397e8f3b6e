// Location database files and their in-memory tables.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>

#include <sys/types.h>

#include "db/db_table.h"

// One in-memory table: the records in file order, then those added at run
// time, with indexes on the keys it is looked up by (DbKey flags in keys).
// Tables live for the whole run; only the functions below change them, so
// that count and the indexes always follow the records.
// Which version of its file a table holds: an add that finds the file as
// the table last saw it changes the table in place instead of reading the
// whole file again.
struct FileStamp {
    bool known = false; // the table holds exactly the file described here
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {}, changed = {};
};
// The stamp of the file open at fd.
FileStamp stamp_of(int fd);
bool same_version(const FileStamp &a, const FileStamp &b);

struct DbCache {
    DbEntries entries;
    int count = 0;
    int keys = 0;
    DbIndex by_address;
    DbIndex by_name;
    FileStamp file; // personal tables: the file as the table last read or wrote it
};

// An empty table indexed by keys; null without memory.
DbCache *new_db_cache(int keys);
// A table holding a copy of count rows, indexed by keys; null without memory.
DbCache *make_db_cache(const DbRecord *rows, int count, int keys);
// Builds the table's indexes anew from its records. False without memory for
// one of them, which is then left out (its lookups scan).
bool index_db_cache(DbCache *table);
// Appends a copy of record and takes it into the indexes. False without
// memory; the table is then unchanged.
bool append_db_record(DbCache *table, const DbRecord &record);
// The first record (in table order) whose key field equals text, with
// case; -1 when there is none, text is empty (the record of a line that
// could not be read has empty keys) or the table is missing.
int find_db_record(const DbCache *table, DbKey key, const char *text);

// The shared data directory (default from the build). Tests point it at a
// directory of their own; the path is copied, and the text data_directory
// returns lasts until the next set_data_directory.
const char *data_directory();
void set_data_directory(const char *path);

// Opens a database file by name: "user..." below $HOME/.hopglobe/, "/..." as
// it stands, any other name in the data directory. Opening a personal file
// for writing first creates $HOME/.hopglobe (mode 0700) when it is missing.
// Only a regular file is opened: a FIFO, a device or a directory counts as a
// file that cannot be opened, and opening never blocks on one. Prints
// "Can't open the database file <path>!(In mode <mode>)" and returns null
// when the file cannot be opened; with HOME unset or empty a personal file
// is never openable.
FILE *open_db_file(const char *name, const char *mode);

// One degree text from the file's current position: blanks (space, TAB, LF)
// skipped, then up to and including the hemisphere letter of axis (0
// latitude, 1 longitude), at most 31 characters. Stops at the end of file.
double read_degrees(FILE *file, int axis);

// A byte that no record line holds: NUL, DEL and the control characters
// other than the blanks (TAB, CR, VT, FF; the LF ends the line). A line
// with one is read as no record (below), so no record may be built with one.
inline bool is_binary_byte(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 0x7f;
}

// Reads the named file into a new table: exactly as many records as the
// file has LF characters, each from its own line, no field overfilled. A
// line that cannot be read as a record (a NUL or another control character
// but the blanks in it, or an empty key field) gives a record with empty
// texts at 0, 0 that no lookup and no add ever finds. A file
// that cannot be opened gives an empty table; null only without memory.
// Prints "Found a <name> with <n> entries." for a file that opens.
DbCache *load_hosts_cache(const char *name);
DbCache *load_nets_cache(const char *name);
DbCache *load_generic_cache(const char *name);

// Replace the named file with the lines of every record of table. The new
// contents go to a file beside it (beside the file a symbolic link points
// to, the link staying a link) that is synced and renamed over it, under the
// lock that every instance of the program takes for the file, so on any
// failure the old file stays as it was. 1 = written, 0 = failed (with a null
// table nothing is touched).
int write_hosts_file(const DbCache *table, const char *name);
int write_nets_file(const DbCache *table, const char *name);
int write_generic_file(const DbCache *table, const char *name);

// Replace (host and generic: by name; network: by address) or append the
// record in the personal file, changing nothing else in it: under the file's
// lock the file is read as it is on disk now, the first line whose record
// has the key is replaced by the line of the updated record (or the new
// record's line is added after the last complete line), every other byte is
// kept, and the file is replaced as the writers replace it. The table is
// then read again from what was written, so records that other instances
// added are known from then on. The caller keeps record. 1 = written, 0 =
// failed: no table, or the file could not be written (the record is then
// put in the table alone, for this run, memory permitting).
int add_host_record(DbCache *table, const DbRecord *record);
int add_net_record(DbCache *table, const DbRecord *record);
int add_generic_record(DbCache *table, const DbRecord *record);
