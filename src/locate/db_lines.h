// The three kinds of record line as text in memory, shared by the loader,
// the writers and the add operations.
#pragma once

#include <cstddef>
#include <string>

#include "locate/db_files.h"

// Reads the record of one line (its characters without the LF) into record,
// which the caller has zeroed. Stops at the end of the line; never stores
// more than a field holds.
using LineReader = void (*)(const char *line, size_t length, DbRecord &record);
void read_host_line(const char *line, size_t length, DbRecord &record);
void read_net_line(const char *line, size_t length, DbRecord &record);
void read_generic_line(const char *line, size_t length, DbRecord &record);

// The number of records in a file's text: its LF characters.
int count_records(const char *text, size_t length);

// The three kinds of record line.
enum DbLineKind { HOST_LINES, NET_LINES, GENERIC_LINES };

// Reads the records of a file's text, one per LF, into entries, replacing
// what they held; text after the last LF is not a record. Returns false,
// with entries unchanged, without memory.
bool read_records(const char *text, size_t length, DbLineKind kind, DbEntries &entries);

// Appends the line of record, LF included, in the form the program writes.
// Returns false (out possibly extended) without memory for the degree texts.
using LineFormatter = bool (*)(std::string &out, const DbRecord &record);
bool format_host_line(std::string &out, const DbRecord &record);
bool format_net_line(std::string &out, const DbRecord &record);
bool format_generic_line(std::string &out, const DbRecord &record);
