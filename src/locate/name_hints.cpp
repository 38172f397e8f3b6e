// Places from router names: the dictionary file, mapped with its index or
// read into memory at start-up, and the lookup of its keys. The reader of names against it is
// locate/name_reading.cpp.
#include "locate/name_hints.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "db/mapped_files.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

namespace {

const char HEADER[] = "# hopglobe place hints 1\n";
constexpr size_t HEADER_LENGTH = sizeof HEADER - 1;
// A line is read into a buffer of this size: a longer one is no hint.
constexpr size_t LONGEST_LINE = 255;
constexpr int FIELD_COUNT = 8;
// The file is read in pieces of this size, each looked through while it is
// fresh in the cache: every byte is fetched from memory once.
constexpr size_t READ_PIECE = 1u << 20;
// A dictionary with an index is hashed in parts by up to this many threads.
constexpr size_t READ_THREADS = 4;

struct Span {
    const char *text;
    size_t length;
};

bool is_digit(char c)
{
    return (unsigned)(c - '0') < 10;
}

// A degree field at p, ended by a tab before end: a decimal number
// ("51.4700", "-0.46", ".5") within limit of zero, the value strtod gives
// it. No "nan", no "inf", no exponent or hexadecimal (none of which a
// position is written as), and nothing around it. Read as it is looked
// through, once; returns the tab after it, or null when the field is no
// such number or has no tab after it.
const char *read_degree_field(const char *p, const char *end, double limit, double *value)
{
    const char *field = p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        p++;
    // The digits before the point and after it, each run in one loop.
    uint64_t mantissa = 0;
    const char *whole = p;
    for (; p < end && is_digit(*p); p++)
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    size_t digits = (size_t)(p - whole), decimals = 0;
    if (p < end && *p == '.') {
        const char *fraction = ++p;
        for (; p < end && is_digit(*p); p++)
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        decimals = (size_t)(p - fraction);
    }
    // Only a tab may end the number: anything else in the field makes it
    // no number, and a field without a tab after it is missing one.
    if (p == end || *p != '\t' || digits + decimals == 0)
        return nullptr;
    double magnitude;
    if (digits + decimals <= 15) {
        static const double TENS[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // Both exact, so the quotient is the correctly rounded value.
        magnitude = (double)mantissa / TENS[decimals];
    } else {
        // More digits than a double holds exactly: the library's reading.
        char text[LONGEST_LINE + 1];
        memcpy(text, field, (size_t)(p - field));
        text[p - field] = '\0';
        magnitude = std::fabs(g_ascii_strtod(text, nullptr));
    }
    if (!(magnitude <= limit))
        return nullptr;
    *value = negative ? -magnitude : magnitude;
    return p;
}

// Whether a line (without its newline) is a hint: its eight fields there
// (key, kind, latitude, longitude, country, region, place, weight; the
// last takes the rest of the line), at most LONGEST_LINE characters, a
// key, a kind it knows and a position on the earth. The line is looked
// through once, from its start to its seventh tab, each field read as it
// is passed; *at_sign gets the key's first "@", or null.
bool read_hint(const char *line, size_t length, Span fields[FIELD_COUNT], HintKind *kind,
               double *latitude, double *longitude, const char **at_sign = nullptr)
{
    if (length > LONGEST_LINE)
        return false;
    const char *end = line + length, *p = line;
    const char *at = nullptr;
    for (; p < end && *p != '\t'; p++)
        if (*p == '@' && at == nullptr)
            at = p;
    if (p == end || p == line)
        return false;
    fields[0] = {line, (size_t)(p - line)};
    if (at_sign != nullptr)
        *at_sign = at;
    // The kind: one letter it knows.
    if (end - p < 3 || p[2] != '\t' || !hint_kind_of(p[1], kind))
        return false;
    fields[1] = {p + 1, 1};
    p += 3;
    const char *tab = read_degree_field(p, end, 90.0, latitude);
    if (tab == nullptr)
        return false;
    fields[2] = {p, (size_t)(tab - p)};
    p = tab + 1;
    if ((tab = read_degree_field(p, end, 180.0, longitude)) == nullptr)
        return false;
    fields[3] = {p, (size_t)(tab - p)};
    p = tab + 1;
    for (int i = 4; i + 1 < FIELD_COUNT; i++) {
        tab = static_cast<const char *>(memchr(p, '\t', (size_t)(end - p)));
        if (tab == nullptr)
            return false;
        fields[i] = {p, (size_t)(tab - p)};
        p = tab + 1;
    }
    fields[FIELD_COUNT - 1] = {p, (size_t)(end - p)};
    return true;
}

int compare_keys(const char *a, size_t a_length, const char *b, size_t b_length)
{
    int order = memcmp(a, b, std::min(a_length, b_length));
    if (order != 0)
        return order;
    return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}

int compare_key(const PlaceHints &dictionary, const HintLine &line, const char *key, size_t length)
{
    return compare_keys(dictionary.text + line.offset, line.key_length, key, length);
}

// A line written with CR LF ends is read without its CR.
size_t without_carriage_return(const char *line, size_t length)
{
    return length > 0 && line[length - 1] == '\r' ? length - 1 : length;
}

// The line of a hint, without its newline.
Span line_of(const PlaceHints &dictionary, const HintLine &line)
{
    const char *start = dictionary.text + line.offset;
    size_t rest = dictionary.size - line.offset;
    const char *newline = static_cast<const char *>(memchr(start, '\n', rest));
    return {start,
            without_carriage_return(start, newline != nullptr ? (size_t)(newline - start) : rest)};
}

// A field into a fixed text, cut to fit.
template <size_t N> void copy_field(char (&out)[N], Span field)
{
    char text[LONGEST_LINE + 1];
    memcpy(text, field.text, field.length);
    text[field.length] = '\0';
    copy_text(out, text);
}

// The candidate of one hint's line (the reader let only hints in).
bool read_candidate(const PlaceHints &dictionary, const HintLine &hint, PlaceCandidate *out)
{
    Span line = line_of(dictionary, hint);
    Span fields[FIELD_COUNT];
    if (!read_hint(line.text, line.length, fields, &out->kind, &out->latitude, &out->longitude))
        return false;
    char weight[LONGEST_LINE + 1];
    memcpy(weight, fields[7].text, fields[7].length);
    weight[fields[7].length] = '\0';
    out->weight = strtol(weight, nullptr, 10);
    copy_field(out->country, fields[4]);
    copy_field(out->region, fields[5]);
    copy_field(out->place, fields[6]);
    return true;
}

// The reading of one file, line by line as its pieces come in.
class DictionaryReader {
public:
    explicit DictionaryReader(PlaceHints &dictionary) : d_(dictionary) {}

    // Looks through the lines of [at_, have) that are whole (all of them at
    // the end of the file). False as soon as the file shows it is no
    // dictionary (why() then says why).
    bool take(size_t have, bool at_end)
    {
        while (at_ < have) {
            const char *newline =
                static_cast<const char *>(memchr(d_.text + searched_, '\n', have - searched_));
            if (newline == nullptr && !at_end) {
                searched_ = have; // the line goes on in the next piece
                return true;
            }
            size_t end = newline != nullptr ? (size_t)(newline - d_.text) : have;
            if (!take_line(at_, end))
                return false;
            at_ = searched_ = end + 1;
        }
        return true;
    }

    // After the last piece: whether the whole file is a dictionary.
    bool finish()
    {
        if (hints_ == 0)
            return refuse("none of its lines is a place hint");
        return true;
    }

    const std::string &why() const { return why_; }
    long skipped() const { return lines_ - hints_; }
    bool sorted() const { return sorted_; }

private:
    bool refuse(const std::string &why)
    {
        why_ = why;
        return false;
    }

    bool take_line(size_t start, size_t end)
    {
        const char *line = d_.text + start;
        size_t length = without_carriage_return(line, end - start);
        if (length == 0 || line[0] == '#')
            return true;
        lines_++;
        Span fields[FIELD_COUNT];
        HintKind kind;
        double latitude, longitude;
        const char *at_sign = nullptr;
        if (read_hint(line, length, fields, &kind, &latitude, &longitude, &at_sign)) {
            HintLine hint = {(uint32_t)start, (uint32_t)fields[0].length};
            if (sorted_ && !d_.read_lines.empty() &&
                compare_key(d_, d_.read_lines.back(), line, hint.key_length) > 0)
                sorted_ = false;
            d_.read_lines.push_back(hint);
            hints_++;
            if (at_sign != nullptr)
                d_.domains.insert(std::string(at_sign + 1, line + hint.key_length));
        }
        if (lines_ == PLACE_HINTS_FIRST_LINES && hints_ == 0)
            return refuse("none of its first " + std::to_string(PLACE_HINTS_FIRST_LINES) +
                          " lines is a place hint");
        if (lines_ >= PLACE_HINTS_FIRST_LINES && lines_ - hints_ > hints_)
            return refuse(std::to_string(lines_ - hints_) + " of its first " +
                          std::to_string(lines_) + " lines are no place hints");
        return true;
    }

    PlaceHints &d_;
    size_t at_ = HEADER_LENGTH;       // the start of the next line
    size_t searched_ = HEADER_LENGTH; // how far its newline was looked for
    long lines_ = 0, hints_ = 0;
    bool sorted_ = true;
    std::string why_;
};

// The line that refuses path.
std::string skipped_line(const char *path, const std::string &why)
{
    return std::string("Skipped ") + path + ": " + why + ".\n";
}

// Prints the line that refuses path.
void skip(const char *path, const std::string &why)
{
    fputs(skipped_line(path, why).c_str(), stdout);
    fflush(stdout);
}

// Prints a line made while reading.
void print_line(const std::string &line)
{
    if (!line.empty()) {
        fputs(line.c_str(), stdout);
        fflush(stdout);
    }
}

// ---- The index made at set-up ------------------------------------------
//
// "<dictionary>.index" beside a dictionary holds what reading it gives: its
// hints' places in key order, its domains, the count of lines that are no
// hints, with the dictionary's size, modification time and a hash of its
// bytes. A start-up takes it for a dictionary of that size and time (as
// make and rsync judge a file unchanged), or else of those very bytes,
// instead of looking through every line; any other index (another file's,
// stale, damaged) is no index, and the lines are read.

const char INDEX_MAGIC[16] = "hopglobe hints4";

struct IndexHeader {
    char magic[16];
    uint64_t size;    // of the dictionary
    uint64_t hash;    // of its bytes (dictionary_hash)
    uint64_t hints;   // HintLine records after the header
    uint64_t skipped; // its lines that are no hints
    uint64_t domains; // bytes of the domains after them, each ended by a NUL
    // The dictionary's modification time in whole seconds (which a copy
    // that keeps times, an archive or a package keeps), or -1 when the
    // file was written in the second it was read in, so that a later
    // change within that second would not show in it: only its hash then
    // tells.
    int64_t modified;
};

// A hash of the bytes, 32 at a time in four lanes side by side (a
// start-up hashes the whole dictionary), then the rest eight at a time.
uint64_t text_hash(const char *text, size_t size)
{
    const uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    uint64_t lanes[4] = {0x243f6a8885a308d3ull ^ size, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                         0x082efa98ec4e6c89ull};
    for (; size >= 32; text += 32, size -= 32)
        for (int lane = 0; lane < 4; lane++) {
            uint64_t word;
            memcpy(&word, text + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * multiplier;
            lanes[lane] ^= lanes[lane] >> 31;
        }
    uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
    for (; size >= 8; text += 8, size -= 8) {
        uint64_t word;
        memcpy(&word, text, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 31;
    }
    uint64_t word = 0;
    memcpy(&word, text, size);
    hash = (hash ^ word) * multiplier;
    return hash ^ (hash >> 29);
}

// The hash of a dictionary's bytes: each READ_PIECE of them hashed by
// itself (so that the pieces can be hashed side by side as they are read),
// then the pieces' hashes in their order.
uint64_t piece_hashes_hash(const std::vector<uint64_t> &pieces, size_t size)
{
    uint64_t hash = 0x452821e638d01377ull ^ size;
    for (uint64_t piece : pieces) {
        hash = (hash ^ piece) * 0x9e3779b97f4a7c15ull;
        hash ^= hash >> 31;
    }
    return hash;
}

uint64_t dictionary_hash(const char *text, size_t size)
{
    std::vector<uint64_t> pieces;
    for (size_t at = 0; at < size; at += READ_PIECE)
        pieces.push_back(text_hash(text + at, std::min(READ_PIECE, size - at)));
    return piece_hashes_hash(pieces, size);
}

// Hashes the size bytes of a mapped dictionary at text where they lie, in
// parts of whole pieces side by side, each on a thread of its own that
// makes its pages present and hashes them (what a start-up with an index
// does with the dictionary, most of its cost); this thread hashes a part
// too. Every read of the mapping
// is guarded by its watch. The hash as dictionary_hash gives it; false
// (the file dropped) when the file was cut short meanwhile.
bool hash_mapped(int watch, const char *text, size_t size, uint64_t *hash)
{
    struct Part {
        const char *text;
        size_t size, first, end;
        uint64_t *hashes;
    };
    size_t pieces = (size + READ_PIECE - 1) / READ_PIECE;
    size_t parts = std::min(pieces, READ_THREADS);
    std::vector<uint64_t> hashes(pieces);
    std::vector<char> complete(parts, 0);
    auto hash_part = [&](size_t part) {
        Part p = {text, size, pieces * part / parts, pieces * (part + 1) / parts, hashes.data()};
        size_t from = p.first * READ_PIECE, to = std::min(p.end * READ_PIECE, size);
        // Its pages at once, rather than a fault for each few of them; a
        // file cut short meanwhile just makes fewer of them.
        madvise(const_cast<char *>(text) + from, to - from, MADV_POPULATE_READ);
        complete[part] = read_mapped(
            watch,
            [](void *data) {
                Part &p = *static_cast<Part *>(data);
                for (size_t piece = p.first; piece < p.end; piece++) {
                    size_t at = piece * READ_PIECE;
                    p.hashes[piece] = text_hash(p.text + at, std::min(READ_PIECE, p.size - at));
                }
            },
            &p);
    };
    std::vector<std::thread> threads;
    size_t part = 1;
    try {
        for (; part < parts; part++)
            threads.emplace_back(hash_part, part);
    } catch (const std::system_error &) {
    }
    // The first part is this thread's, and so is any that got no thread.
    hash_part(0);
    for (size_t rest = part; rest < parts; rest++)
        hash_part(rest);
    for (std::thread &thread : threads)
        thread.join();
    if (std::find(complete.begin(), complete.end(), 0) != complete.end())
        return false;
    *hash = piece_hashes_hash(hashes, size);
    return true;
}

std::string index_path(const char *path)
{
    return std::string(path) + ".index";
}

// The header of an index of length bytes for a dictionary of size bytes,
// or null when it is none, of another size or not as long as it says.
const IndexHeader *index_header(const char *index, size_t length, uint64_t size)
{
    if (length < sizeof(IndexHeader))
        return nullptr;
    const IndexHeader *header = reinterpret_cast<const IndexHeader *>(index);
    if (memcmp(header->magic, INDEX_MAGIC, sizeof INDEX_MAGIC) != 0 || header->size != size ||
        header->hints > size || header->domains > length ||
        length != sizeof(IndexHeader) + header->hints * sizeof(HintLine) + header->domains)
        return nullptr;
    return header;
}

// The index beside path mapped into d (its index_storage, watched), when
// it is a regular file whose header says it may be that of a dictionary of
// size bytes; its length in *length. False (nothing mapped) otherwise.
bool map_index(PlaceHints &d, const char *path, uint64_t size, size_t *length)
{
    std::string index = index_path(path);
    int fd = open(index.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    IndexHeader header;
    struct stat info;
    void *map = MAP_FAILED;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (uint64_t)info.st_size >= sizeof header &&
        (uint64_t)info.st_size <= PLACE_HINTS_MOST_BYTES &&
        pread(fd, &header, sizeof header, 0) == (ssize_t)sizeof header &&
        memcmp(header.magic, INDEX_MAGIC, sizeof INDEX_MAGIC) == 0 && header.size == size)
        map = mmap(nullptr, (size_t)info.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return false;
    *length = (size_t)info.st_size;
    d.index_storage = std::unique_ptr<char, HintBytes>(static_cast<char *>(map), {*length});
    d.index_watch = watch_mapped_file(index.c_str(), _("place-hint dictionary"), map, *length);
    return true;
}

// Whether the index of length bytes fits the dictionary: its places lie
// within the dictionary's bytes and its domains are ended. For an index
// not known to be of this very file (known_unchanged false), the hash of
// the bytes (dictionary_hash) must also be the index's, the bytes begin
// with the header and every place begin a line there. It reads both
// mappings and allocates nothing.
bool index_fits(const PlaceHints &d, const char *index, size_t length, bool known_unchanged,
                uint64_t hash)
{
    const IndexHeader *header = index_header(index, length, d.size);
    if (header == nullptr || header->hints == 0)
        return false;
    if (!known_unchanged && (header->hash != hash || d.size < HEADER_LENGTH ||
                             memcmp(d.text, HEADER, HEADER_LENGTH) != 0))
        return false;
    const HintLine *lines = reinterpret_cast<const HintLine *>(index + sizeof(IndexHeader));
    for (uint64_t i = 0; i < header->hints; i++) {
        const HintLine &line = lines[i];
        if (line.offset < HEADER_LENGTH || line.key_length == 0 || line.key_length > LONGEST_LINE ||
            line.offset + (uint64_t)line.key_length >= d.size)
            return false;
        if (!known_unchanged &&
            (d.text[line.offset - 1] != '\n' || d.text[line.offset + line.key_length] != '\t'))
            return false;
    }
    const char *domains = index + sizeof(IndexHeader) + header->hints * sizeof(HintLine);
    return header->domains == 0 || domains[header->domains - 1] == '\0';
}

// The dictionary at fd (a regular file, at path, as info says) mapped with
// the index beside it, when the index is its own: made from a file of its
// size and modification time, or else from its very bytes (which are then
// hashed where they lie rather than read). Its lines are not looked
// through: the index's places are its lines. From then on every lookup
// reads the mappings under their watches (db/mapped_files.h): a file
// changed, cut short or removed while the program runs is dropped with one
// line rather than faulting a lookup. Null (nothing left mapped or
// watched) when there is no index that may be its own, the index is not
// its own, or a file was cut short meanwhile: its lines are then read.
std::unique_ptr<PlaceHints> map_with_index(int fd, const char *path, const struct stat &info,
                                           long *skipped)
{
    size_t size = (size_t)info.st_size;
    auto dictionary = std::make_unique<PlaceHints>();
    PlaceHints &d = *dictionary;
    size_t length = 0;
    if (!map_index(d, path, size, &length))
        return nullptr;
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return nullptr;
    d.storage = std::unique_ptr<char, HintBytes>(static_cast<char *>(map), {size});
    d.text = d.storage.get();
    d.size = size;
    d.watch = watch_mapped_file(path, _("place-hint dictionary"), map, size);
    const char *index = d.index_storage.get();
    struct Copy {
        void *to;
        const char *from;
        size_t size;
    };
    auto copy_out = [](void *data) {
        Copy &c = *static_cast<Copy *>(data);
        memcpy(c.to, c.from, c.size);
    };
    IndexHeader header;
    Copy copy = {&header, index, sizeof header};
    if (!read_mapped(d.index_watch, copy_out, &copy))
        return nullptr;
    bool unchanged = header.modified >= 0 && header.modified == (int64_t)info.st_mtim.tv_sec;
    uint64_t hash = 0;
    if (!unchanged && !hash_mapped(d.watch, d.text, size, &hash))
        return nullptr;
    struct Fit {
        const PlaceHints *d;
        const char *index;
        size_t length;
        bool unchanged;
        uint64_t hash;
        bool fits;
    } fit = {&d, index, length, unchanged, hash, false};
    if (!read_mapped(
            d.watch,
            [](void *data) {
                Fit &f = *static_cast<Fit *>(data);
                f.fits = index_fits(*f.d, f.index, f.length, f.unchanged, f.hash);
            },
            &fit) ||
        !fit.fits)
        return nullptr;
    // Its domains copied out of the mapping (whose reads allocate nothing).
    std::string domains(header.domains, '\0');
    copy = {&domains[0], index + sizeof(IndexHeader) + header.hints * sizeof(HintLine),
            domains.size()};
    if (!read_mapped(d.index_watch, copy_out, &copy))
        return nullptr;
    d.lines = reinterpret_cast<const HintLine *>(index + sizeof(IndexHeader));
    d.line_count = header.hints;
    for (size_t at = 0; at < domains.size(); at += strlen(&domains[at]) + 1)
        d.domains.insert(&domains[at]);
    d.indexed = true;
    *skipped = (long)header.skipped;
    return dictionary;
}

} // namespace

PlaceHints::~PlaceHints()
{
    forget_mapped_file(watch);
    forget_mapped_file(index_watch);
}

void HintBytes::operator()(char *block) const
{
    munmap(block, size);
}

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
    if (dictionary.line_count == 0 || key.empty())
        return found;
    // A mapped dictionary (or its index) changed since is dropped here
    // (one line), or when a read of it faults; from then on it gives
    // nothing. The reads
    // of the mapping allocate nothing: the rows are kept after each.
    if (!mapped_file_usable(dictionary.watch) || !mapped_file_usable(dictionary.index_watch))
        return found;
    struct Rows {
        const PlaceHints *d;
        const std::string *key;
        size_t first, end;
    } rows = {&dictionary, &key, 0, 0};
    bool read = read_mapped(
        dictionary.watch,
        [](void *data) {
            Rows &r = *static_cast<Rows *>(data);
            const HintLine *lines = r.d->lines, *last = lines + r.d->line_count;
            auto before = [&](const HintLine &line, const std::string &k) {
                return compare_key(*r.d, line, k.data(), k.size()) < 0;
            };
            const HintLine *first = std::lower_bound(lines, last, *r.key, before), *end = first;
            while (end != last && compare_key(*r.d, *end, r.key->data(), r.key->size()) == 0)
                ++end;
            r.first = (size_t)(first - lines);
            r.end = (size_t)(end - lines);
        },
        &rows);
    for (size_t i = rows.first; read && i < rows.end; i++) {
        struct Row {
            const PlaceHints *d;
            const HintLine *line;
            PlaceCandidate candidate;
            bool is_hint;
        } row = {&dictionary, &dictionary.lines[i], {}, false};
        read = read_mapped(
            dictionary.watch,
            [](void *data) {
                Row &r = *static_cast<Row *>(data);
                r.is_hint = read_candidate(*r.d, *r.line, &r.candidate);
            },
            &row);
        if (read && row.is_hint)
            found.push_back(row.candidate);
    }
    if (!read)
        found.clear();
    return found;
}

namespace {

// The dictionary at fd (a regular file of size bytes) read into memory
// and its lines looked through, in pieces as they are read: a file replaced
// or cut short under the program can then never fault a lookup. Null with
// the reason in *why when it is no dictionary; *skipped gets the count of
// its lines that are no hints.
std::unique_ptr<PlaceHints> read_dictionary_lines(int fd, size_t capacity, long *skipped,
                                                  std::string *why)
{
    // The buffer is of the file's size (which is within bounds), all of it
    // read into, its pages all made at once (a fault for each page as the
    // read fills it costs as much again as the read).
    void *block = mmap(nullptr, capacity + 1, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) {
        *why = strerror(errno);
        return nullptr;
    }
    auto dictionary = std::make_unique<PlaceHints>();
    PlaceHints &d = *dictionary;
    d.storage = std::unique_ptr<char, HintBytes>((char *)block, {capacity + 1});
    d.text = d.storage.get();
    DictionaryReader reader(d);
    size_t size = 0;
    bool header_checked = false;
    *why = "it is no place-hint dictionary";
    for (bool at_end = false; !at_end;) {
        size_t want = std::min(READ_PIECE, capacity - size);
        ssize_t got = want > 0 ? read(fd, d.storage.get() + size, want) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        at_end = got <= 0; // the end, or a file cut short while it was read
        if (got > 0)
            size += (size_t)got;
        d.size = size;
        if (!header_checked && (size >= HEADER_LENGTH || at_end)) {
            header_checked = true;
            if (size < HEADER_LENGTH || memcmp(d.text, HEADER, HEADER_LENGTH) != 0)
                return nullptr;
        }
        if (header_checked && !reader.take(size, at_end)) {
            *why = reader.why();
            return nullptr;
        }
    }
    if (!reader.finish()) {
        *why = reader.why();
        return nullptr;
    }
    // Set-up writes the lines in key order; one written by hand may not be.
    if (!reader.sorted())
        std::stable_sort(d.read_lines.begin(), d.read_lines.end(),
                         [&d](const HintLine &a, const HintLine &b) {
                             return compare_key(d, a, d.text + b.offset, b.key_length) < 0;
                         });
    d.lines = d.read_lines.data();
    d.line_count = d.read_lines.size();
    *skipped = reader.skipped();
    return dictionary;
}

// Reads the dictionary at path as open_place_hints does, printing nothing:
// the line to print (if any) goes into line, the file's status when it
// was opened into *file (st_ino 0 when it was not).
std::unique_ptr<PlaceHints> read_place_hints(const char *path, std::string &line, struct stat *file)
{
    file->st_ino = 0;
    if (path == nullptr)
        return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            line = skipped_line(path, strerror(errno));
        return nullptr;
    }
    struct stat &info = *file;
    // Only a regular file: a FIFO, a directory or a device is no dictionary,
    // and would block the reader or never end.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        info.st_ino = 0;
        close(fd);
        line = skipped_line(path, "it is not a regular file");
        return nullptr;
    }
    if ((uint64_t)info.st_size > PLACE_HINTS_MOST_BYTES) {
        close(fd);
        line = skipped_line(path, "it is larger than the " +
                                      std::to_string(PLACE_HINTS_MOST_BYTES >> 20) +
                                      " MiB a place-hint dictionary may be");
        return nullptr;
    }
    long skipped = 0;
    // With an index that may be this file's, the file is mapped and the
    // index taken, its lines not looked through.
    std::unique_ptr<PlaceHints> dictionary;
    if (info.st_size > 0)
        dictionary = map_with_index(fd, path, info, &skipped);
    if (dictionary == nullptr) {
        std::string why;
        dictionary = read_dictionary_lines(fd, (size_t)info.st_size, &skipped, &why);
        if (dictionary == nullptr) {
            close(fd);
            line = skipped_line(path, why);
            return nullptr;
        }
    }
    close(fd);
    PlaceHints &d = *dictionary;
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
    char found[PATH_MAX + 128];
    if (skipped > 0)
        snprintf(found, sizeof found,
                 "Found a %s with %d place hints; skipped %ld lines that are none.\n", path,
                 place_hint_count(&d), skipped);
    else
        snprintf(found, sizeof found, "Found a %s with %d place hints.\n", path,
                 place_hint_count(&d));
    line = found;
    return dictionary;
}

// A dictionary read on a thread, with its line and its file's status.
struct HintsRead {
    std::unique_ptr<PlaceHints> hints;
    std::string line;
    struct stat file = {};
};

// $HOME/.hopglobe/place_hints.tsv, or "" without a HOME.
std::string personal_path()
{
    const char *home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return "";
    return std::string(home) + "/.hopglobe/" + PLACE_HINTS_FILE;
}

} // namespace

std::unique_ptr<PlaceHints> open_place_hints(const char *path)
{
    std::string line;
    struct stat file;
    std::unique_ptr<PlaceHints> hints = read_place_hints(path, line, &file);
    print_line(line);
    return hints;
}

struct PlaceHintsReading {
    std::string path;
    std::future<HintsRead> read;
};

std::shared_ptr<PlaceHintsReading> begin_default_place_hints()
{
    // The personal one when there is one (it is read first), if it is a
    // regular file; else the shared one. Whose it is is asked when it is
    // taken.
    std::string personal = personal_path();
    struct stat info;
    bool has_personal = !personal.empty() && lstat(personal.c_str(), &info) == 0;
    if (has_personal && !S_ISREG(info.st_mode))
        return nullptr;
    auto reading = std::make_shared<PlaceHintsReading>();
    reading->path =
        has_personal ? personal : std::string(data_directory()) + "/" + PLACE_HINTS_FILE;
    try {
        reading->read = std::async(std::launch::async, [path = reading->path] {
            HintsRead read;
            read.hints = read_place_hints(path.c_str(), read.line, &read.file);
            return read;
        });
    } catch (const std::system_error &) {
        return nullptr;
    }
    return reading;
}

namespace {

// The dictionary at path: what begun read when it read that very file (its
// line printed now), else read now. What a thread read is taken for the
// very file it read; another (replaced, changed or made since) is read
// again.
std::unique_ptr<PlaceHints> take_or_open(PlaceHintsReading *begun, const std::string &path)
{
    if (begun != nullptr && begun->path == path && begun->read.valid()) {
        HintsRead read = begun->read.get();
        struct stat now;
        bool opened = read.file.st_ino != 0;
        bool there = stat(path.c_str(), &now) == 0;
        if (opened ? there && same_file_stamp(read.file, now) : !there) {
            print_line(read.line);
            return std::move(read.hints);
        }
    }
    return open_place_hints(path.c_str());
}

} // namespace

std::unique_ptr<PlaceHints> open_default_place_hints(PlaceHintsReading *begun)
{
    std::string personal = personal_path();
    if (!personal.empty()) {
        struct stat info;
        // A personal file is read only when it is the user's own (another
        // user's says so on standard error) and a regular file.
        if (lstat(personal.c_str(), &info) == 0) {
            if (is_own_personal_file(personal)) {
                if (std::unique_ptr<PlaceHints> hints = take_or_open(begun, personal))
                    return hints;
            } else if (errno == EINVAL) {
                skip(personal.c_str(), "it is not a regular file");
            } else if (errno != EPERM) {
                skip(personal.c_str(), strerror(errno));
            }
        }
    }
    return take_or_open(begun, std::string(data_directory()) + "/" + PLACE_HINTS_FILE);
}

int place_hint_count(const PlaceHints *hints)
{
    return hints != nullptr ? (int)hints->line_count : 0;
}

bool place_hints_changed(const PlaceHints *hints)
{
    return hints != nullptr &&
           (!mapped_file_usable(hints->watch) || !mapped_file_usable(hints->index_watch));
}

std::string place_hints_dropped_line(const PlaceHints *hints)
{
    if (hints == nullptr)
        return "";
    if (mapped_file_dropped(hints->watch))
        return dropped_file_line(_("place-hint dictionary"), hints->path);
    if (mapped_file_dropped(hints->index_watch))
        return dropped_file_line(_("place-hint dictionary"), index_path(hints->path.c_str()));
    return "";
}

bool dictionary_settled(const struct stat &file)
{
    // A file's times come from a clock that may lag the one read here by a
    // few milliseconds.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long since =
        ((long long)now.tv_sec - (file.st_mtim.tv_sec + 1)) * 1000 + (now.tv_nsec / 1000000);
    return since >= 50;
}

bool write_place_hints_index(const char *path)
{
    // Its lines read as they are without an index: an index there now
    // goes first.
    unlink(index_path(path).c_str());
    struct stat before, after;
    bool known = stat(path, &before) == 0;
    bool settled = known && dictionary_settled(before);
    std::unique_ptr<PlaceHints> d = open_place_hints(path);
    long skipped = 0;
    if (d == nullptr)
        return false;
    // Its time stands for its bytes only when it is the file read, and a
    // change after the reading would show in its time.
    bool unchanged = known && stat(path, &after) == 0 && same_file_stamp(before, after);
    // The count of lines that are none, as the reading printed it, is
    // counted again here.
    for (const char *at = d->text + HEADER_LENGTH, *end = d->text + d->size; at < end;) {
        const char *newline = static_cast<const char *>(memchr(at, '\n', (size_t)(end - at)));
        size_t length = without_carriage_return(at, (newline ? newline : end) - at);
        Span fields[FIELD_COUNT];
        HintKind kind;
        double latitude, longitude;
        if (length > 0 && at[0] != '#' &&
            !read_hint(at, length, fields, &kind, &latitude, &longitude))
            skipped++;
        at = newline ? newline + 1 : end;
    }
    std::string domains;
    for (const std::string &domain : d->domains)
        domains.append(domain).push_back('\0');
    IndexHeader header = {};
    memcpy(header.magic, INDEX_MAGIC, sizeof INDEX_MAGIC);
    header.size = d->size;
    header.hash = dictionary_hash(d->text, d->size);
    header.hints = d->line_count;
    header.skipped = (uint64_t)skipped;
    header.domains = domains.size();
    header.modified = settled && unchanged ? (int64_t)before.st_mtim.tv_sec : -1;
    std::string part = index_path(path) + ".part";
    FILE *file = fopen(part.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(&header, sizeof header, 1, file) == 1 &&
                   fwrite(d->lines, sizeof(HintLine), d->line_count, file) == d->line_count &&
                   fwrite(domains.data(), 1, domains.size(), file) == domains.size();
    if (fclose(file) != 0 || !written || rename(part.c_str(), index_path(path).c_str()) != 0) {
        unlink(part.c_str());
        return false;
    }
    return true;
}
