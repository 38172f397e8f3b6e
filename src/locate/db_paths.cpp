// Paths of the location database files and opening them.
#include "locate/db_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locate/db_files.h"

static const char *data_dir = HOPGLOBE_DATA_DIR;
const char *data_directory() { return data_dir; }
void set_data_directory(const char *path) { data_dir = path; }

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

int is_personal(const char *name) { return strncmp(name, "user", 4) == 0; }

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
    const char *home = home_directory();
    if (home == nullptr)
        return;
    std::string dir = std::string(home) + "/.hopglobe";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        perror(dir.c_str());
}

std::string follow_links(std::string path)
{
    constexpr int MOST_LINKS = 40; // as the kernel allows
    for (int hops = 0; hops < MOST_LINKS; hops++) {
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || length == (ssize_t)sizeof target)
            break;
        std::string link(target, (size_t)length);
        if (link[0] == '/')
            path = link;
        else
            path = path.substr(0, path.rfind('/') + 1) + link;
    }
    return path;
}

int open_regular_file(const char *path, int flags)
{
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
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
    int fd = have_path && flags >= 0 ? open_regular_file(path.c_str(), flags) : -1;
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
