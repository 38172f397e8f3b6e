// Reading the location database files into their tables.
#include "db/db_files.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "db/blocks.h"
#include "db/db_lines.h"
#include "db/degrees.h"
#include "db/parts.h"
#include "model/blanks.h"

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

void LineCursor::skip_blanks()
{
    while (next < end && is_blank((unsigned char)*next))
        next++;
}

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
    while (is_blank(c));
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
    const char *stop =
        cursor.end - text > DEGREE_TEXT_LIMIT ? text + DEGREE_TEXT_LIMIT : cursor.end;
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

// 16 bytes side by side (the compiler's vectors: SSE2 and the like, plain
// words elsewhere).
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

bool has_binary(const char *begin, const char *end)
{
    // A whole part is looked through before it is read, 16 bytes at a time:
    // a byte below 0x20 but the blanks 9 to 13, or 0x7f.
    const char *c = begin;
    Bytes16 found = {};
    for (; end - c >= 16; c += 16) {
        Bytes16 b;
        memcpy(&b, c, sizeof b);
        Bytes16 control = b < 0x20;
        Bytes16 blank = (Bytes16)(b - 9) <= 4;
        found |= (control & ~blank) | (Bytes16)(b == 0x7f);
    }
    bool any = false;
    for (int i = 0; i < 16; i++)
        any |= found[i] != 0;
    for (; c < end; c++)
        any |= is_binary_byte((unsigned char)*c);
    return any;
}

// A line is a record when it holds no binary byte and every key field it is
// found by has a text. Any other line is kept in the file as it stands and
// becomes a record with empty texts, which nothing finds: read as a record,
// a NUL would cut a key short, and the line would be found by another key
// and written back without the rest of its text.
bool is_record(const LineRecord &record, int keys)
{
    return (!(keys & DB_KEY_ADDRESS) || record.address.length > 0) &&
           (!(keys & DB_KEY_NAME) || record.name.length > 0);
}

// Reads the line [line, lf) into record; false (record then empty, at 0, 0)
// when the line is no record. check_binary: the line may hold binary bytes.
bool read_line_fields(DbLineKind kind, const char *line, const char *lf, bool check_binary,
                      LineRecord &record)
{
    if (!check_binary || !has_binary(line, lf)) {
        LineCursor cursor = {line, lf};
        LINE_KINDS[kind].read_fields(cursor, record);
        if (is_record(record, LINE_KINDS[kind].keys))
            return true;
    }
    record = LineRecord();
    return false;
}

constexpr size_t READ_BLOCK = 8 << 20;

// One part of a text's lines, read by a thread of its own: its records go
// to rows first.., its texts from text_at on.
struct TextPart {
    const char *begin, *end; // whole lines
    DbLineKind kind;
    DbEntries *entries;
    size_t lines = 0;
    size_t first = 0;
    size_t text_at = 0, text_end = 0;
};

void count_part(TextPart &part)
{
    for (const char *at = part.begin;
         (at = (const char *)memchr(at, '\n', (size_t)(part.end - at))) != nullptr; at++)
        part.lines++;
}

void read_part(TextPart &part)
{
    // Only a part that holds a binary byte needs its lines looked at for
    // one; the texts of records hold none, not even a NUL.
    bool check_binary = has_binary(part.begin, part.end);
    size_t row = part.first, at = part.text_at;
    for (const char *line = part.begin, *lf;
         (lf = (const char *)memchr(line, '\n', (size_t)(part.end - line))) != nullptr;
         line = lf + 1) {
        LineRecord record;
        read_line_fields(part.kind, line, lf, check_binary, record);
        at += part.entries->place(row++, at, record.latitude, record.longitude, record.address.text,
                                  record.address.length, record.name.text, record.name.length,
                                  record.info.text, record.info.length, true);
    }
    part.text_end = at;
}

// Below this size a text is read by one thread.
constexpr size_t PARALLEL_BYTES = 4 << 20;

// Appends the records of the whole lines [text, end) to entries, the text
// cut into parts that threads of their own read side by side. *lines gets
// the number of lines in every case. False without memory; entries then
// keep the records they had.
bool append_lines(const char *text, const char *end, DbLineKind kind, DbEntries &entries,
                  size_t *lines)
{
    size_t bytes = (size_t)(end - text);
    size_t wanted = parts_for(bytes, PARALLEL_BYTES, LOADER_THREADS);
    std::vector<TextPart> parts;
    for (const char *begin = text; begin < end || parts.empty();) {
        const char *stop = end;
        if (parts.size() + 1 < wanted) {
            const char *cut = text + bytes * (parts.size() + 1) / wanted;
            const char *lf =
                cut < end ? (const char *)memchr(cut, '\n', (size_t)(end - cut)) : nullptr;
            stop = lf ? lf + 1 : end;
        }
        TextPart part;
        part.begin = begin;
        part.end = stop;
        part.kind = kind;
        part.entries = &entries;
        parts.push_back(part);
        begin = stop;
    }
    run_in_parts(parts.size(), [&](size_t p) { count_part(parts[p]); });
    // A record's texts take at most its line's bytes and two more (the line
    // holds their separators, its LF and degree texts besides).
    size_t first = (size_t)entries.size(), row = first;
    size_t text_start = entries.text_size(), room = 0;
    for (TextPart &part : parts) {
        part.first = row;
        part.text_at = text_start + room;
        row += part.lines;
        room += (size_t)(part.end - part.begin) + 2 * part.lines;
    }
    *lines = row - first;
    if (!entries.reserve(row - first, room))
        return false;
    run_in_parts(parts.size(), [&](size_t p) { read_part(parts[p]); });
    entries.placed(row, parts.back().text_end);
    return true;
}

// The number of LF characters of [text, end).
size_t count_lines(const char *text, const char *end)
{
    size_t lines = 0;
    for (; (text = (const char *)memchr(text, '\n', (size_t)(end - text))) != nullptr; text++)
        lines++;
    return lines;
}

} // namespace

bool grow_block(char *&buffer, size_t &size)
{
    char *bigger = (char *)resize_block(buffer, size, size * 2);
    if (bigger == nullptr) {
        free_block(buffer, size);
        return false;
    }
    buffer = bigger;
    size *= 2;
    return true;
}

bool read_file_records(FILE *file, DbLineKind kind, DbEntries &entries, long *count)
{
    size_t size = READ_BLOCK;
    char *buffer = (char *)new_block(size);
    *count = 0;
    if (buffer == nullptr)
        return false;
    bool stored = true;
    size_t kept = 0; // the start of a line whose LF has not been read yet
    for (size_t got; (got = fread(buffer + kept, 1, size - kept, file)) > 0;) {
        char *end = buffer + kept + got;
        char *last_lf = (char *)memrchr(buffer + kept, '\n', got);
        kept += got;
        if (last_lf != nullptr) {
            // Once memory has run out the rest is only counted.
            size_t lines = 0;
            if (stored)
                stored = append_lines(buffer, last_lf + 1, kind, entries, &lines);
            else
                lines = count_lines(buffer, last_lf + 1);
            *count += (long)lines;
            kept = (size_t)(end - (last_lf + 1));
            memmove(buffer, last_lf + 1, kept);
        }
        if (kept == size && !grow_block(buffer, size))
            return false;
    }
    free_block(buffer, size);
    return stored;
}

namespace {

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
    table->file = stamp_of(fileno(file));
    long count = 0;
    bool stored = read_file_records(file, kind.lines, table->entries, &count);
    fclose(file);
    printf("%ld entries.\n", count);
    if (!stored || !index_db_cache(table)) {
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

bool read_line_as(DbLineKind kind, const char *line, size_t length, DbRecord &record)
{
    LineRecord fields;
    bool readable = read_line_fields(kind, line, line + length, true, fields);
    store_fields(fields, record);
    return readable;
}

} // namespace

bool read_host_line(const char *line, size_t length, DbRecord &record)
{
    return read_line_as(HOST_LINES, line, length, record);
}

bool read_net_line(const char *line, size_t length, DbRecord &record)
{
    return read_line_as(NET_LINES, line, length, record);
}

bool read_generic_line(const char *line, size_t length, DbRecord &record)
{
    return read_line_as(GENERIC_LINES, line, length, record);
}

FileStamp stamp_of(int fd)
{
    FileStamp stamp;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return stamp;
    stamp.known = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

bool same_version(const FileStamp &a, const FileStamp &b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

int count_records(const char *text, size_t length)
{
    int count = 0;
    for (const char *end = text + length; (text = (const char *)memchr(text, '\n', end - text));
         text++)
        count++;
    return count;
}

double read_degrees(FILE *file, int axis)
{
    FileCursor cursor = {file};
    return read_degree_text(cursor, axis);
}

DbCache *load_hosts_cache(const char *name)
{
    return load_cache(name, HOST_KIND);
}
DbCache *load_nets_cache(const char *name)
{
    return load_cache(name, NET_KIND);
}
DbCache *load_generic_cache(const char *name)
{
    return load_cache(name, GENERIC_KIND);
}
