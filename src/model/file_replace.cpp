#include "model/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string base_name(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// A number that another process, in this PID namespace or another, is
// unlikely to draw at the same time.
unsigned long random_tag()
{
    unsigned long tag = 0;
    if (getrandom(&tag, sizeof tag, GRND_NONBLOCK) != (ssize_t)sizeof tag)
        tag =
            (unsigned long)time(nullptr) ^ ((unsigned long)getpid() << 20) ^ (unsigned long)clock();
    return tag & 0xffffffffUL;
}

// True when the temporary file named in dir is one a save left behind: no
// writer holds it and it has not been written for a while.
bool left_behind(int dir, const char *name)
{
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool stale = false;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        long age = (long)(time(nullptr) - status.st_mtime);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale = age > STALE_TEMPORARY_SECONDS;
        else if (errno == ENOLCK || errno == EOPNOTSUPP)
            stale = age > STALE_UNLOCKABLE_SECONDS;
    }
    // Still holding the lock while removing it: a writer cannot have taken
    // the file in between, as writers lock only the files they make.
    if (stale)
        unlinkat(dir, name, 0);
    close(fd);
    return stale;
}

} // namespace

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool link_target(std::string &path)
{
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length == (ssize_t)sizeof target)
        return false;
    std::string link(target, (size_t)length);
    if (link[0] == '/')
        path = link;
    else
        path = path.substr(0, path.rfind('/') + 1) + link;
    return true;
}

std::string follow_links(std::string path)
{
    constexpr int MOST_LINKS = 40; // as the kernel allows
    for (int hops = 0; hops < MOST_LINKS && link_target(path); hops++) {
    }
    return path;
}

int create_beside(const std::string &target, mode_t mode, std::string &temporary)
{
    static unsigned attempt;
    bool keep_umask = mode == (mode_t)-1;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; tries++) {
        temporary = target + TEMPORARY_MARK + std::to_string(getpid()) + "-" +
                    std::to_string(attempt++) + "-" + std::to_string(random_tag());
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  keep_umask ? 0666 : 0600);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    // Made just now, so no other save takes it for stale before this lock
    // holds: they leave files alone for STALE_TEMPORARY_SECONDS. A file
    // system that cannot lock leaves the age alone to protect it.
    if (fd >= 0)
        flock(fd, LOCK_EX);
    if (fd >= 0 && !keep_umask && fchmod(fd, mode) != 0) {
        int saved = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

void remove_stale_temporaries(const std::string &target)
{
    std::string dir = directory_of(target);
    std::string prefix = base_name(target) + TEMPORARY_MARK;
    DIR *listing = opendir(dir.c_str());
    if (listing == nullptr)
        return;
    while (dirent *entry = readdir(listing)) {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            left_behind(dirfd(listing), entry->d_name);
    }
    closedir(listing);
}

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        size -= (size_t)done;
    }
    return true;
}

void sync_directory(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool write_file_atomically(const char *path, const std::string &text)
{
    std::string target = follow_links(path);
    struct stat old;
    bool existed = stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    remove_stale_temporaries(target);
    std::string temporary;
    int fd = create_beside(target, existed ? old.st_mode & 07777 : (mode_t)-1, temporary);
    if (fd < 0)
        return false;
    // Saved by root over another user's file, the file stays that user's.
    if (existed && (old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not the user's to give: the new file stays the user's.
    }
    bool written = write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    sync_directory(directory_of(target));
    return true;
}
