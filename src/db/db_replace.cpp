// Replacing database files under the program's lock.
#include "db/db_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_paths.h"
#include "model/file_replace.h"

namespace {

// Opens target for reading, making it when it is missing. -1 on failure.
int open_or_make(const std::string &target, bool &created, mode_t create_mode)
{
    created = false;
    int fd = open_regular_file(target.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = open_regular_file(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CREAT | O_EXCL, create_mode);
    created = fd >= 0;
    return fd;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool lock_db_file(const char *name, LockedDbFile &file)
{
    bool have_path = db_file_path(name, file.path);
    // A personal file is written only when it, its links and its directory
    // are the user's own.
    bool personal = is_personal(name);
    if (have_path && personal) {
        make_user_directory();
        std::string dir;
        user_directory(dir);
        if (!is_own_directory(dir)) {
            if (errno == EPERM)
                report_not_own(dir);
            have_path = false;
        }
    }
    // The lock belongs to the file that is there now: a save that was
    // waiting finds the file replaced when it gets the lock, and then
    // locks the new one instead, as often as that happens.
    int changes = 0; // links or files that came and went between two steps
    while (have_path && changes < 100) {
        if (!personal) {
            file.target = follow_links(file.path);
        } else if (!follow_own_links(file.path, file.target)) {
            report_not_own(file.path);
            break;
        }
        int fd = open_or_make(file.target, file.created, personal ? OWN_FILE_MODE : 0666);
        if (fd < 0) {
            if (errno != EEXIST && errno != ELOOP)
                break;
            changes++;
            continue;
        }
        struct stat locked, now;
        int status;
        while ((status = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (status == 0 && fstat(fd, &locked) == 0 && stat(file.target.c_str(), &now) == 0 &&
            same_file(locked, now)) {
            if (personal && !is_own(locked)) {
                close(fd);
                report_not_own(file.path);
                break;
            }
            file.fd = fd;
            file.mode = locked.st_mode & 07777;
            return true;
        }
        close(fd);
        if (status != 0)
            break;
    }
    report_open_failure(file.path, "w");
    return false;
}

int replace_locked_file(LockedDbFile &file, const std::string &text)
{
    return replace_locked_file_with(
        file, [&](int fd) { return write_all(fd, text.data(), text.size()); });
}

int replace_locked_file_with(LockedDbFile &file, const std::function<bool(int fd)> &write)
{
    remove_stale_temporaries(file.target);
    std::string temporary;
    int fd = create_beside(file.target, file.mode, temporary);
    bool written = fd >= 0 && write(fd) && fsync(fd) == 0;
    if (fd >= 0)
        written = close(fd) == 0 && written;
    written = written && rename(temporary.c_str(), file.target.c_str()) == 0;
    if (!written) {
        perror(file.path.c_str());
        if (fd >= 0)
            unlink(temporary.c_str());
        return 0;
    }
    sync_directory(directory_of(file.target));
    return 1;
}

void unlock_db_file(LockedDbFile &file, bool saved)
{
    if (file.fd < 0)
        return;
    if (file.created && !saved)
        unlink(file.target.c_str());
    close(file.fd);
    file.fd = -1;
}
