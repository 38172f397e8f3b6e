// The location database files: paths, the three line kinds, loading,
// writing and the add operations on the personal tables.
#include "locate/db_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fixed_text.h"
#include "locate/builtin_tables.h"
#include "locate/geo_math.h"

DbCache *hosts_cache, *site_hosts_cache, *user_hosts_cache, *networks_cache,
    *site_networks_cache, *user_networks_cache, *user_generic_cache, *builtin_site_cache;

static const char *data_dir = HOPGLOBE_DATA_DIR;
const char *data_directory() { return data_dir; }
void set_data_directory(const char *path) { data_dir = path; }

namespace {

constexpr int INFO_READ_LIMIT = 50;   // the reader stores at most this much
constexpr int DEGREE_TEXT_LIMIT = 31; // the program writes at most 10

// ---- Paths -----------------------------------------------------------------

int is_personal(const char *name) { return strncmp(name, "user", 4) == 0; }

// The home directory, or null when HOME is unset or empty: then there is no
// per-user directory and every personal file is one that cannot be opened.
const char *home_directory()
{
    const char *home = getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : nullptr;
}

// The path of a database file, following the three rules of open_db_file.
// Returns false (path then holds a text fit for messages) when there is none.
bool db_file_path(const char *name, std::string &path)
{
    if (is_personal(name)) {
        const char *home = home_directory();
        path = std::string(home ? home : "$HOME") + "/.hopglobe/" + name;
        return home != nullptr;
    }
    if (name[0] == '/')
        path = name;
    else
        path = std::string(data_directory()) + "/" + name;
    return true;
}

void report_open_failure(const std::string &path, const char *mode)
{
    printf("Can't open the database file %s!(In mode %s)\n", path.c_str(), mode);
}

// Creates the per-user directory, private to the user, when it is missing.
// The result is only a hint: the open that follows tells the real story.
void make_user_directory()
{
    const char *home = home_directory();
    if (home == nullptr)
        return;
    std::string dir = std::string(home) + "/.hopglobe";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        perror(dir.c_str());
}

// ---- Reading ---------------------------------------------------------------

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

void read_host_line(LineCursor &cursor, DbRecord &record)
{
    read_word(cursor, record.address, sizeof record.address);
    read_word(cursor, record.name, sizeof record.name);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
}

void read_net_line(LineCursor &cursor, DbRecord &record)
{
    read_word(cursor, record.address, sizeof record.address);
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    read_info(cursor, record.info);
}

void read_generic_line(LineCursor &cursor, DbRecord &record)
{
    record.latitude = read_degree_text(cursor, 0);
    record.longitude = read_degree_text(cursor, 1);
    read_word(cursor, record.name, sizeof record.name);
    read_info(cursor, record.info);
}

struct CacheKind {
    const char *table_failure;  // reported with perror
    const char *array_failure;
    void (*read_line)(LineCursor &, DbRecord &);
};

const CacheKind HOST_KIND = {"Couldn't malloc memory for hosts cache!",
                             "Couldn't malloc memory for hosts cache.", read_host_line};
const CacheKind NET_KIND = {"Couldn't malloc memory for net cache!",
                            "Couldn't malloc memory for net cache.", read_net_line};
const CacheKind GENERIC_KIND = {"Couldn't malloc memory for generic cache!",
                                "Couldn't malloc memory for generic cache.",
                                read_generic_line};

int count_lines(FILE *file)
{
    int count = 0;
    int c;
    while ((c = getc(file)) != EOF)
        if (c == '\n')
            count++;
    return count;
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
    int count = count_lines(file);
    printf("%d entries.\n", count);
    if (count > 0) {
        table->entries = (DbRecord *)calloc((size_t)count, sizeof(DbRecord));
        if (table->entries == nullptr) {
            perror(kind.array_failure);
            fclose(file);
            free(table);
            return nullptr;
        }
    }

    rewind(file);
    char *line = nullptr;
    size_t capacity = 0;
    // Exactly count records; if the file shrank since it was counted the
    // missing ones stay empty.
    for (int i = 0; i < count; i++) {
        ssize_t length = getline(&line, &capacity, file);
        if (length < 0)
            break;
        if (length > 0 && line[length - 1] == '\n')
            length--;
        LineCursor cursor = {line, line + length};
        kind.read_line(cursor, table->entries[i]);
    }
    free(line);
    table->count = count;
    fclose(file);
    return table;
}

// ---- Writing ---------------------------------------------------------------

// A database file being replaced: the lines go to a new file beside the old
// one, which is renamed over it only when every byte has reached the disk.
struct Replacement {
    std::string path;
    std::string temporary;
    FILE *file = nullptr;
};

// A new file beside path, created as fopen would create it (0666 less the
// umask) and then given the mode of the file it replaces, if there is one.
// Returns its descriptor, or -1.
int create_beside(const std::string &path, std::string &temporary)
{
    static unsigned attempt;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; tries++) {
        temporary = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    struct stat old;
    if (fd >= 0 && stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        fchmod(fd, old.st_mode & 07777) != 0) {
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    return fd;
}

// Returns false, after the open-failure line, when no new file can be made.
bool begin_replacement(const char *name, Replacement &r)
{
    bool have_path = db_file_path(name, r.path);
    if (have_path && is_personal(name))
        make_user_directory();
    int fd = have_path ? create_beside(r.path, r.temporary) : -1;
    if (fd >= 0)
        r.file = fdopen(fd, "w");
    if (r.file == nullptr) {
        if (fd >= 0) {
            close(fd);
            unlink(r.temporary.c_str());
        }
        report_open_failure(r.path, "w");
        return false;
    }
    return true;
}

// Makes the new file the database when written is true and nothing failed;
// otherwise removes it and leaves the old file as it was. Returns 1 when the
// new file took the old one's place.
int finish_replacement(Replacement &r, bool written)
{
    written = written && !ferror(r.file) && fflush(r.file) == 0 && fsync(fileno(r.file)) == 0;
    written = fclose(r.file) == 0 && written;
    written = written && rename(r.temporary.c_str(), r.path.c_str()) == 0;
    if (!written) {
        perror(r.path.c_str());
        unlink(r.temporary.c_str());
        return 0;
    }
    // The rename itself lasts across a crash only once the directory is on
    // the disk too.
    std::string dir = r.path.substr(0, r.path.rfind('/') + 1);
    int dir_fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return 1;
}

bool write_tabs(FILE *file, int count)
{
    for (int i = 0; i < count; i++)
        if (fputc('\t', file) == EOF)
            return false;
    return true;
}

bool write_host_line(FILE *file, const DbRecord &record, const char *latitude,
                     const char *longitude)
{
    return fprintf(file, "%s %s %s %s\n", record.address, record.name, latitude, longitude) >= 0;
}

// TABs put the latitude in column 16 and the info in column 48 (stops of 8)
// for a network of at most 15 characters.
bool write_net_line(FILE *file, const DbRecord &record, const char *latitude,
                    const char *longitude)
{
    if (fprintf(file, "%s", record.address) < 0)
        return false;
    if (!write_tabs(file, strlen(record.address) <= 7 ? 2 : 1))
        return false;
    int n = fprintf(file, "%s %s", latitude, longitude);
    if (n < 0)
        return false;
    int tabs = n <= 31 ? (31 - n) / 8 + 1 : n <= 38 ? 1 : 0;
    return write_tabs(file, tabs) && fprintf(file, "#%s\n", record.info) >= 0;
}

bool write_generic_line(FILE *file, const DbRecord &record, const char *latitude,
                        const char *longitude)
{
    return fprintf(file, "%s %s", latitude, longitude) >= 0 && write_tabs(file, 1) &&
           fprintf(file, "%s", record.name) >= 0 && write_tabs(file, 1) &&
           fprintf(file, "#%s\n", record.info) >= 0;
}

using LineWriter = bool (*)(FILE *, const DbRecord &, const char *, const char *);

int write_cache(const DbCache *table, const char *name, LineWriter write_line)
{
    // A table that failed to load must not empty the file it came from.
    Replacement r;
    if (table == nullptr || name == nullptr || !begin_replacement(name, r))
        return 0;
    bool written = true;
    for (int i = 0; i < table->count && written; i++) {
        const DbRecord &record = table->entries[i];
        char *latitude = format_degrees(record.latitude, 0);
        char *longitude = format_degrees(record.longitude, 1);
        written = latitude != nullptr && longitude != nullptr &&
                  write_line(r.file, record, latitude, longitude);
        free(latitude);
        free(longitude);
    }
    return finish_replacement(r, written);
}

// ---- Adding ----------------------------------------------------------------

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

FILE *open_db_file(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    std::string path;
    bool have_path = db_file_path(name, path);
    if (have_path && mode[0] != 'r' && is_personal(name))
        make_user_directory();
    FILE *file = have_path ? fopen(path.c_str(), mode) : nullptr;
    if (file == nullptr)
        report_open_failure(path, mode);
    return file;
}

double read_degrees(FILE *file, int axis)
{
    FileCursor cursor = {file};
    return read_degree_text(cursor, axis);
}

DbCache *load_hosts_cache(const char *name) { return load_cache(name, HOST_KIND); }
DbCache *load_nets_cache(const char *name) { return load_cache(name, NET_KIND); }
DbCache *load_generic_cache(const char *name) { return load_cache(name, GENERIC_KIND); }

int write_hosts_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, write_host_line);
}

int write_nets_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, write_net_line);
}

int write_generic_file(const DbCache *table, const char *name)
{
    return write_cache(table, name, write_generic_line);
}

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
