// Places from router names: the geographic hints operators put in the names
// of their routers (IATA codes "lhr", CLLI-style codes "asbnva", UN/LOCODEs
// "usqas", city names "frankfurt", operators' own codes), read against a
// dictionary file opened once at start-up. Window-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/host_list.h"

struct stat;

// The dictionary's file in the data directory.
constexpr const char *PLACE_HINTS_FILE = "place_hints.tsv";

// The largest dictionary that is read (the shared one is a few MiB): a
// larger file is refused before a byte of it is read.
constexpr size_t PLACE_HINTS_MOST_BYTES = 64u << 20;
// A file none of whose first lines (comments and blank lines aside) is a
// hint is no dictionary, and neither is one with more lines that are no
// hint than hints: either is refused as soon as it shows.
constexpr int PLACE_HINTS_FIRST_LINES = 100;

// One hint of the dictionary: where its line starts and how long its key is.
struct HintLine {
    uint32_t offset;
    uint32_t key_length;
};

// Frees the block a dictionary file is read into, of size bytes.
struct HintBytes {
    size_t size = 0;
    void operator()(char *block) const;
};

// A dictionary file in memory (one hint a line, sorted by key; see
// data/make_place_hints.cpp), with its hints' lines: only lines that are
// hints (every field there, a kind it knows, a position on the earth). It
// is part of the location tables (LocationSources::place_hints) and goes
// with them.
struct PlaceHints {
    PlaceHints() = default;
    PlaceHints(const PlaceHints &) = delete;
    PlaceHints &operator=(const PlaceHints &) = delete;
    ~PlaceHints();

    std::unique_ptr<char, HintBytes> storage; // the file's bytes
    const char *text = nullptr;
    size_t size = 0;
    // Its hints' lines in key order: those of read_lines, or of its index.
    const HintLine *lines = nullptr;
    size_t line_count = 0;
    std::vector<HintLine> read_lines; // the lines of one read without its index
    // The domains that have codes of their own ("he.net"): only names under
    // one of them are looked up by operator code.
    std::set<std::string> domains;
    std::string path;
    std::string description; // the first line of "<file>.about" beside it
    bool indexed = false;    // its lines' places came from its index
    // A dictionary taken with its index is mapped rather than read, and so
    // is its index, whose places are its lines; each mapping is watched
    // (db/mapped_files.h): their handles, or -1 for one read into memory.
    std::unique_ptr<char, HintBytes> index_storage;
    int watch = -1, index_watch = -1;
};

// Reads a dictionary file and prints "Found a <path> with <n> place hints."
// (and how many lines that are no hints it skipped). Null (nothing
// printed) when the file is missing, and one line "Skipped <path>: <why>."
// when it is no dictionary: not a regular file, larger than
// PLACE_HINTS_MOST_BYTES, without the header line, or with too few hints
// (PLACE_HINTS_FIRST_LINES). The file is read once, in time linear in its
// size whatever it holds, and no further than what shows it is none. With
// an index made from its very bytes (write_place_hints_index) it is mapped
// and its lines are not looked through; a mapped dictionary whose file is
// changed while the program runs is dropped with one line at its next
// lookup, and gives no more hints.
std::unique_ptr<PlaceHints> open_place_hints(const char *path);
// The dictionary open_default_place_hints reads first (the personal one
// when there is one, if it is a regular file, else the shared one) read on
// a thread of its own, printing nothing, so that it is read while other
// sources open; null when no thread was begun. Waited for when it goes.
struct PlaceHintsReading;
std::shared_ptr<PlaceHintsReading> begin_default_place_hints();
// The dictionary in $HOME/.hopglobe/ when there is one there (it replaces
// the shared one), else the data directory's, when there is one. A
// personal one that cannot be read (a FIFO, a directory, a link to a
// device, one that is no dictionary) is skipped with its line, and the
// shared one is read instead.
// With begun (begin_default_place_hints), what it read is taken when it
// is of the file chosen, as it is now.
std::unique_ptr<PlaceHints> open_default_place_hints(PlaceHintsReading *begun = nullptr);
// Number of hints; 0 for no dictionary.
int place_hint_count(const PlaceHints *hints);

// The line that told that the dictionary was dropped, its file changed,
// cut short or removed while the program ran (a mapped one's), or "".
std::string place_hints_dropped_line(const PlaceHints *hints);

// Whether a mapped dictionary's file or its index was changed, truncated,
// replaced or removed since it was opened, as their checks say when they
// are due (one found so now is dropped with its line, as a lookup would
// drop it). False for one read into memory, or none.
bool place_hints_changed(const PlaceHints *hints);
// Writes "<path>.index" beside the dictionary at path: what reading its
// lines gives (its hints' places in key order, its domains, the count of
// lines that are none), with its size, its modification time (of a
// settled file only: dictionary_settled) and a hash of its bytes. A later
// open_place_hints of a file of that size and time, or else of the same
// bytes, takes the index rather than looking through every line; an index
// of other bytes is passed over. Set-up makes one for the shared
// dictionary. False (no index) when path is no dictionary or the index
// cannot be written.
bool write_place_hints_index(const char *path);

// Whether a change to the file as stat gave it would show in its time in
// whole seconds: it was last written before the second that has passed
// (an index records the time only of a settled dictionary; set-up waits
// for it to settle before it makes one).
bool dictionary_settled(const struct stat &file);

// What a dictionary row's key is, by the letter in its second column.
enum class HintKind : char {
    Operator = 'o', // an operator's own code, under its domain ("ash@he.net")
    Clli = 'c',     // a CLLI-style place code: four letters of the place, two of its state
    Locode = 'l',   // a UN/LOCODE: country and place ("usqas")
    City = 'n',     // a place's name ("frankfurt")
    Airport = 'a',  // an IATA airport code ("lhr")
    Metro = 'm',    // an IATA metropolitan-area code ("lon")
};

// The kind a row's letter names; false for a letter that names none.
bool hint_kind_of(char letter, HintKind *kind);

// One place a key stands for: a row of the dictionary.
struct PlaceCandidate {
    HintKind kind;
    double latitude, longitude;
    char country[4]; // ISO code ("GB"), as the row writes it
    char region[8];  // the state's, province's or region's code ("ENG"); may be empty
    char place[48];
    long weight; // how large the place is: its population, more for airports and own rows
};

// Every row of key ("lhr", "ash@he.net"), in the dictionary's order. Rows
// that are no hint (a field missing, a position off the earth, an unknown
// kind) are left out.
std::vector<PlaceCandidate> look_up_place_key(const PlaceHints &hints, const std::string &key);

struct NameHint {
    double latitude;
    double longitude;
    char token[24];  // the text of the name that was read ("lhr")
    char place[64];  // where it is, with its country's code ("London, GB")
    char country[3]; // its country's ISO code ("GB"); may be empty
    bool by_label;   // a country or state label of the name chose the place
};

// Reads, against hints, the name of hop index of list (HOST_LIST_SIZE records, or null when
// no other hop is known) for a geographic hint. A country, state or province
// label of the name narrows a hint's candidates; a candidate that the hop's
// round-trip time rules out (check_plausibility's rule, from the first
// located hop before it) is never taken, and a hint whose candidates are all
// ruled out gives way to the next. 1 = placed.
// No dictionary: no hint.
// The reader's stages are in locate/name_reading.h.
int read_name_hint(const PlaceHints *hints, const char *name, const HostRecord *list, int index,
                   NameHint *hint);
