// Reading the location database files into their tables.
#include "locate/db_files.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <sys/stat.h>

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
    void skip_blanks();
};

struct FileCursor {
    FILE *file;
    int get() { return getc(file); }
};

int is_record_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

void LineCursor::skip_blanks()
{
    while (next < end && is_record_blank((unsigned char)*next))
        next++;
}

// White space as "%s" sees it in the C locale, whatever locale is set.
struct WordSpaces {
    bool space[256];
    constexpr WordSpaces() : space()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
            space[c] = true;
    }
};
constexpr WordSpaces WORD_SPACES;

int is_word_space(int c) { return c >= 0 && WORD_SPACES.space[c]; }

int ends_degree_text(int c, int axis)
{
    if (axis == 0)
        return c == 'n' || c == 's' || c == 'N' || c == 'S';
    return c == 'e' || c == 'w' || c == 'E' || c == 'W';
}

// The weights of the numbers of a degree text, 1, 1/60, 1/3600 ..., each
// divided from the one before as parse_degrees divides them.
constexpr int PLAIN_GROUPS = 8;
struct DegreeWeights {
    double weight[PLAIN_GROUPS];
    constexpr DegreeWeights() : weight()
    {
        weight[0] = 1;
        for (int i = 1; i < PLAIN_GROUPS; i++)
            weight[i] = weight[i - 1] / 60;
    }
};
constexpr DegreeWeights DEGREE_WEIGHTS;

// A degree text at text of the form the program writes: runs of at most 7
// digits with one space between them and the letter of the axis right after
// the last, at most DEGREE_TEXT_LIMIT characters. Gives its value as
// parse_degrees computes it and returns the end of the text, or null for a
// text of any other form (which parse_degrees then reads).
const char *plain_degrees(const char *text, const char *end, int axis, double &value)
{
    double sum = 0;
    double parts[3];
    const char *c = text;
    for (int group = 0; group < PLAIN_GROUPS; group++) {
        // Seven digits are exact in any type, so the number is the one
        // parse_degrees reads.
        const char *digits = c;
        unsigned number = 0;
        for (; c < end && (unsigned)(*c - '0') <= 9 && c - digits < 7; c++)
            number = number * 10 + (unsigned)(*c - '0');
        if (c == digits || c == end)
            return nullptr;
        sum += (double)number * DEGREE_WEIGHTS.weight[group];
        if (group < 3)
            parts[group] = number;
        if (*c == ' ') {
            c++;
            continue;
        }
        if (!ends_degree_text((unsigned char)*c, axis) || c + 1 - text > DEGREE_TEXT_LIMIT)
            return nullptr;
        if (group == 2)
            sum = value_written_as(sum, parts);
        value = *c == 's' || *c == 'S' || *c == 'w' || *c == 'W' ? -sum : sum;
        return c + 1;
    }
    return nullptr;
}

double degree_value(const char *text, size_t length, int axis)
{
    double value;
    if (plain_degrees(text, text + length, axis, value) == text + length)
        return value;
    char copy[DEGREE_TEXT_LIMIT + 1];
    memcpy(copy, text, length);
    copy[length] = '\0';
    return parse_degrees(copy, axis);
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
    return degree_value(text, (size_t)length, axis);
}

// The same over a line in memory, read where it lies.
double read_degree_text(LineCursor &cursor, int axis)
{
    cursor.skip_blanks();
    const char *text = cursor.next;
    double value;
    const char *after = plain_degrees(text, cursor.end, axis, value);
    if (after != nullptr) {
        cursor.next = after;
        return value;
    }
    const char *stop = cursor.end - text > DEGREE_TEXT_LIMIT ? text + DEGREE_TEXT_LIMIT : cursor.end;
    // The first character is taken without the test, as above.
    const char *c = text < stop ? text + 1 : text;
    while (c < stop)
        if (ends_degree_text((unsigned char)*c++, axis))
            break;
    cursor.next = c;
    return degree_value(text, (size_t)(c - text), axis);
}

// A text of a record line, where it lies: at most the field's room of it
// is kept.
struct LineText {
    const char *text = "";
    size_t length = 0;
};

// A word as "%s" reads it; the part beyond limit characters is consumed
// and dropped.
LineText read_word(LineCursor &cursor, size_t limit)
{
    while (cursor.next < cursor.end && is_word_space((unsigned char)*cursor.next))
        cursor.next++;
    LineText word;
    word.text = cursor.next;
    while (cursor.next < cursor.end && !is_word_space((unsigned char)*cursor.next))
        cursor.next++;
    word.length = (size_t)(cursor.next - word.text);
    if (word.length > limit)
        word.length = limit;
    return word;
}

// The info: blanks skipped, the marker dropped, then the rest of the line,
// of which the first INFO_READ_LIMIT characters are kept.
LineText read_info(LineCursor &cursor)
{
    cursor.skip_blanks();
    LineText info;
    if (cursor.next < cursor.end) {
        info.text = cursor.next + 1;
        info.length = (size_t)(cursor.end - info.text);
        if (info.length > INFO_READ_LIMIT)
            info.length = INFO_READ_LIMIT;
        cursor.next = cursor.end;
    }
    return info;
}

// The fields of one record line, before they are stored.
struct LineRecord {
    double latitude = 0, longitude = 0;
    LineText address, name, info;
};

constexpr size_t ADDRESS_LIMIT = sizeof DbRecord::address - 1;
constexpr size_t NAME_LIMIT = sizeof DbRecord::name - 1;

void read_host_fields(LineCursor &cursor, LineRecord &record)
{
    record.address = read_word(cursor, ADDRESS_LIMIT);
    record.name = read_word(cursor, NAME_LIMIT);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
}

void read_net_fields(LineCursor &cursor, LineRecord &record)
{
    record.address = read_word(cursor, ADDRESS_LIMIT);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    record.info = read_info(cursor);
}

void read_generic_fields(LineCursor &cursor, LineRecord &record)
{
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    record.name = read_word(cursor, NAME_LIMIT);
    record.info = read_info(cursor);
}

// What tells the three kinds of line apart.
struct LineKind {
    void (*read_fields)(LineCursor &, LineRecord &);
    int keys; // the keys lookups find the records by
};

const LineKind LINE_KINDS[] = {
    {read_host_fields, DB_KEY_ADDRESS | DB_KEY_NAME},
    {read_net_fields, DB_KEY_ADDRESS},
    {read_generic_fields, DB_KEY_NAME},
};

// Reads the record of one line and appends it to entries; plain when the
// line is known to hold no NUL. False without memory.
bool append_line(const char *begin, const char *end, bool plain, DbLineKind kind,
                 DbEntries &entries)
{
    LineRecord record;
    LineCursor cursor = {begin, end};
    LINE_KINDS[kind].read_fields(cursor, record);
    return entries.append(plain, record.latitude, record.longitude, record.address.text,
                          record.address.length, record.name.text, record.name.length,
                          record.info.text, record.info.length);
}

constexpr size_t READ_BLOCK = 1 << 20;

// Hands every complete line of the file, without its LF, to line(begin,
// end, plain), reading the file once in large blocks; plain is true when
// the line is known to hold no NUL. Text after the last LF is not handed on.
// Returns the number of lines (LF characters), or -1 when no buffer could
// be had for a line.
template <class Line> long for_each_line(FILE *file, Line line)
{
    size_t size = READ_BLOCK;
    char *buffer = (char *)malloc(size);
    if (buffer == nullptr)
        return -1;
    size_t kept = 0; // the start of a line whose LF has not been read yet
    long lines = 0;
    for (;;) {
        if (kept == size) {
            // One line fills the whole buffer.
            char *bigger = (char *)realloc(buffer, size * 2);
            if (bigger == nullptr) {
                free(buffer);
                return -1;
            }
            buffer = bigger;
            size *= 2;
        }
        size_t got = fread(buffer + kept, 1, size - kept, file);
        if (got == 0)
            break;
        char *start = buffer, *end = buffer + kept + got;
        // A NUL would end a text early: only a block that holds one needs
        // its texts measured again.
        bool plain = memchr(buffer, '\0', kept + got) == nullptr;
        for (char *scan = buffer + kept, *lf;
             (lf = (char *)memchr(scan, '\n', (size_t)(end - scan))) != nullptr;
             start = scan = lf + 1) {
            line(start, lf, plain);
            lines++;
        }
        kept = (size_t)(end - start);
        memmove(buffer, start, kept);
    }
    free(buffer);
    return lines;
}

struct CacheKind {
    const char *table_failure; // reported with perror
    const char *array_failure;
    DbLineKind lines;
};

const CacheKind HOST_KIND = {"Couldn't malloc memory for hosts cache!",
                             "Couldn't malloc memory for hosts cache.", HOST_LINES};
const CacheKind NET_KIND = {"Couldn't malloc memory for net cache!",
                            "Couldn't malloc memory for net cache.", NET_LINES};
const CacheKind GENERIC_KIND = {"Couldn't malloc memory for generic cache!",
                                "Couldn't malloc memory for generic cache.", GENERIC_LINES};

DbCache *load_cache(const char *name, const CacheKind &kind)
{
    DbCache *table = new_db_cache(LINE_KINDS[kind.lines].keys);
    if (table == nullptr) {
        perror(kind.table_failure);
        return nullptr;
    }
    FILE *file = open_db_file(name, "r");
    if (file == nullptr)
        return table;

    printf("Found a %s with ", name);
    // Room for the records at once: their texts take no more bytes than
    // their lines, and a line of the formats has at least 16 bytes. The
    // room is only a hint; a file of other lines just grows it.
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        table->entries.reserve((size_t)st.st_size / 16 + 1, (size_t)st.st_size + 3);
    // Every LF ends one record; once memory runs out the rest are only
    // counted, for the line above. What could be read is used.
    bool stored = true;
    long count = for_each_line(file, [&](const char *begin, const char *end, bool plain) {
        stored = stored && append_line(begin, end, plain, kind.lines, table->entries);
    });
    fclose(file);
    printf("%ld entries.\n", count < 0 ? 0 : count);
    if (count < 0 || !stored || !index_db_cache(table)) {
        perror(kind.array_failure);
        delete table;
        return nullptr;
    }
    return table;
}

// The fields of a line as the fixed record holds them.
void store_fields(const LineRecord &line, DbRecord &record)
{
    record.latitude = line.latitude;
    record.longitude = line.longitude;
    memcpy(record.address, line.address.text, line.address.length);
    record.address[line.address.length] = '\0';
    memcpy(record.name, line.name.text, line.name.length);
    record.name[line.name.length] = '\0';
    memcpy(record.info, line.info.text, line.info.length);
    record.info[line.info.length] = '\0';
}

void read_line_as(DbLineKind kind, const char *line, size_t length, DbRecord &record)
{
    LineRecord fields;
    LineCursor cursor = {line, line + length};
    LINE_KINDS[kind].read_fields(cursor, fields);
    store_fields(fields, record);
}

} // namespace

void read_host_line(const char *line, size_t length, DbRecord &record)
{
    read_line_as(HOST_LINES, line, length, record);
}

void read_net_line(const char *line, size_t length, DbRecord &record)
{
    read_line_as(NET_LINES, line, length, record);
}

void read_generic_line(const char *line, size_t length, DbRecord &record)
{
    read_line_as(GENERIC_LINES, line, length, record);
}

int count_records(const char *text, size_t length)
{
    int count = 0;
    for (const char *end = text + length; (text = (const char *)memchr(text, '\n', end - text));
         text++)
        count++;
    return count;
}

bool read_records(const char *text, size_t length, DbLineKind kind, DbEntries &entries)
{
    DbEntries records;
    if (!records.reserve((size_t)count_records(text, length), length + 3))
        return false;
    bool plain = memchr(text, '\0', length) == nullptr;
    const char *end = text + length;
    for (const char *lf; (lf = (const char *)memchr(text, '\n', (size_t)(end - text)));
         text = lf + 1)
        if (!append_line(text, lf, plain, kind, records))
            return false;
    entries.take(records);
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
