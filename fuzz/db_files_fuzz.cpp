// One input read as a host, a network and a generic file by the real
// loaders; every table it gives is written back by the real writers and
// read again, and must come back with the same records.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_files.h"
#include "db/degrees.h"
#include "fuzz_input.h"

namespace {

struct Kind {
    const char *name;
    DbCache *(*load)(const char *);
    int (*write)(const DbCache *, const char *);
    bool keyed_on_address;
    bool has_name;
    bool has_info;
};

const Kind KINDS[] = {
    {"host", load_hosts_cache, write_hosts_file, true, true, false},
    {"network", load_nets_cache, write_nets_file, true, false, true},
    {"generic", load_generic_cache, write_generic_file, false, true, true},
};

void free_cache(DbCache *table)
{
    delete table;
}

size_t count_lines(const uint8_t *data, size_t size)
{
    size_t count = 0;
    for (size_t i = 0; i < size; i++)
        count += data[i] == '\n';
    return count;
}

std::string position_text(const DbRecord &record)
{
    char *latitude = format_degrees(record.latitude, 0);
    char *longitude = format_degrees(record.longitude, 1);
    std::string text = std::string(latitude ? latitude : "?") + " " + (longitude ? longitude : "?");
    free(latitude);
    free(longitude);
    return text;
}

// Whether the line written for this record reads back as itself: its words
// are present (an empty word leaves no trace in the line, so the next field
// takes its place) and its texts hold no byte the reader stops at.
bool writes_back_whole(const Kind &kind, const DbRecord &record)
{
    if (kind.keyed_on_address && record.address[0] == '\0')
        return false;
    if (kind.has_name && record.name[0] == '\0')
        return false;
    return true;
}

void compare(const Kind &kind, const DbRecord &read, const DbRecord &again, int index)
{
    std::string where = std::string(kind.name) + " record " + std::to_string(index);
    if (kind.keyed_on_address && strcmp(read.address, again.address) != 0)
        fuzz_failure("address changed on rewrite",
                     where + ": " + read.address + " -> " + again.address);
    if (kind.has_name && strcmp(read.name, again.name) != 0)
        fuzz_failure("name changed on rewrite", where + ": " + read.name + " -> " + again.name);
    if (kind.has_info && strcmp(read.info, again.info) != 0)
        fuzz_failure("info changed on rewrite", where + ": " + read.info + " -> " + again.info);
    if (position_text(read) != position_text(again))
        fuzz_failure("position changed on rewrite",
                     where + ": " + position_text(read) + " -> " + position_text(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile input;
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;
    static const std::string rewritten = scratch_directory() + "/rewritten.cache";

    const std::string &path = input.write(data, size);
    size_t lines = count_lines(data, size);
    for (const Kind &kind : KINDS) {
        DbCache *table = kind.load(path.c_str());
        if (table == nullptr)
            fuzz_failure("loader gave no table");
        if ((size_t)table->count != lines || table->count != table->entries.size())
            fuzz_failure("record count",
                         std::to_string(table->count) + " for " + std::to_string(lines) + " lines");
        bool whole = true;
        for (int i = 0; i < table->count; i++) {
            const DbRecord &record = table->entries[i];
            check_terminated(record.address, "DbRecord::address");
            check_terminated(record.name, "DbRecord::name");
            check_terminated(record.info, "DbRecord::info");
            if (strlen(record.info) > 50)
                fuzz_failure("info longer than the reader stores");
            whole = whole && writes_back_whole(kind, record);
        }
        if (!kind.write(table, rewritten.c_str()))
            fuzz_failure("writing the table back");
        DbCache *again = kind.load(rewritten.c_str());
        if (again == nullptr || again->count != table->count)
            fuzz_failure("record count after rewrite");
        if (whole)
            for (int i = 0; i < table->count; i++)
                compare(kind, table->entries[i], again->entries[i], i);
        free_cache(again);
        free_cache(table);
    }
    return 0;
}
