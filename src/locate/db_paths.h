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
