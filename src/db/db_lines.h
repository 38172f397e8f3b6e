// The three kinds of record line as text in memory, shared by the loader,
// the writers and the add operations.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "db/db_files.h"

// Reads the record of one line (its characters without the LF) into record,
// which the caller has zeroed. Stops at the end of the line; never stores
// more than a field holds. False for a line that is no record (a binary
// byte, an empty key field: see load_hosts_cache): record then stays empty.
using LineReader = bool (*)(const char *line, size_t length, DbRecord &record);
bool read_host_line(const char *line, size_t length, DbRecord &record);
bool read_net_line(const char *line, size_t length, DbRecord &record);
bool read_generic_line(const char *line, size_t length, DbRecord &record);

// The number of records in a file's text: its LF characters.
int count_records(const char *text, size_t length);

// The three kinds of record line.
enum DbLineKind { HOST_LINES, NET_LINES, GENERIC_LINES };

// Doubles a block of file text (db/blocks.h) that one line fills, so that
// more of the line fits; false without memory, and the block is then freed.
bool grow_block(char *&buffer, size_t &size);

// Reads the records of the file, one per LF, from its current position into
// entries (appended), in large blocks; text after the last LF is not a
// record, and a read error ends the file where it happened. *count gets the
// number of LFs in every case. False without memory.
bool read_file_records(FILE *file, DbLineKind kind, DbEntries &entries, long *count);

// Appends the line of record, LF included, in the form the program writes.
// Returns false (out possibly extended) without memory for the degree texts.
using LineFormatter = bool (*)(std::string &out, const DbRecord &record);
bool format_host_line(std::string &out, const DbRecord &record);
bool format_net_line(std::string &out, const DbRecord &record);
bool format_generic_line(std::string &out, const DbRecord &record);
