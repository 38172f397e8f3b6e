// Reading the location database files into their tables.
#include "locate/db_files.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "locate/builtin_tables.h"
#include "locate/db_lines.h"
#include "locate/geo_math.h"

DbCache *hosts_cache, *site_hosts_cache, *user_hosts_cache, *networks_cache,
    *site_networks_cache, *user_networks_cache, *user_generic_cache, *builtin_site_cache;

namespace {

constexpr int INFO_READ_LIMIT = 50;   // the reader stores at most this much
constexpr int DEGREE_TEXT_LIMIT = 31; // the program writes at most 10

// Characters of one record line without its LF; past its end get() gives EOF.
// Each record is read from its own line, so a malformed line cannot pull its
// neighbours out of step.
struct LineCursor {
    const char *next;
    const char *end;
    int get() { return next < end ? (unsigned char)*next++ : EOF; }
    void unget() { next--; }
};

struct FileCursor {
    FILE *file;
    int get() { return getc(file); }
};

int is_record_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// White space as "%s" sees it in the C locale, whatever locale is set.
int is_word_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int ends_degree_text(int c, int axis)
{
    if (axis == 0)
        return c == 'n' || c == 's' || c == 'N' || c == 'S';
    return c == 'e' || c == 'w' || c == 'E' || c == 'W';
}

// One degree text: blanks skipped, then characters up to and including the
// hemisphere letter of the axis, at most DEGREE_TEXT_LIMIT of them.
template <class Cursor> double read_degree_text(Cursor &cursor, int axis)
{
    char text[DEGREE_TEXT_LIMIT + 1];
    int length = 0;
    int c;
    do
        c = cursor.get();
    while (is_record_blank(c));
    while (c != EOF) {
        text[length++] = (char)c;
        if ((length > 1 && ends_degree_text(c, axis)) || length == DEGREE_TEXT_LIMIT)
            break;
        c = cursor.get();
    }
    text[length] = '\0';
    return parse_degrees(text, axis);
}

// A word as "%s" reads it; the part that does not fit the field is consumed
// and dropped.
void read_word(LineCursor &cursor, char *field, size_t size)
{
    int c;
    do
        c = cursor.get();
    while (c != EOF && is_word_space(c));
    size_t length = 0;
    while (c != EOF && !is_word_space(c)) {
        if (length + 1 < size)
            field[length++] = (char)c;
        c = cursor.get();
    }
    if (c != EOF)
        cursor.unget();
    field[length] = '\0';
}

// The info: blanks skipped, the marker dropped, then the rest of the line,
// of which the first INFO_READ_LIMIT characters are kept.
void read_info(LineCursor &cursor, char (&info)[sizeof DbRecord::info])
{
    int c;
    do
        c = cursor.get();
    while (is_record_blank(c));
    int length = 0;
    if (c != EOF)
        while ((c = cursor.get()) != EOF)
            if (length < INFO_READ_LIMIT)
                info[length++] = (char)c;
    info[length] = '\0';
}

void read_host_fields(LineCursor &cursor, DbRecord &record)
{
    read_word(cursor, record.address, sizeof record.address);
    read_word(cursor, record.name, sizeof record.name);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
}

void read_net_fields(LineCursor &cursor, DbRecord &record)
{
    read_word(cursor, record.address, sizeof record.address);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    read_info(cursor, record.info);
}

void read_generic_fields(LineCursor &cursor, DbRecord &record)
{
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    read_word(cursor, record.name, sizeof record.name);
    read_info(cursor, record.info);
}

struct CacheKind {
    const char *table_failure;  // reported with perror
    const char *array_failure;
    LineReader read_line;
};

const CacheKind HOST_KIND = {"Couldn't malloc memory for hosts cache!",
                             "Couldn't malloc memory for hosts cache.", read_host_line};
const CacheKind NET_KIND = {"Couldn't malloc memory for net cache!",
                            "Couldn't malloc memory for net cache.", read_net_line};
const CacheKind GENERIC_KIND = {"Couldn't malloc memory for generic cache!",
                                "Couldn't malloc memory for generic cache.",
                                read_generic_line};

// The whole file from its current position; false on a read error.
bool read_rest(FILE *file, std::string &text)
{
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    return !ferror(file);
}

DbCache *load_cache(const char *name, const CacheKind &kind)
{
    DbCache *table = (DbCache *)calloc(1, sizeof(DbCache));
    if (table == nullptr) {
        perror(kind.table_failure);
        return nullptr;
    }
    FILE *file = open_db_file(name, "r");
    if (file == nullptr)
        return table;

    printf("Found a %s with ", name);
    std::string text;
    read_rest(file, text); // what could be read is used
    fclose(file);
    printf("%d entries.\n", count_records(text.data(), text.size()));
    if (!read_records(text.data(), text.size(), kind.read_line, &table->entries, &table->count)) {
        perror(kind.array_failure);
        free(table);
        return nullptr;
    }
    return table;
}

} // namespace

void read_host_line(const char *line, size_t length, DbRecord &record)
{
    LineCursor cursor = {line, line + length};
    read_host_fields(cursor, record);
}

void read_net_line(const char *line, size_t length, DbRecord &record)
{
    LineCursor cursor = {line, line + length};
    read_net_fields(cursor, record);
}

void read_generic_line(const char *line, size_t length, DbRecord &record)
{
    LineCursor cursor = {line, line + length};
    read_generic_fields(cursor, record);
}

int count_records(const char *text, size_t length)
{
    int count = 0;
    for (const char *end = text + length; (text = (const char *)memchr(text, '\n', end - text));
         text++)
        count++;
    return count;
}

bool read_records(const char *text, size_t length, LineReader read_line, DbRecord **entries,
                  int *count)
{
    int lines = count_records(text, length);
    DbRecord *records = nullptr;
    if (lines > 0) {
        records = (DbRecord *)calloc((size_t)lines, sizeof(DbRecord));
        if (records == nullptr)
            return false;
    }
    const char *end = text + length;
    for (int i = 0; i < lines; i++) {
        const char *lf = (const char *)memchr(text, '\n', end - text);
        read_line(text, lf - text, records[i]);
        text = lf + 1;
    }
    *entries = records;
    *count = lines;
    return true;
}

double read_degrees(FILE *file, int axis)
{
    FileCursor cursor = {file};
    return read_degree_text(cursor, axis);
}

DbCache *load_hosts_cache(const char *name) { return load_cache(name, HOST_KIND); }
DbCache *load_nets_cache(const char *name) { return load_cache(name, NET_KIND); }
DbCache *load_generic_cache(const char *name) { return load_cache(name, GENERIC_KIND); }

void load_location_tables()
{
    hosts_cache = load_hosts_cache("hosts.cache");
    site_hosts_cache = load_hosts_cache("site_hosts.cache");
    user_hosts_cache = load_hosts_cache("user_hosts.cache");
    networks_cache = load_nets_cache("networks.cache");
    site_networks_cache = load_nets_cache("site_networks.cache");
    user_networks_cache = load_nets_cache("user_networks.cache");
    user_generic_cache = load_generic_cache("user_generic.cache");
    builtin_site_cache = make_builtin_site_cache();
}
