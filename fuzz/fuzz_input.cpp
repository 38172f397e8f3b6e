#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t max_parts)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\0' && parts.size() < max_parts)
            parts.emplace_back();
        else if (data[i] != '\0')
            parts.back().push_back((char)data[i]);
    }
    parts.resize(max_parts);
    return parts;
}

InputFile::InputFile()
{
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0)
        fuzz_failure("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile()
{
    close(fd_);
}

const std::string &InputFile::write(const void *data, size_t size)
{
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != (ssize_t)size)
        fuzz_failure("writing the input file");
    return path_;
}

namespace {
std::string scratch;
void remove_scratch()
{
    if (!scratch.empty()) {
        std::string command = "rm -rf '" + scratch + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", scratch.c_str());
    }
}
} // namespace

const std::string &scratch_directory()
{
    if (scratch.empty()) {
        // Memory-backed when there is such a place: the writers sync every
        // file they replace, which on a disk would be most of each run.
        const char *base = getenv("TMPDIR");
        if (access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hopglobe-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            fuzz_failure("mkdtemp");
        scratch = name.data();
        atexit(remove_scratch);
    }
    return scratch;
}

void silence_standard_output()
{
    fflush(stdout);
    if (freopen("/dev/null", "w", stdout) == nullptr)
        fuzz_failure("freopen /dev/null");
}

void fuzz_failure(const char *what, const std::string &detail)
{
    fprintf(stderr, "hopglobe fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ",
            detail.c_str());
    abort();
}
