// Writing the location database files: each save replaces the whole file.
#include "locate/db_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locate/db_paths.h"
#include "locate/geo_math.h"

namespace {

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

} // namespace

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
