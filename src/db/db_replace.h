// Replacing a database file safely: under a lock that every instance of the
// program takes for that file, from a complete new file renamed over it.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

// A database file held under the lock.
struct LockedDbFile {
    std::string path;     // the name's path, for messages
    std::string target;   // the file itself, symbolic links followed
    int fd = -1;          // the file, open for reading and locked
    mode_t mode = 0;      // its permissions, which the new file takes
    bool created = false; // it was missing and has been made (empty) to hold the lock
};

// Opens the named database file (made empty when it is missing, the per-user
// directory too for a personal file) and waits for its lock. Returns false,
// after the open-failure line with mode "w", when there is no path, the file
// cannot be opened or made, or it is not a regular file (nothing is then
// locked or changed).
bool lock_db_file(const char *name, LockedDbFile &file);

// Makes text the contents of the locked file: written to a new file in the
// target's directory, synced, and renamed over the target, so the file is
// always either the old or the new contents. Temporary files that earlier
// saves left behind (their process gone) are removed first. Returns 1 when
// the new contents took the old ones' place; 0, after perror, when the old
// file stays as it was.
int replace_locked_file(LockedDbFile &file, const std::string &text);

// The same with the new contents written by write into the new file's
// descriptor (true when all of them were written).
int replace_locked_file_with(LockedDbFile &file, const std::function<bool(int fd)> &write);

// Releases the lock. A file that lock_db_file had to make is removed again
// when it was never saved, so a failed first save leaves no file behind.
void unlock_db_file(LockedDbFile &file, bool saved);
