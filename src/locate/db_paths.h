// Where the location database files live and how their opening fails;
// shared by the reading, writing and adding code.
#pragma once

#include <string>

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

// The file that path names once every symbolic link in its last component is
// followed; path itself when that is no link. A link to a missing file gives
// the missing file's path, so a save creates the file the link points to.
std::string follow_links(std::string path);

// Opens path with the open(2) flags (O_CREAT making it 0666 less the umask)
// only when it is a regular file: a FIFO, a device or a directory is refused
// (-1, errno EINVAL) without ever blocking on it. The descriptor is
// close-on-exec and blocking; -1 with errno set on failure.
int open_regular_file(const char *path, int flags);
