#include "locate/as_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <map>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "db/mapped_files.h"
#include "model/file_replace.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

// The file: a header, the IPv4 ranges, the IPv6 ranges, then the names, all
// numbers little-endian.
//   header  8 bytes magic, u32 IPv4 count, u32 IPv6 count, u32 names size, u32 0
//   IPv4    u32 first, u32 last, u32 AS number, u32 name offset      (16 bytes)
//   IPv6    16 bytes first, 16 bytes last (network order), u32 AS, u32 name (40)
//   names   NUL-terminated UTF-8 texts; offset 0 is the empty text
// Each run is sorted by its first address, the ranges never overlap.

namespace {

const char MAGIC[8] = {'H', 'G', 'A', 'S', 'N', '\1', '\0', '\0'};
constexpr size_t HEADER_SIZE = 24;
constexpr size_t V4_SIZE = 16;
constexpr size_t V6_SIZE = 40;
// The order check at open runs on up to this many threads side by side, in
// parts of a run of this many bytes at least.
constexpr unsigned long long AS_CHECK_THREADS = 4;
constexpr unsigned long long AS_CHECK_PART_BYTES = 1 << 20;

uint32_t read_u32(const unsigned char *p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return le32toh(value);
}

// The order of two 16-byte addresses in network order, as memcmp's sign
// gives it, from two 64-bit words each (the order check at start-up
// compares every IPv6 range three times).
int compare_address(const unsigned char *a, const unsigned char *b)
{
    for (int half = 0; half < 2; half++) {
        uint64_t x, y;
        memcpy(&x, a + 8 * half, 8);
        memcpy(&y, b + 8 * half, 8);
        x = be64toh(x);
        y = be64toh(y);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A 16-byte address in network order as one number.
unsigned __int128 address_value(const unsigned char *p)
{
    uint64_t high, low;
    memcpy(&high, p, 8);
    memcpy(&low, p + 8, 8);
    return ((unsigned __int128)be64toh(high) << 64) | be64toh(low);
}

void put_u32(std::string &out, uint32_t value)
{
    value = htole32(value);
    out.append(reinterpret_cast<const char *>(&value), 4);
}

} // namespace

struct AsTableFile {
    const unsigned char *map = nullptr;
    size_t size = 0;
    uint32_t v4_count = 0, v6_count = 0, names_size = 0;
    const unsigned char *v4 = nullptr, *v6 = nullptr;
    const char *names = nullptr;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;       // its mapping, watched (db/mapped_files.h)
    bool dropped = false; // changed under the program: unmapped, never asked

    AsTableFile() = default;
    AsTableFile(const AsTableFile &) = delete;
    AsTableFile &operator=(const AsTableFile &) = delete;
    // The mapping goes with the table, however the table goes (the owner
    // destroyed, or replaced by another).
    ~AsTableFile()
    {
        if (map != nullptr && !dropped) {
            forget_mapped_file(watch);
            munmap(const_cast<unsigned char *>(map), size);
        }
    }
};

namespace {

using Table = AsTableFile;

// --- Reading the CSV ---

struct Range4 {
    uint32_t first, last, number;
    std::string name;
};
struct Range6 {
    unsigned char first[16], last[16];
    uint32_t number;
    std::string name;
};

// Splits one CSV line into its fields; a field may be quoted, with "" for a
// quote inside it.
std::vector<std::string> csv_fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

bool read_as_number(const std::string &text, uint32_t *number)
{
    std::string digits = text;
    if (digits.size() > 2 && (digits[0] == 'A' || digits[0] == 'a') &&
        (digits[1] == 'S' || digits[1] == 's'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long value = strtoull(digits.c_str(), nullptr, 10);
    if (value == 0 || value > 0xFFFFFFFFull)
        return false;
    *number = (uint32_t)value;
    return true;
}

// Reads one row into v4 or v6; false for a row that is no range.
bool read_row(const std::string &line, std::vector<Range4> *v4, std::vector<Range6> *v6)
{
    std::vector<std::string> fields = csv_fields(line);
    if (fields.size() < 3)
        return false;
    uint32_t number;
    if (!read_as_number(fields[2], &number))
        return false;
    std::string name = fields.size() > 3 ? fields[3] : "";
    in_addr a4, b4;
    in6_addr a6, b6;
    if (inet_pton(AF_INET, fields[0].c_str(), &a4) == 1 &&
        inet_pton(AF_INET, fields[1].c_str(), &b4) == 1) {
        Range4 range = {ntohl(a4.s_addr), ntohl(b4.s_addr), number, name};
        if (range.first > range.last)
            return false;
        v4->push_back(range);
        return true;
    }
    if (inet_pton(AF_INET6, fields[0].c_str(), &a6) == 1 &&
        inet_pton(AF_INET6, fields[1].c_str(), &b6) == 1) {
        Range6 range;
        memcpy(range.first, &a6, 16);
        memcpy(range.last, &b6, 16);
        range.number = number;
        range.name = name;
        if (memcmp(range.first, range.last, 16) > 0)
            return false;
        v6->push_back(range);
        return true;
    }
    return false;
}

// --- Looking up ---

const char *name_at(const Table &table, uint32_t offset)
{
    return offset < table.names_size ? table.names + offset : "";
}

// How many of count ranges, in the order of their first addresses, begin
// at or below an address, as begins_at_or_below(i) says of range i: the
// range after the last that may hold it.
template <class Test> uint32_t ranges_up_to(uint32_t count, Test begins_at_or_below)
{
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (begins_at_or_below(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool find4(const Table &table, uint32_t address, AsAnswer *answer, const char **name)
{
    // The last range whose first address is not above the address.
    uint32_t low = ranges_up_to(
        table.v4_count, [&](uint32_t i) { return read_u32(table.v4 + i * V4_SIZE) <= address; });
    if (low == 0)
        return false;
    const unsigned char *entry = table.v4 + (low - 1) * V4_SIZE;
    if (address > read_u32(entry + 4))
        return false;
    answer->number = read_u32(entry + 8);
    *name = name_at(table, read_u32(entry + 12));
    return answer->number != 0; // never written: a damaged table
}

bool find6(const Table &table, const unsigned char *address, AsAnswer *answer, const char **name)
{
    uint32_t low = ranges_up_to(table.v6_count, [&](uint32_t i) {
        return memcmp(table.v6 + i * V6_SIZE, address, 16) <= 0;
    });
    if (low == 0)
        return false;
    const unsigned char *entry = table.v6 + (low - 1) * V6_SIZE;
    if (memcmp(address, entry + 16, 16) > 0)
        return false;
    answer->number = read_u32(entry + 32);
    *name = name_at(table, read_u32(entry + 36));
    return answer->number != 0;
}

// One search of one table, all of it reading the mapping; the name found is
// copied out of it, so that no answer points into a mapping that may go.
struct Search {
    const Table *table;
    bool is_v4;
    uint32_t v4;
    const unsigned char *v6;
    bool found;
    AsAnswer answer;
};

void search_table(void *data)
{
    Search &search = *(Search *)data;
    const char *name = "";
    search.found = search.is_v4 ? find4(*search.table, search.v4, &search.answer, &name)
                                : find6(*search.table, search.v6, &search.answer, &name);
    if (search.found)
        copy_text(search.answer.name, name);
}

// The table's file changed under the program: it is unmapped (its line has
// been printed) and never asked again.
void drop_table(Table &table)
{
    forget_mapped_file(table.watch);
    munmap(const_cast<unsigned char *>(table.map), table.size);
    table.dropped = true;
}

// Checks the mapped file; the reason it is no table, or null.
const char *check_table(Table &table)
{
    if (table.size < HEADER_SIZE || memcmp(table.map, MAGIC, sizeof MAGIC) != 0)
        return "not an IP-to-AS table";
    table.v4_count = read_u32(table.map + 8);
    table.v6_count = read_u32(table.map + 12);
    table.names_size = read_u32(table.map + 16);
    unsigned long long expected = HEADER_SIZE + (unsigned long long)table.v4_count * V4_SIZE +
                                  (unsigned long long)table.v6_count * V6_SIZE + table.names_size;
    if (expected != table.size || table.names_size == 0)
        return "its size does not match its header";
    table.v4 = table.map + HEADER_SIZE;
    table.v6 = table.v4 + (size_t)table.v4_count * V4_SIZE;
    table.names = reinterpret_cast<const char *>(table.v6 + (size_t)table.v6_count * V6_SIZE);
    if (table.names[table.names_size - 1] != '\0')
        return "its names are not terminated";
    return nullptr;
}

// Reads size bytes at offset of fd; false when the file ends before.
bool read_at(int fd, unsigned char *out, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t got = pread(fd, out, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= (size_t)got;
        offset += got;
    }
    return true;
}

// What is wrong with a range, given the one before it (or null): the
// order a lookup relies on is each run sorted by its first address, no
// range ending before it begins, none overlapping the one before. A table
// that breaks it would answer wrongly (a binary search in an unsorted run
// misses, an overlap gives either AS). Null when the range is right.
const char *range_problem(bool v4, const unsigned char *entry, const unsigned char *previous)
{
    if (v4) {
        uint32_t first = read_u32(entry), last = read_u32(entry + 4);
        if (first > last)
            return "a range of it ends before it begins";
        if (previous != nullptr && first < read_u32(previous))
            return "its ranges are not in order";
        if (previous != nullptr && first <= read_u32(previous + 4))
            return "its ranges overlap";
        return nullptr;
    }
    if (compare_address(entry, entry + 16) > 0)
        return "a range of it ends before it begins";
    if (previous != nullptr && compare_address(entry, previous) < 0)
        return "its ranges are not in order";
    if (previous != nullptr && compare_address(entry, previous + 16) <= 0)
        return "its ranges overlap";
    return nullptr;
}

// One part of the order check: count ranges of a run from its range first
// on, each against the one before (the part before's last, for the first).
struct CheckPart {
    bool v4;
    off_t run_start; // the run's first range in the file
    uint32_t first, count;
    const char *problem; // what is wrong, the first in the part's order
};

const char *const CUT_SHORT = "it was cut short while it was read";

// Checks one part, reading the ranges from the file in pieces rather than
// through the mapping, which a lookup touches only a few pages of: the
// check leaves none of it resident.
void check_part(int fd, CheckPart &part)
{
    size_t entry_size = part.v4 ? V4_SIZE : V6_SIZE;
    unsigned char piece[V4_SIZE * V6_SIZE * 64];
    // The range before, from the piece before when it ended there.
    unsigned char before[V6_SIZE];
    const unsigned char *previous = nullptr;
    part.problem = nullptr;
    if (part.first > 0) {
        if (!read_at(fd, before, entry_size,
                     part.run_start + (off_t)((part.first - 1) * entry_size))) {
            part.problem = CUT_SHORT;
            return;
        }
        previous = before;
    }
    for (uint32_t done = 0; done < part.count;) {
        uint32_t n = std::min<uint32_t>(part.count - done, (uint32_t)(sizeof piece / entry_size));
        off_t offset = part.run_start + (off_t)((size_t)(part.first + done) * entry_size);
        if (!read_at(fd, piece, n * entry_size, offset)) {
            part.problem = CUT_SHORT;
            return;
        }
        // Each range against the one before in one comparison of its
        // first address with the last before and one with its own last;
        // a range that fails either is asked what is wrong with it.
        const unsigned char *end = piece + (size_t)n * entry_size;
        if (part.v4) {
            uint64_t after = previous != nullptr ? (uint64_t)read_u32(previous + 4) + 1 : 0;
            for (const unsigned char *entry = piece; entry < end; entry += V4_SIZE) {
                uint32_t first = read_u32(entry), last = read_u32(entry + 4);
                if (first < after || first > last) {
                    part.problem = range_problem(true, entry, previous);
                    if (part.problem != nullptr)
                        return;
                }
                after = (uint64_t)last + 1;
                previous = entry;
            }
        } else {
            for (const unsigned char *entry = piece; entry < end; entry += V6_SIZE) {
                unsigned __int128 first = address_value(entry), last = address_value(entry + 16);
                if (first > last ||
                    (previous != nullptr && first <= address_value(previous + 16))) {
                    part.problem = range_problem(false, entry, previous);
                    if (part.problem != nullptr)
                        return;
                }
                previous = entry;
            }
        }
        memcpy(before, previous, entry_size);
        previous = before;
        done += n;
    }
}

} // namespace

// The order check of one table, checked once at open: its runs cut into
// parts of about equal size that are checked side by side, each on a
// thread of its own (a large table's check is most of the data's cost at
// start-up). The file's first problem, in the file's order, is the
// table's. Begun before the table is opened (AsTables::begin_checks), it
// runs while the other sources open; it is taken only for the very file
// it read, as its identity and times say.
struct AsOrderCheck {
    int fd = -1;
    struct stat file = {};
    uint32_t v4_count = 0, v6_count = 0;
    std::vector<CheckPart> parts;
    std::vector<std::thread> threads;
    bool taken = false;

    AsOrderCheck(const AsOrderCheck &) = delete;
    AsOrderCheck &operator=(const AsOrderCheck &) = delete;

    // Begins the check of the file at fd (its own descriptor from now on)
    // with the counts of its header.
    AsOrderCheck(int descriptor, const struct stat &info, uint32_t v4, uint32_t v6)
        : fd(descriptor), file(info), v4_count(v4), v6_count(v6)
    {
        unsigned long long total =
            (unsigned long long)v4 * V4_SIZE + (unsigned long long)v6 * V6_SIZE;
        for (int run = 0; run < 2; run++) {
            bool is_v4 = run == 0;
            uint32_t count = is_v4 ? v4 : v6;
            unsigned long long bytes = (unsigned long long)count * (is_v4 ? V4_SIZE : V6_SIZE);
            if (count == 0)
                continue;
            // A small table is one part.
            unsigned long long n = bytes < AS_CHECK_PART_BYTES || total == 0
                                       ? 1
                                       : std::max(1ull, AS_CHECK_THREADS * bytes / total);
            off_t start = (off_t)(HEADER_SIZE + (is_v4 ? 0 : (size_t)v4 * V4_SIZE));
            for (unsigned long long i = 0; i < n; i++) {
                uint32_t first = (uint32_t)(count * i / n);
                uint32_t end = (uint32_t)(count * (i + 1) / n);
                parts.push_back({is_v4, start, first, end - first, nullptr});
            }
        }
        // Each part has a thread of its own (those that get none, when no
        // more can be made, are checked when the result is asked for).
        try {
            for (size_t i = 0; i < parts.size(); i++)
                threads.emplace_back([this, i] { check_part(fd, parts[i]); });
        } catch (const std::system_error &) {
        }
    }

    ~AsOrderCheck()
    {
        for (std::thread &thread : threads)
            thread.join();
        close(fd);
    }

    // Whether it is the check of the file open as info says, with these
    // counts: the same file, unchanged since (a change sets its times).
    bool is_of(const struct stat &info, uint32_t v4, uint32_t v6) const
    {
        return !taken && same_file_stamp(info, file) && v4 == v4_count && v6 == v6_count;
    }

    // Waits for the parts; the table's problem, or null.
    const char *result()
    {
        taken = true;
        for (std::thread &thread : threads)
            thread.join();
        for (size_t i = threads.size(); i < parts.size(); i++)
            check_part(fd, parts[i]);
        threads.clear();
        for (const CheckPart &part : parts)
            if (part.problem != nullptr)
                return part.problem;
        return nullptr;
    }
};

namespace {

// Checks the table open at fd now; the reason it is refused, or null.
const char *check_order(int fd, const Table &table)
{
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return "it cannot be read";
    struct stat info = {};
    AsOrderCheck check(own, info, table.v4_count, table.v6_count);
    return check.result();
}

} // namespace

bool build_as_table(const std::vector<std::string> &csv_paths, const std::string &path,
                    std::string *error, long *skipped)
{
    std::vector<Range4> v4;
    std::vector<Range6> v6;
    long left_out = 0;
    for (const std::string &csv : csv_paths) {
        FILE *file = fopen(csv.c_str(), "r");
        if (file == nullptr) {
            if (error)
                *error = csv + ": " + strerror(errno);
            return false;
        }
        char *line = nullptr;
        size_t capacity = 0;
        while (getline(&line, &capacity, file) >= 0)
            if (!read_row(line, &v4, &v6) && line[strspn(line, " \t\r\n")] != '\0')
                left_out++;
        free(line);
        bool failed = ferror(file);
        fclose(file);
        if (failed) {
            if (error)
                *error = csv + ": read error";
            return false;
        }
    }
    std::stable_sort(v4.begin(), v4.end(),
                     [](const Range4 &a, const Range4 &b) { return a.first < b.first; });
    std::stable_sort(v6.begin(), v6.end(), [](const Range6 &a, const Range6 &b) {
        return memcmp(a.first, b.first, 16) < 0;
    });

    std::string names(1, '\0');
    std::map<std::string, uint32_t> offsets;
    auto name_offset = [&](const std::string &name) -> uint32_t {
        if (name.empty() || name.find('\0') != std::string::npos)
            return 0;
        auto found = offsets.find(name);
        if (found != offsets.end())
            return found->second;
        uint32_t offset = (uint32_t)names.size();
        names += name;
        names += '\0';
        offsets[name] = offset;
        return offset;
    };

    std::string body4, body6;
    uint32_t count4 = 0, count6 = 0;
    bool any = false;
    uint32_t last4 = 0;
    for (const Range4 &range : v4) {
        if (any && range.first <= last4) {
            left_out++;
            continue;
        }
        put_u32(body4, range.first);
        put_u32(body4, range.last);
        put_u32(body4, range.number);
        put_u32(body4, name_offset(range.name));
        last4 = range.last;
        any = true;
        count4++;
    }
    const unsigned char *last6 = nullptr;
    for (const Range6 &range : v6) {
        if (last6 != nullptr && memcmp(range.first, last6, 16) <= 0) {
            left_out++;
            continue;
        }
        body6.append(reinterpret_cast<const char *>(range.first), 16);
        body6.append(reinterpret_cast<const char *>(range.last), 16);
        put_u32(body6, range.number);
        put_u32(body6, name_offset(range.name));
        last6 = range.last;
        count6++;
    }
    if (names.size() > 0xFFFFFFFFu) {
        if (error)
            *error = "too many names";
        return false;
    }
    std::string file(MAGIC, sizeof MAGIC);
    put_u32(file, count4);
    put_u32(file, count6);
    put_u32(file, (uint32_t)names.size());
    put_u32(file, 0);
    file += body4;
    file += body6;
    file += names;
    if (skipped)
        *skipped = left_out;
    if (!write_file_atomically(path.c_str(), file)) {
        if (error)
            *error = path + ": " + strerror(errno);
        return false;
    }
    return true;
}

AsTables::AsTables() = default;
AsTables::AsTables(AsTables &&) noexcept = default;
AsTables &AsTables::operator=(AsTables &&) noexcept = default;

AsTables::~AsTables() = default;

int AsTables::open(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        printf("Can't open the IP-to-AS table %s!\n", path);
        if (fd >= 0)
            close(fd);
        return 0;
    }
    for (const std::unique_ptr<Table> &known : tables_)
        if (known->device == info.st_dev && known->inode == info.st_ino) {
            close(fd);
            return 0;
        }
    if (tables_.size() == AS_MAX_TABLES) {
        printf("Skipped the IP-to-AS table %s: at most %d are used.\n", path, AS_MAX_TABLES);
        close(fd);
        return 0;
    }
    std::unique_ptr<Table> table(new Table());
    table->size = (size_t)info.st_size;
    const char *problem = "it is empty";
    if (table->size > 0) {
        void *map = mmap(nullptr, table->size, PROT_READ, MAP_PRIVATE, fd, 0);
        problem = "it cannot be mapped";
        if (map != MAP_FAILED) {
            table->map = static_cast<const unsigned char *>(map);
            problem = check_table(*table);
            if (problem == nullptr)
                problem = take_check(info, fd, *table);
        }
    }
    close(fd);
    if (problem != nullptr) {
        printf("Skipped %s: %s.\n", path, problem);
        return 0; // the table unmaps itself
    }
    table->path = path;
    table->device = info.st_dev;
    table->inode = info.st_ino;
    printf("Found the IP-to-AS table %s (%u IPv4 and %u IPv6 ranges).\n", path,
           (unsigned)table->v4_count, (unsigned)table->v6_count);
    table->watch = watch_mapped_file(path, _("IP-to-AS table"), table->map, table->size);
    tables_.push_back(std::move(table));
    return 1;
}

const char *AsTables::take_check(const struct stat &info, int fd, const AsTableFile &table)
{
    for (const std::unique_ptr<AsOrderCheck> &check : checks_)
        if (check->is_of(info, table.v4_count, table.v6_count))
            return check->result();
    return check_order(fd, table);
}

void AsTables::begin_checks()
{
    std::vector<std::string> paths;
    std::string own;
    if (user_directory(own))
        paths.push_back(own + "/" + AS_TABLE_FILE);
    paths.push_back(std::string(data_directory()) + "/" + AS_TABLE_FILE);
    for (const std::string &path : paths) {
        // Only what open would check: a regular file (a link is followed
        // only by open, after its owner is known) whose header says its
        // size.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info;
        unsigned char header[HEADER_SIZE];
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            !read_at(fd, header, sizeof header, 0) || memcmp(header, MAGIC, sizeof MAGIC) != 0) {
            close(fd);
            continue;
        }
        uint32_t v4 = read_u32(header + 8), v6 = read_u32(header + 12);
        unsigned long long expected = HEADER_SIZE + (unsigned long long)v4 * V4_SIZE +
                                      (unsigned long long)v6 * V6_SIZE + read_u32(header + 16);
        if (expected != (unsigned long long)info.st_size) {
            close(fd);
            continue;
        }
        checks_.push_back(std::make_unique<AsOrderCheck>(fd, info, v4, v6));
    }
}

void AsTables::open_all()
{
    struct stat info;
    std::string own;
    if (user_directory(own)) {
        std::string path = own + "/" + AS_TABLE_FILE;
        // The personal one only when it is the user's own.
        if (lstat(path.c_str(), &info) == 0) {
            if (is_own_personal_file(path))
                open(path.c_str());
            else
                printf("Can't open the IP-to-AS table %s!\n", path.c_str());
        }
    }
    std::string shared = std::string(data_directory()) + "/" + AS_TABLE_FILE;
    if (lstat(shared.c_str(), &info) == 0)
        open(shared.c_str());
    checks_.clear(); // those not taken are waited for
    fflush(stdout);
}

int AsTables::count() const
{
    return (int)tables_.size();
}

void AsTables::ranges(int index, uint32_t *v4, uint32_t *v6) const
{
    bool known = index >= 0 && index < count();
    *v4 = known ? tables_[index]->v4_count : 0;
    *v6 = known ? tables_[index]->v6_count : 0;
}

std::string AsTables::path(int index) const
{
    return index >= 0 && index < count() ? tables_[index]->path : std::string();
}

std::string AsTables::description(int index) const
{
    if (index < 0 || index >= count())
        return "";
    const std::string &path = tables_[index]->path;
    FILE *file = fopen((path + ".about").c_str(), "r");
    char line[256] = "";
    if (file != nullptr) {
        if (fgets(line, sizeof line, file) == nullptr)
            line[0] = '\0';
        fclose(file);
    }
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0')
        return line;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int AsTables::lookup(const char *address, AsAnswer *answer) const
{
    if (tables_.empty() || address == nullptr || answer == nullptr)
        return 0;
    in_addr v4;
    in6_addr v6;
    bool is_v4 = inet_pton(AF_INET, address, &v4) == 1;
    if (!is_v4) {
        if (inet_pton(AF_INET6, address, &v6) != 1)
            return 0;
        // An IPv4 address written as IPv6 is in the IPv4 ranges.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            memcpy(&v4.s_addr, v6.s6_addr + 12, 4);
            is_v4 = true;
        }
    }
    for (const std::unique_ptr<Table> &each : tables_) {
        Table &table = *each;
        // A file changed under the program is noticed here, or its fault
        // caught during the search: it is dropped and the next one asked.
        if (!table.dropped && !mapped_file_usable(table.watch))
            drop_table(table);
        if (table.dropped)
            continue;
        Search search = {&table, is_v4, ntohl(v4.s_addr), v6.s6_addr, false, {}};
        if (!read_mapped(table.watch, search_table, &search)) {
            drop_table(table);
            continue;
        }
        if (search.found) {
            *answer = search.answer;
            return 1;
        }
    }
    return 0;
}

bool AsTables::changed() const
{
    bool any = false;
    for (const std::unique_ptr<Table> &each : tables_) {
        Table &table = *each;
        if (!table.dropped && !mapped_file_usable(table.watch))
            drop_table(table);
        any = any || table.dropped;
    }
    return any;
}

std::vector<std::string> AsTables::dropped_lines() const
{
    std::vector<std::string> lines;
    for (const std::unique_ptr<Table> &table : tables_)
        if (table->dropped || mapped_file_dropped(table->watch))
            lines.push_back(dropped_file_line(_("IP-to-AS table"), table->path));
    return lines;
}

void find_as_number(const AsTables &tables, HostRecord *record)
{
    if (record == nullptr)
        return;
    record->as = HopAs();
    AsAnswer answer;
    if (tables.lookup(record->address, &answer)) {
        record->as.number = answer.number;
        copy_text(record->as.name, answer.name);
        record->as.origin = AS_FROM_TABLE;
    } else if (record->listing.as_number != 0) {
        // The table does not know the address: the AS the listing printed.
        record->as.number = record->listing.as_number;
        record->as.origin = AS_FROM_LISTING;
    }
}
