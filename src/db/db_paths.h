// Where the location database files live and how their opening fails;
// shared by the reading, writing and adding code.
#pragma once

#include <string>

#include <sys/stat.h>

// 1 when name is a personal file (below $HOME/.hopglobe/).
int is_personal(const char *name);

// The path of a database file, following the three rules of open_db_file.
// Returns false (path then holds a text fit for messages) when there is none.
bool db_file_path(const char *name, std::string &path);

// Prints "Can't open the database file <path>!(In mode <mode>)".
void report_open_failure(const std::string &path, const char *mode);

// Creates the per-user directory, private to the user, when it is missing.
// The result is only a hint: the open that follows tells the real story.
void make_user_directory();

// Opens path with the open(2) flags (O_CREAT making it create_mode less the
// umask) only when it is a regular file: a FIFO, a device or a directory is
// refused (-1, errno EINVAL) without ever blocking on it. The descriptor is
// close-on-exec and blocking; -1 with errno set on failure.
int open_regular_file(const char *path, int flags, mode_t create_mode = 0666);

// The user's own files. The personal files, their directory and the trace
// log are used only when they belong to the effective user and nobody else
// may write them; for a symbolic link, every link of the chain must belong
// to the user too. Anything else might be another user's plant: a root
// shell that kept a user's HOME would otherwise write wherever the user's
// links point.

// The mode personal files are made with (less the umask): a umask that
// lets the group write must not make a file the next run refuses.
constexpr mode_t OWN_FILE_MODE = 0644;

// True when st belongs to the effective user and neither the group nor
// others may write it.
bool is_own(const struct stat &st);

// Follows the symbolic links of path as follow_links (model/file_replace.h)
// does, into target, and returns false (errno EPERM) as soon as one of them
// is not the user's.
bool follow_own_links(const std::string &path, std::string &target);

// open_regular_file for a file that must be the user's own: path's links
// followed only while they are the user's, then the file itself checked
// once it is open. -1 with errno EPERM when something on the way is
// another's or writable by others (nothing is then written).
int open_own_file(const char *path, int flags, mode_t create_mode = OWN_FILE_MODE);

// True when the directory path (through its links) is the user's own and
// writable by nobody else; false, errno set, otherwise or when missing.
bool is_own_directory(const std::string &path);

// The per-user directory, $HOME/.hopglobe; false when HOME is unset or empty.
bool user_directory(std::string &path);

// Prints, on standard error, why path was not used: it is another user's,
// or others may write it.
void report_not_own(const std::string &path);

// For a reader of a file in the per-user directory that opens it itself (a
// database library, a loader): true when the directory and the file,
// through its links, are the user's own and writable by nobody else, as
// open_own_file checks them; false, after report_not_own, when one of them
// is not, and false when the file cannot be opened.
bool is_own_personal_file(const std::string &path);
