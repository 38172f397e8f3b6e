// Helpers the fuzz harnesses share: splitting an input into texts, handing
// bytes to loaders that read files, and checking fixed-size fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The input cut at every NUL byte into texts (at most max_parts; the last
// takes the rest, NULs dropped). Missing parts are empty.
std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t max_parts);

// A file holding exactly the given bytes, rewritten for each input. Its
// path begins with "/", so the database loaders take it as it stands.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Replaces the contents; returns the path.
    const std::string &write(const void *data, size_t size);
    const std::string &path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// A private scratch directory (in /dev/shm when it can be written), removed
// at exit.
const std::string &scratch_directory();

// Sends standard output (the loaders' diagnostic lines) to /dev/null so
// the fuzzer's own report on standard error stays readable.
void silence_standard_output();

// Stops the run with a report on standard error; libFuzzer keeps the input.
[[noreturn]] void fuzz_failure(const char *what, const std::string &detail = "");

// A fixed-size field must hold its NUL inside it.
template <size_t N> void check_terminated(const char (&field)[N], const char *what)
{
    if (memchr(field, '\0', N) == nullptr)
        fuzz_failure(what, "field not terminated");
}

// A text handed out by the core must end within a sane length.
inline void check_terminated_text(const char *text, const char *what)
{
    if (text == nullptr || memchr(text, '\0', 4096) == nullptr)
        fuzz_failure(what, "text not terminated");
}
