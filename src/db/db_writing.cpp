// Writing the location database files: the line of each kind, and replacing
// a whole file with the lines of a table.
#include "db/db_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_lines.h"
#include "db/db_replace.h"
#include "db/degrees.h"

namespace {

// The two degree texts of a record, made by format_degrees.
struct DegreeTexts {
    char *latitude;
    char *longitude;
    explicit DegreeTexts(const DbRecord &record)
        : latitude(format_degrees(record.latitude, 0)),
          longitude(format_degrees(record.longitude, 1))
    {
    }
    ~DegreeTexts()
    {
        free(latitude);
        free(longitude);
    }
    DegreeTexts(const DegreeTexts &) = delete;
    DegreeTexts &operator=(const DegreeTexts &) = delete;
    bool made() const { return latitude != nullptr && longitude != nullptr; }
    // "latitude longitude", as every kind of line writes the position.
    void append_to(std::string &out) const
    {
        out += latitude;
        out += ' ';
        out += longitude;
    }
};

// A text field as "%s" writes it; a field without its NUL ends at its size.
template <size_t N> void append_field(std::string &out, const char (&field)[N])
{
    out.append(field, strnlen(field, N));
}

int write_cache(const DbCache *table, const char *name, LineFormatter format_line)
{
    // A table that failed to load must not empty the file it came from.
    if (table == nullptr || name == nullptr)
        return 0;
    std::string text;
    bool formatted = true;
    for (int i = 0; i < table->count && formatted; i++)
        formatted = format_line(text, table->entries[i]);
    LockedDbFile file;
    if (!lock_db_file(name, file))
        return 0;
    int written = formatted ? replace_locked_file(file, text) : 0;
    if (!formatted)
        perror(file.path.c_str());
    unlock_db_file(file, written);
    return written;
}

} // namespace

bool format_host_line(std::string &out, const DbRecord &record)
{
    DegreeTexts degrees(record);
    if (!degrees.made())
        return false;
    append_field(out, record.address);
    out += ' ';
    append_field(out, record.name);
    out += ' ';
    degrees.append_to(out);
    out += '\n';
    return true;
}

// TABs put the latitude in column 16 and the info in column 48 (stops of 8)
// for a network of at most 15 characters.
bool format_net_line(std::string &out, const DbRecord &record)
{
    DegreeTexts degrees(record);
    if (!degrees.made())
        return false;
    append_field(out, record.address);
    out.append(strnlen(record.address, sizeof record.address) <= 7 ? 2 : 1, '\t');
    size_t n = strlen(degrees.latitude) + 1 + strlen(degrees.longitude);
    degrees.append_to(out);
    out.append(n <= 31 ? (31 - n) / 8 + 1 : n <= 38 ? 1 : 0, '\t');
    out += '#';
    append_field(out, record.info);
    out += '\n';
    return true;
}

bool format_generic_line(std::string &out, const DbRecord &record)
{
    DegreeTexts degrees(record);
    if (!degrees.made())
        return false;
    degrees.append_to(out);
    out += '\t';
    append_field(out, record.name);
    out += "\t#";
    append_field(out, record.info);
    out += '\n';
    return true;
}

int write_hosts_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, format_host_line);
}

int write_nets_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, format_net_line);
}

int write_generic_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, format_generic_line);
}
