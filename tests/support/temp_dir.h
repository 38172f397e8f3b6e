// A directory that lives as long as the object, removed with its contents.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string &path);
// Writes text to path, replacing it. Returns false on failure.
bool write_file(const std::string &path, const std::string &text);
bool file_exists(const std::string &path);

// Sets HOME for this process for the object's life and restores it after.
class ScopedHome {
public:
    explicit ScopedHome(const char *home); // null unsets HOME
    ~ScopedHome();

private:
    std::string saved_;
    bool had_;
};
