// The add operations on the personal tables. Each changes only its own line
// of the personal file: under the file's lock it reads the file as it is on
// disk now, replaces the line of the record with the same key or adds one,
// keeps every other byte as it was, and replaces the file. The table is then
// read again from what was written, so it also holds what other instances
// of the program (or a person with an editor) put in the file meanwhile.
#include "db/db_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/blocks.h"
#include "db/db_lines.h"
#include "db/db_paths.h"
#include "db/db_replace.h"
#include "model/file_replace.h"
#include "model/fixed_text.h"

namespace {

// What tells the three kinds apart.
struct PersonalKind {
    const char *file;
    LineReader read_line;
    LineFormatter format_line;
    const char *(*key)(const DbRecord &);           // the field that finds a record
    void (*copy_key)(DbRecord &, const DbRecord &); // the key fields of a new record
    bool has_info;                                  // info is stored and replaced
    DbKey key_field;                                // key's field, for the table's index
    DbLineKind lines;
};

const char *name_key(const DbRecord &record)
{
    return record.name;
}
const char *address_key(const DbRecord &record)
{
    return record.address;
}

void copy_host_key(DbRecord &stored, const DbRecord &record)
{
    copy_text(stored.address, record.address);
    copy_text(stored.name, record.name);
}
void copy_address(DbRecord &stored, const DbRecord &record)
{
    copy_text(stored.address, record.address);
}
void copy_name(DbRecord &stored, const DbRecord &record)
{
    copy_text(stored.name, record.name);
}

const PersonalKind HOST_RECORDS = {"user_hosts.cache", read_host_line, format_host_line,
                                   name_key,           copy_host_key,  false,
                                   DB_KEY_NAME,        HOST_LINES};
const PersonalKind NET_RECORDS = {"user_networks.cache", read_net_line, format_net_line,
                                  address_key,           copy_address,  true,
                                  DB_KEY_ADDRESS,        NET_LINES};
const PersonalKind GENERIC_RECORDS = {
    "user_generic.cache", read_generic_line, format_generic_line, name_key, copy_name, true,
    DB_KEY_NAME,          GENERIC_LINES};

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

constexpr size_t SCAN_BLOCK = 8 << 20;

// Where the record's line goes in the file.
struct RecordPlace {
    bool found = false;       // a line with the key: [start, end) is replaced
    off_t start = 0, end = 0; // the line, LF included; both the end of the
                              // last complete line when none has the key
    DbRecord stored = {};     // the record of the line found
};

// Finds the first line of the locked file whose record has key: the file is
// read in blocks, and only the lines that hold the key's text are read as
// records, so a large file costs about one read. Lines that are no records
// are never found. False, after perror, on a read error or without memory.
bool find_record_line(const LockedDbFile &file, const PersonalKind &kind, const char *key,
                      RecordPlace &place)
{
    size_t key_length = strlen(key);
    size_t capacity = SCAN_BLOCK;
    char *buffer = (char *)new_block(capacity);
    if (buffer == nullptr) {
        perror(file.path.c_str());
        return false;
    }
    off_t at = 0;    // the file's offset of buffer[0]
    size_t kept = 0; // bytes of a line not complete yet, at the buffer's start
    for (;;) {
        ssize_t got = pread(file.fd, buffer + kept, capacity - kept, at + (off_t)kept);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            perror(file.path.c_str());
            free_block(buffer, capacity);
            return false;
        }
        size_t have = kept + (size_t)got;
        const char *last_lf = have ? (const char *)memrchr(buffer, '\n', have) : nullptr;
        size_t whole = last_lf ? (size_t)(last_lf + 1 - buffer) : 0;
        const char *end = buffer + whole;
        for (const char *from = buffer, *hit;
             key_length > 0 && from < end &&
             (hit = (const char *)memmem(from, (size_t)(end - from), key, key_length)) !=
                 nullptr;) {
            const char *line = (const char *)memrchr(buffer, '\n', (size_t)(hit - buffer));
            line = line ? line + 1 : buffer;
            const char *lf = (const char *)memchr(hit, '\n', (size_t)(end - hit));
            DbRecord stored;
            memset(&stored, 0, sizeof stored);
            if (kind.read_line(line, (size_t)(lf - line), stored) &&
                strcmp(kind.key(stored), key) == 0) {
                place.found = true;
                place.start = at + (line - buffer);
                place.end = at + (lf + 1 - buffer);
                place.stored = stored;
                free_block(buffer, capacity);
                return true;
            }
            from = lf + 1;
        }
        place.start = place.end = at + (off_t)whole;
        if (got == 0)
            break; // what follows the last LF is no line
        memmove(buffer, buffer + whole, have - whole);
        at += (off_t)whole;
        kept = have - whole;
        if (kept == capacity && !grow_block(buffer, capacity)) {
            perror(file.path.c_str());
            return false;
        }
    }
    free_block(buffer, capacity);
    return true;
}

// Copies length bytes of in, from offset on, to out's position: in the
// kernel where it can, else through a buffer.
bool copy_bytes(int in, off_t offset, off_t length, int out)
{
    bool kernel = true;
    std::string chunk;
    while (length > 0) {
        ssize_t done;
        if (kernel) {
            loff_t from = offset;
            done = copy_file_range(in, &from, out, nullptr, (size_t)length, 0);
            if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                             errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = false;
                chunk.resize(1 << 16);
                continue;
            }
        } else {
            size_t part = length < (off_t)chunk.size() ? (size_t)length : chunk.size();
            done = pread(in, &chunk[0], part, offset);
            if (done > 0 && !write_all(out, chunk.data(), (size_t)done))
                return false;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO; // the file is shorter than it was under the lock
            return false;
        }
        offset += done;
        length -= done;
    }
    return true;
}

// Replaces the locked file with its bytes before start, line, and its bytes
// from end on, written to a new file beside it that is synced and renamed
// over it. 1 = replaced; 0, after perror, when the old file stays.
int replace_line(LockedDbFile &file, off_t size, off_t start, off_t end, const std::string &line)
{
    return replace_locked_file_with(file, [&](int fd) {
        return copy_bytes(file.fd, 0, start, fd) && write_all(fd, line.data(), line.size()) &&
               copy_bytes(file.fd, end, size - end, fd);
    });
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

// The stamp of the file at path now; unknown when it cannot be opened.
FileStamp stamp_of_path(const std::string &path)
{
    int fd = open_regular_file(path.c_str(), O_RDONLY | O_NOFOLLOW);
    FileStamp stamp = stamp_of(fd);
    if (fd >= 0)
        close(fd);
    return stamp;
}

// The table becomes the records of the file as it is now, its indexes built
// anew. False (the table unchanged) when it cannot be read or without
// memory.
bool reload_table(DbCache *table, const LockedDbFile &file, const PersonalKind &kind)
{
    int fd = open_regular_file(file.target.c_str(), O_RDONLY | O_NOFOLLOW);
    FILE *stream = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (stream == nullptr) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    FileStamp stamp = stamp_of(fd);
    DbEntries entries;
    long count = 0;
    bool read = read_file_records(stream, kind.lines, entries, &count) && !ferror(stream);
    fclose(stream);
    if (!read)
        return false;
    table->entries.take(entries);
    // Without memory for an index the lookups scan: the answers stay.
    index_db_cache(table);
    table->file = stamp;
    return true;
}

// Saves record's line in the personal file and brings the table up to
// date: changed in place when it held the file as it was, else read again
// from the new file. 1 = written.
int save_record(DbCache *table, const DbRecord &record, const PersonalKind &kind)
{
    LockedDbFile file;
    if (!lock_db_file(kind.file, file)) {
        // A record that could not be stored is still used for this run.
        put_record_in_table(table, record, kind);
        table->file = FileStamp();
        return 0;
    }
    FileStamp before = stamp_of(file.fd);
    // No other program changed the file since the table last read or wrote
    // it.
    bool table_is_file = same_version(table->file, before);
    RecordPlace place;
    std::string line;
    int written = 0;
    if (find_record_line(file, kind, kind.key(record), place)) {
        if (place.found)
            replace_fields(place.stored, record, kind);
        if (kind.format_line(line, place.found ? place.stored : new_record(record, kind)))
            written = replace_line(file, before.size, place.start, place.end, line);
        else
            perror(file.path.c_str());
    }
    if (written && table_is_file && put_record_in_table(table, record, kind)) {
        table->file = stamp_of_path(file.target);
    } else if (!written || !reload_table(table, file, kind)) {
        // A record that could not be stored is still used for this run;
        // the next add reads the file again.
        put_record_in_table(table, record, kind);
        table->file = FileStamp();
    }
    unlock_db_file(file, written);
    return written;
}

int add_record(DbCache *table, const DbRecord *record, const PersonalKind &kind)
{
    if (table == nullptr || record == nullptr)
        return 0;
    return save_record(table, *record, kind);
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
