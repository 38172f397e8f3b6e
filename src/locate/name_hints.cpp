// Places from router names: the dictionary file, read into memory at
// start-up, and the lookup of its keys. The reader of names against it is
// locate/name_reading.cpp.
#include "locate/name_hints.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "model/fixed_text.h"

namespace {

const char HEADER[] = "# hopglobe place hints 1\n";

// The key of the line starting at offset: up to its first TAB.
size_t key_length(const PlaceHints &dictionary, uint32_t offset)
{
    const char *start = dictionary.text + offset;
    const char *end = dictionary.text + dictionary.size;
    const char *tab = static_cast<const char *>(memchr(start, '\t', (size_t)(end - start)));
    const char *newline = static_cast<const char *>(memchr(start, '\n', (size_t)(end - start)));
    const char *stop = tab != nullptr && (newline == nullptr || tab < newline) ? tab : newline;
    return stop != nullptr ? (size_t)(stop - start) : (size_t)(end - start);
}

int compare_key(const PlaceHints &dictionary, uint32_t offset, const char *key, size_t length)
{
    size_t have = key_length(dictionary, offset);
    int order = memcmp(dictionary.text + offset, key, std::min(have, length));
    if (order != 0)
        return order;
    return have < length ? -1 : have > length ? 1 : 0;
}

// Splits one line into a candidate; false for a line that is no hint.
bool read_candidate(const PlaceHints &dictionary, uint32_t offset, PlaceCandidate *out)
{
    const char *start = dictionary.text + offset;
    size_t rest = dictionary.size - offset;
    const char *newline = static_cast<const char *>(memchr(start, '\n', rest));
    size_t length = newline != nullptr ? (size_t)(newline - start) : rest;
    char line[256];
    if (length >= sizeof line)
        return false;
    memcpy(line, start, length);
    line[length] = '\0';
    char *fields[8];
    int count = 0;
    for (char *p = line; count < 8;) {
        fields[count++] = p;
        char *tab = strchr(p, '\t');
        if (tab == nullptr)
            break;
        *tab = '\0';
        p = tab + 1;
    }
    if (count < 8 || fields[1][0] == '\0' || fields[1][1] != '\0' ||
        !hint_kind_of(fields[1][0], &out->kind))
        return false;
    char *end;
    out->latitude = strtod(fields[2], &end);
    if (*end != '\0' || out->latitude < -90 || out->latitude > 90)
        return false;
    out->longitude = strtod(fields[3], &end);
    if (*end != '\0' || out->longitude < -180 || out->longitude > 180)
        return false;
    out->weight = strtol(fields[7], &end, 10);
    copy_text(out->country, fields[4]);
    copy_text(out->region, fields[5]);
    copy_text(out->place, fields[6]);
    return true;
}

} // namespace

PlaceHints::~PlaceHints() = default;

bool hint_kind_of(char letter, HintKind *kind)
{
    switch (letter) {
    case 'o':
    case 'c':
    case 'l':
    case 'n':
    case 'a':
    case 'm':
        *kind = static_cast<HintKind>(letter);
        return true;
    default:
        return false;
    }
}

std::vector<PlaceCandidate> look_up_place_key(const PlaceHints &dictionary, const std::string &key)
{
    std::vector<PlaceCandidate> found;
    if (dictionary.lines.empty() || key.empty())
        return found;
    auto first =
        std::lower_bound(dictionary.lines.begin(), dictionary.lines.end(), key,
                         [&](uint32_t offset, const std::string &k) {
                             return compare_key(dictionary, offset, k.data(), k.size()) < 0;
                         });
    for (auto it = first;
         it != dictionary.lines.end() && compare_key(dictionary, *it, key.data(), key.size()) == 0;
         ++it) {
        PlaceCandidate candidate;
        if (read_candidate(dictionary, *it, &candidate))
            found.push_back(candidate);
    }
    return found;
}

std::unique_ptr<PlaceHints> open_place_hints(const char *path)
{
    if (path == nullptr)
        return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Only a regular file: a pipe or a directory is no dictionary.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < (off_t)sizeof HEADER - 1 || (uint64_t)info.st_size > 0xffffffffu) {
        close(fd);
        printf("Skipped %s: it is no place-hint dictionary.\n", path);
        return nullptr;
    }
    // Read into memory in one piece rather than mapped: every page is read
    // once here anyway, and a file replaced or cut short under the running
    // program can then never fault a lookup.
    auto dictionary = std::make_unique<PlaceHints>();
    dictionary->storage.resize((size_t)info.st_size);
    size_t size = 0;
    while (size < dictionary->storage.size()) {
        ssize_t got = read(fd, &dictionary->storage[size], dictionary->storage.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += (size_t)got;
    }
    close(fd);
    dictionary->storage.resize(size);
    dictionary->text = dictionary->storage.data();
    dictionary->size = size;
    const char *text = dictionary->text;
    if (size < sizeof HEADER - 1 || memcmp(text, HEADER, sizeof HEADER - 1) != 0) {
        printf("Skipped %s: it is no place-hint dictionary.\n", path);
        return nullptr;
    }
    PlaceHints &d = *dictionary;
    // One pass over the lines: their starts, and the operators' domains.
    bool sorted = true;
    for (size_t at = sizeof HEADER - 1; at < size;) {
        const char *line = text + at;
        const char *newline = static_cast<const char *>(memchr(line, '\n', size - at));
        size_t length = newline != nullptr ? (size_t)(newline - line) : size - at;
        if (length > 0 && line[0] != '#') {
            if (sorted && !d.lines.empty() &&
                compare_key(d, d.lines.back(), line, key_length(d, (uint32_t)at)) > 0)
                sorted = false;
            d.lines.push_back((uint32_t)at);
            const char *tab = static_cast<const char *>(memchr(line, '\t', length));
            const char *at_sign = static_cast<const char *>(memchr(line, '@', length));
            if (at_sign != nullptr && tab != nullptr && at_sign < tab)
                d.domains.insert(std::string(at_sign + 1, tab));
        }
        at += length + 1;
    }
    // Set-up writes the lines in key order; one written by hand may not be.
    if (!sorted)
        std::stable_sort(d.lines.begin(), d.lines.end(), [&d](uint32_t a, uint32_t b) {
            return compare_key(d, a, d.text + b, key_length(d, b)) < 0;
        });
    d.path = path;
    // Its sources' attribution, which set-up writes beside it.
    std::string about = std::string(path) + ".about";
    if (FILE *file = fopen(about.c_str(), "r")) {
        char line[256] = "";
        if (fgets(line, sizeof line, file) != nullptr) {
            line[strcspn(line, "\r\n")] = '\0';
            d.description = line;
        }
        fclose(file);
    }
    printf("Found a %s with %d place hints.\n", path, place_hint_count(&d));
    fflush(stdout);
    return dictionary;
}

std::unique_ptr<PlaceHints> open_default_place_hints()
{
    const char *home = getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        std::string personal = std::string(home) + "/.hopglobe/" + PLACE_HINTS_FILE;
        struct stat info;
        // A personal file is read only when it is the user's own.
        if (stat(personal.c_str(), &info) == 0 && is_own_personal_file(personal))
            if (std::unique_ptr<PlaceHints> hints = open_place_hints(personal.c_str()))
                return hints;
    }
    std::string path = std::string(data_directory()) + "/" + PLACE_HINTS_FILE;
    return open_place_hints(path.c_str());
}

int place_hint_count(const PlaceHints *hints)
{
    return hints != nullptr ? (int)hints->lines.size() : 0;
}
