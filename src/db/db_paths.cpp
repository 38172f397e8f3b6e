// Paths of the location database files and opening them.
#include "db/db_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "model/file_replace.h"
#include "model/i18n.h"

// A copy of its own: callers may pass a text that ends before it is used.
static std::string data_dir = HOPGLOBE_DATA_DIR;
const char *data_directory()
{
    return data_dir.c_str();
}
void set_data_directory(const char *path)
{
    data_dir = path;
}

namespace {

// The home directory, or null when HOME is unset or empty: then there is no
// per-user directory and every personal file is one that cannot be opened.
const char *home_directory()
{
    const char *home = getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : nullptr;
}

// The open(2) flags of an fopen mode, or -1 for a mode it does not know.
int open_flags(const char *mode)
{
    bool update = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return update ? O_RDWR : O_RDONLY;
    case 'w':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT;
    case 'a':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

} // namespace

int is_personal(const char *name)
{
    return strncmp(name, "user", 4) == 0;
}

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

void make_user_directory()
{
    std::string dir;
    if (!user_directory(dir))
        return;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        perror(dir.c_str());
}

constexpr int MOST_LINKS = 40; // as the kernel allows

bool is_own(const struct stat &st)
{
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool follow_own_links(const std::string &path, std::string &target)
{
    target = path;
    for (int hops = 0; hops < MOST_LINKS; hops++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true; // the file itself, or a missing one to be made
        // A link's own mode is always writable by all: its owner decides.
        if (st.st_uid != geteuid()) {
            errno = EPERM;
            return false;
        }
        if (!link_target(target))
            return true;
    }
    errno = ELOOP;
    return false;
}

int open_own_file(const char *path, int flags, mode_t create_mode)
{
    std::string target;
    if (!follow_own_links(path, target))
        return -1;
    // A link put in place of the file after the walk is not followed.
    int fd = open_regular_file(target.c_str(), flags | O_NOFOLLOW, create_mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !is_own(st)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool is_own_directory(const std::string &path)
{
    std::string target;
    if (!follow_own_links(path, target))
        return false;
    int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool own = fstat(fd, &st) == 0 && is_own(st);
    close(fd);
    if (!own)
        errno = EPERM;
    return own;
}

bool user_directory(std::string &path)
{
    const char *home = home_directory();
    if (home == nullptr)
        return false;
    path = std::string(home) + "/.hopglobe";
    return true;
}

void report_not_own(const std::string &path)
{
    fprintf(stderr,
            _("hopglobe: %s is not used: it belongs to another user or others may "
              "write it.\n"),
            path.c_str());
}

bool is_own_personal_file(const std::string &path)
{
    std::string dir;
    if (!user_directory(dir) || !is_own_directory(dir)) {
        if (errno == EPERM)
            report_not_own(dir);
        return false;
    }
    int fd = open_own_file(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == EPERM)
            report_not_own(path);
        return false;
    }
    close(fd);
    return true;
}

int open_regular_file(const char *path, int flags, mode_t create_mode)
{
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, create_mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FILE *open_db_file(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    std::string path;
    bool have_path = db_file_path(name, path);
    if (have_path && mode[0] != 'r' && is_personal(name))
        make_user_directory();
    int flags = open_flags(mode);
    int fd = -1;
    if (have_path && flags >= 0 && is_personal(name)) {
        std::string dir;
        user_directory(dir);
        bool own_dir = is_own_directory(dir);
        if (own_dir)
            fd = open_own_file(path.c_str(), flags);
        if (fd < 0 && errno == EPERM)
            report_not_own(own_dir ? path : dir);
    } else if (have_path && flags >= 0) {
        fd = open_regular_file(path.c_str(), flags);
    }
    // Truncated only once it is known to be a file of ours to empty.
    if (fd >= 0 && mode[0] == 'w' && ftruncate(fd, 0) != 0) {
        close(fd);
        fd = -1;
    }
    FILE *file = fd >= 0 ? fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            close(fd);
        report_open_failure(path, mode);
    }
    return file;
}
