// Replacing a file whole: the new contents go to a file beside it, which is
// synced and renamed over it, so the file is at every moment either its old
// or its new contents, and a save that fails (a full disk, a kill) leaves
// the old file as it was. Window-free; the database files, Save listing and
// the route's export all replace their files this way.
#pragma once

#include <string>

#include <sys/types.h>

// The directory part of path ("." when it has none).
std::string directory_of(const std::string &path);

// Follows the symbolic link at path one step: path becomes what the link
// names (relative to the link's directory). False when path is no link.
bool link_target(std::string &path);
// The file that path names once every symbolic link in its last component is
// followed; path itself when that is no link. A link to a missing file gives
// the missing file's path, so a save creates the file the link points to.
std::string follow_links(std::string path);

// What a save names its new file: the target's name, this text, the pid of
// the process, a counter and a random number.
constexpr char TEMPORARY_MARK[] = ".new-";

// A temporary file that no writer holds is left alone this long after it
// was last written, then taken for one an earlier save left behind. Where
// the file system cannot lock (an NFS mount without a lock service), the age
// alone decides, and it is longer.
constexpr int STALE_TEMPORARY_SECONDS = 60;
constexpr int STALE_UNLOCKABLE_SECONDS = 3600;

// A new empty file beside target, named with TEMPORARY_MARK, made with the
// permissions mode (or 0666 less the umask when mode is -1) and locked
// (flock) for as long as the descriptor is open, so that no other save takes
// it for a stale one. Returns its descriptor (temporary then holds its
// path), or -1 with errno set.
int create_beside(const std::string &target, mode_t mode, std::string &temporary);

// Temporary files of target that earlier saves left behind (a kill in the
// middle of a save) are removed: those that no writer holds locked and that
// were last written over STALE_TEMPORARY_SECONDS ago. A process id says
// nothing here, since another instance may run in another PID namespace (a
// container) or on another machine sharing the home.
void remove_stale_temporaries(const std::string &target);

// Writes all of data, going on after short writes and interruptions. False,
// errno set, on failure.
bool write_all(int fd, const char *data, size_t size);

// Makes a rename in dir last across a crash.
void sync_directory(const std::string &dir);

// Makes text the contents of the file at path (the file a symbolic link
// there points to, the link staying a link) as above; an existing file keeps
// its permissions and, where the user may give them, its owner and group.
// Only a regular file or a missing one is replaced. True when the new
// contents took the old ones' place; false with errno telling why (ENOSPC,
// EACCES, EISDIR ...) when the old file, if any, is unchanged.
bool write_file_atomically(const char *path, const std::string &text);
