// The add operations on the personal tables. Each changes only its own line
// of the personal file: under the file's lock it reads the file as it is on
// disk now, replaces the line of the record with the same key or adds one,
// keeps every other byte as it was, and replaces the file. The table is then
// read again from what was written, so it also holds what other instances
// of the program (or a person with an editor) put in the file meanwhile.
#include "locate/db_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locate/db_lines.h"
#include "locate/db_replace.h"
#include "model/fixed_text.h"

namespace {

// What tells the three kinds apart.
struct PersonalKind {
    const char *file;
    LineReader read_line;
    LineFormatter format_line;
    const char *(*key)(const DbRecord &);      // the field that finds a record
    void (*copy_key)(DbRecord &, const DbRecord &); // the key fields of a new record
    bool has_info;                              // info is stored and replaced
    DbKey key_field;                            // key's field, for the table's index
    DbLineKind lines;
};

const char *name_key(const DbRecord &record) { return record.name; }
const char *address_key(const DbRecord &record) { return record.address; }

void copy_host_key(DbRecord &stored, const DbRecord &record)
{
    copy_text(stored.address, record.address);
    copy_text(stored.name, record.name);
}
void copy_address(DbRecord &stored, const DbRecord &record)
{
    copy_text(stored.address, record.address);
}
void copy_name(DbRecord &stored, const DbRecord &record) { copy_text(stored.name, record.name); }

const PersonalKind HOST_RECORDS = {"user_hosts.cache", read_host_line, format_host_line,
                                   name_key, copy_host_key, false, DB_KEY_NAME, HOST_LINES};
const PersonalKind NET_RECORDS = {"user_networks.cache", read_net_line, format_net_line,
                                  address_key, copy_address, true, DB_KEY_ADDRESS, NET_LINES};
const PersonalKind GENERIC_RECORDS = {"user_generic.cache", read_generic_line,
                                      format_generic_line, name_key, copy_name, true,
                                      DB_KEY_NAME, GENERIC_LINES};

// Copies what a replace takes from record into stored.
void replace_fields(DbRecord &stored, const DbRecord &record, const PersonalKind &kind)
{
    stored.latitude = record.latitude;
    stored.longitude = record.longitude;
    if (kind.has_info)
        copy_text(stored.info, record.info);
}

// The stored record as an append makes it from record.
DbRecord new_record(const DbRecord &record, const PersonalKind &kind)
{
    DbRecord stored;
    memset(&stored, 0, sizeof stored);
    kind.copy_key(stored, record);
    replace_fields(stored, record, kind);
    return stored;
}

// In text, the file's contents, replaces the first line whose record has
// record's key with the line of the replaced record, or adds the new
// record's line after the last complete line (a last line without LF stays
// last and unread). Every other byte stays. False without memory.
bool put_record_line(std::string &text, const DbRecord &record, const PersonalKind &kind)
{
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        DbRecord stored;
        memset(&stored, 0, sizeof stored);
        kind.read_line(text.data() + start, lf - start, stored);
        if (strcmp(kind.key(stored), kind.key(record)) != 0)
            continue;
        replace_fields(stored, record, kind);
        std::string line;
        if (!kind.format_line(line, stored))
            return false;
        text.replace(start, lf + 1 - start, line);
        return true;
    }
    std::string line;
    if (!kind.format_line(line, new_record(record, kind)))
        return false;
    text.insert(start, line);
    return true;
}

// Saves record's line in the personal file. 1 = written, text then holds
// the file's new contents.
int save_record_line(const DbRecord &record, const PersonalKind &kind, std::string &text)
{
    LockedDbFile file;
    if (!lock_db_file(kind.file, file))
        return 0;
    int written = 0;
    if (read_locked_file(file, text)) {
        if (put_record_line(text, record, kind))
            written = replace_locked_file(file, text);
        else
            perror(file.path.c_str());
    }
    unlock_db_file(file, written);
    return written;
}

// The table becomes the records of text, its indexes built anew. False
// (the table unchanged) without memory.
bool reload_table(DbCache *table, const std::string &text, const PersonalKind &kind)
{
    DbEntries entries;
    if (!read_records(text.data(), text.size(), kind.lines, entries))
        return false;
    table->entries.take(entries);
    // Without memory for an index the lookups scan: the answers stay.
    index_db_cache(table);
    return true;
}

// Replaces or appends record in the table alone. False (the table
// unchanged) without memory to grow it.
bool put_record_in_table(DbCache *table, const DbRecord &record, const PersonalKind &kind)
{
    int i = find_db_record(table, kind.key_field, kind.key(record));
    bool stored = i < 0 ? append_db_record(table, new_record(record, kind))
                        : !kind.has_info || table->entries.set_info(i, record.info);
    if (!stored) {
        perror("Couldn't grow a personal database");
        return false;
    }
    if (i >= 0)
        table->entries.set_position(i, record.latitude, record.longitude);
    return true;
}

int add_record(DbCache *table, const DbRecord *record, const PersonalKind &kind)
{
    if (table == nullptr || record == nullptr)
        return 0;
    std::string text;
    int written = save_record_line(*record, kind, text);
    // A record that could not be stored is still used for this run.
    if (!written || !reload_table(table, text, kind))
        put_record_in_table(table, *record, kind);
    return written;
}

} // namespace

int add_host_record(DbCache *table, const DbRecord *record)
{
    return add_record(table, record, HOST_RECORDS);
}

int add_net_record(DbCache *table, const DbRecord *record)
{
    return add_record(table, record, NET_RECORDS);
}

int add_generic_record(DbCache *table, const DbRecord *record)
{
    return add_record(table, record, GENERIC_RECORDS);
}
