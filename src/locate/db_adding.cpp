// The add operations on the personal tables.
#include "locate/db_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fixed_text.h"

namespace {

// The record whose key field equals key, or null.
template <size_t N> DbRecord *find_record(DbCache *table, const char *key, char (DbRecord::*field)[N])
{
    for (int i = 0; i < table->count; i++)
        if (strcmp(table->entries[i].*field, key) == 0)
            return &table->entries[i];
    return nullptr;
}

// A new empty last record, or null (the table unchanged) without memory.
DbRecord *append_record(DbCache *table)
{
    DbRecord *grown = (DbRecord *)realloc(table->entries, (table->count + 1) * sizeof(DbRecord));
    if (grown == nullptr) {
        perror("Couldn't grow a personal database");
        return nullptr;
    }
    table->entries = grown;
    DbRecord *record = &grown[table->count++];
    memset(record, 0, sizeof *record);
    return record;
}

} // namespace

int add_host_record(DbCache *table, const DbRecord *record)
{
    if (table == nullptr || record == nullptr)
        return 0;
    DbRecord *stored = find_record(table, record->name, &DbRecord::name);
    if (stored == nullptr) {
        stored = append_record(table);
        if (stored == nullptr)
            return 0;
        copy_text(stored->address, record->address);
        copy_text(stored->name, record->name);
    }
    stored->latitude = record->latitude;
    stored->longitude = record->longitude;
    return write_hosts_file(table, "user_hosts.cache");
}

int add_net_record(DbCache *table, const DbRecord *record)
{
    if (table == nullptr || record == nullptr)
        return 0;
    DbRecord *stored = find_record(table, record->address, &DbRecord::address);
    if (stored == nullptr) {
        stored = append_record(table);
        if (stored == nullptr)
            return 0;
        copy_text(stored->address, record->address);
    }
    stored->latitude = record->latitude;
    stored->longitude = record->longitude;
    copy_text(stored->info, record->info);
    return write_nets_file(table, "user_networks.cache");
}

int add_generic_record(DbCache *table, const DbRecord *record)
{
    if (table == nullptr || record == nullptr)
        return 0;
    DbRecord *stored = find_record(table, record->name, &DbRecord::name);
    if (stored == nullptr) {
        stored = append_record(table);
        if (stored == nullptr)
            return 0;
        copy_text(stored->name, record->name);
    }
    stored->latitude = record->latitude;
    stored->longitude = record->longitude;
    copy_text(stored->info, record->info);
    return write_generic_file(table, "user_generic.cache");
}
