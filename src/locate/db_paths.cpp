// Paths of the location database files and opening them.
#include "locate/db_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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

FILE *open_db_file(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    std::string path;
    bool have_path = db_file_path(name, path);
    if (have_path && mode[0] != 'r' && is_personal(name))
        make_user_directory();
    FILE *file = have_path ? fopen(path.c_str(), mode) : nullptr;
    if (file == nullptr)
        report_open_failure(path, mode);
    return file;
}
