// Compact records and the key indexes of the location tables.
#include "db/db_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "db/blocks.h"
#include "db/db_files.h"
#include "db/parts.h"
#include "model/fixed_text.h"

namespace {

// A grown capacity: doubled, at least minimum, at least wanted.
size_t grown(size_t capacity, size_t wanted, size_t minimum)
{
    size_t next = capacity < minimum ? minimum : capacity;
    while (next < wanted)
        next *= 2;
    return next;
}

// Asks for large pages under a large index, which is filled and probed all
// over: with small pages much of that time goes to faults and page-table
// walks. A hint only; nothing depends on it. Not for blocks that grow: a
// block split by the hint can no longer be moved by remapping, and each
// growth would copy it.
void use_large_pages(void *block, size_t size)
{
    constexpr uintptr_t LARGE = 2 << 20;
    if (size < 2 * LARGE)
        return;
    uintptr_t start = ((uintptr_t)block + LARGE - 1) & ~(LARGE - 1);
    uintptr_t end = ((uintptr_t)block + size) & ~(LARGE - 1);
    if (end > start)
        madvise((void *)start, end - start, MADV_HUGEPAGE);
}

// The text's hash, folded to 32 bits: its bytes taken eight at a time (the
// loader hashes every key of a large table), each word mixed in by a
// multiplication, the whole scrambled at the end so that every bit of the
// text reaches the low bits the slots are found by.
uint32_t key_hash(const char *text)
{
    size_t length = strlen(text);
    uint64_t hash = 14695981039346656037ull ^ length;
    const uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    for (; length >= 8; text += 8, length -= 8) {
        uint64_t word;
        memcpy(&word, text, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    if (length > 0) {
        uint64_t word = 0;
        memcpy(&word, text, length);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 32;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 29;
    return (uint32_t)(hash ^ (hash >> 32));
}

// Slots are filled to at most 3/4 of the capacity, which need not be a
// power of two: a table gets the slots it needs, not up to twice as many.
bool too_full(size_t used, size_t capacity)
{
    return used * 4 > capacity * 3;
}

// The first slot of a hash among capacity slots: the hash scaled to the
// capacity, so that slots follow the order of the hashes.
size_t home_slot(uint64_t hash, size_t capacity)
{
    return (size_t)((hash * capacity) >> 32);
}

} // namespace

// ---- Records ---------------------------------------------------------------

DbEntries::~DbEntries()
{
    free_block(rows_, row_capacity_ * sizeof(Row));
    free_block(text_, text_capacity_);
}

DbRecord DbEntries::operator[](int i) const
{
    DbRecord record;
    memset(&record, 0, sizeof record);
    record.latitude = latitude(i);
    record.longitude = longitude(i);
    copy_text(record.address, address(i));
    copy_text(record.name, name(i));
    copy_text(record.info, info(i));
    return record;
}

const char *DbEntries::name(int i) const
{
    const char *text = address(i);
    return text + strlen(text) + 1;
}

const char *DbEntries::info(int i) const
{
    const char *text = name(i);
    return text + strlen(text) + 1;
}

bool DbEntries::grow_rows(size_t wanted)
{
    if (wanted <= row_capacity_)
        return true;
    size_t capacity = grown(row_capacity_, wanted, 16);
    Row *rows = (Row *)resize_block(rows_, row_capacity_ * sizeof(Row), capacity * sizeof(Row));
    if (rows == nullptr)
        return false;
    rows_ = rows;
    row_capacity_ = capacity;
    return true;
}

bool DbEntries::grow_text(size_t wanted)
{
    if (wanted <= text_capacity_)
        return true;
    size_t capacity = grown(text_capacity_, wanted, 256);
    char *text = (char *)resize_block(text_, text_capacity_, capacity);
    if (text == nullptr)
        return false;
    text_ = text;
    text_capacity_ = capacity;
    return true;
}

bool DbEntries::reserve(size_t records, size_t bytes)
{
    return grow_rows(count_ + records) && grow_text(text_length_ + bytes);
}

bool DbEntries::append(bool plain, double latitude, double longitude, const char *address,
                       size_t address_length, const char *name, size_t name_length,
                       const char *info, size_t info_length)
{
    if (!plain) {
        address_length = strnlen(address, address_length);
        name_length = strnlen(name, name_length);
        info_length = strnlen(info, info_length);
    }
    size_t length = address_length + name_length + info_length + 3;
    if (!grow_rows(count_ + 1) || !grow_text(text_length_ + length))
        return false;
    place(count_++, text_length_, latitude, longitude, address, address_length, name, name_length,
          info, info_length, true);
    text_length_ += length;
    return true;
}

bool DbEntries::append(const DbRecord &record)
{
    return append(false, record.latitude, record.longitude, record.address,
                  sizeof record.address - 1, record.name, sizeof record.name - 1, record.info,
                  sizeof record.info - 1);
}

void DbEntries::set_position(int i, double latitude, double longitude)
{
    rows_[i].latitude = latitude;
    rows_[i].longitude = longitude;
}

bool DbEntries::set_info(int i, const char *new_info)
{
    size_t length = strnlen(new_info, sizeof DbRecord::info - 1);
    char *old = text_ + (info(i) - text_);
    if (length <= strlen(old)) {
        memcpy(old, new_info, length);
        old[length] = '\0';
        return true;
    }
    // A longer text does not fit where the old one was: the record's texts
    // move to the end of the block.
    size_t offset = rows_[i].text;
    size_t keys = (size_t)(info(i) - address(i));
    if (!grow_text(text_length_ + keys + length + 1))
        return false;
    memcpy(text_ + text_length_, text_ + offset, keys);
    memcpy(text_ + text_length_ + keys, new_info, length);
    text_[text_length_ + keys + length] = '\0';
    rows_[i].text = text_length_;
    text_length_ += keys + length + 1;
    return true;
}

size_t DbEntries::place(size_t i, size_t at, double latitude, double longitude, const char *address,
                        size_t address_length, const char *name, size_t name_length,
                        const char *info, size_t info_length, bool plain)
{
    if (!plain) {
        address_length = strnlen(address, address_length);
        name_length = strnlen(name, name_length);
        info_length = strnlen(info, info_length);
    }
    char *to = text_ + at;
    memcpy(to, address, address_length);
    to[address_length] = '\0';
    to += address_length + 1;
    memcpy(to, name, name_length);
    to[name_length] = '\0';
    to += name_length + 1;
    memcpy(to, info, info_length);
    to[info_length] = '\0';
    rows_[i] = Row{latitude, longitude, at};
    return address_length + name_length + info_length + 3;
}

void DbEntries::placed(size_t count, size_t text_end)
{
    count_ = count;
    text_length_ = text_end;
}

void DbEntries::take(DbEntries &other)
{
    if (&other == this)
        return;
    free_block(rows_, row_capacity_ * sizeof(Row));
    free_block(text_, text_capacity_);
    rows_ = other.rows_;
    count_ = other.count_;
    row_capacity_ = other.row_capacity_;
    text_ = other.text_;
    text_length_ = other.text_length_;
    text_capacity_ = other.text_capacity_;
    other.rows_ = nullptr;
    other.text_ = nullptr;
    other.count_ = other.row_capacity_ = other.text_length_ = other.text_capacity_ = 0;
}

// ---- Indexes ---------------------------------------------------------------

DbIndex::~DbIndex()
{
    free_block(slots_, capacity_ * sizeof *slots_);
}

void DbIndex::clear()
{
    free_block(slots_, capacity_ * sizeof *slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
}

void DbIndex::take(DbIndex &other)
{
    if (&other == this)
        return;
    free_block(slots_, capacity_ * sizeof *slots_);
    slots_ = other.slots_;
    capacity_ = other.capacity_;
    used_ = other.used_;
    other.slots_ = nullptr;
    other.capacity_ = other.used_ = 0;
}

// Moves every slot into a new array of capacity slots (a power of two).
bool DbIndex::resize(size_t capacity)
{
    uint64_t *slots = (uint64_t *)new_block(capacity * sizeof *slots, true);
    if (slots == nullptr)
        return false;
    use_large_pages(slots, capacity * sizeof *slots);
    for (size_t s = 0; s < capacity_; s++) {
        uint64_t slot = slots_[s];
        if (slot == 0)
            continue;
        size_t at = home_slot(slot >> 32, capacity);
        while (slots[at] != 0)
            at = at + 1 == capacity ? 0 : at + 1;
        slots[at] = slot;
    }
    free_block(slots_, capacity_ * sizeof *slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
}

void DbIndex::insert(const DbEntries &entries, DbKey key, int i, uint32_t hash)
{
    size_t at = home_slot(hash, capacity_);
    const char *text = entries.key(i, key);
    for (uint64_t slot; (slot = slots_[at]) != 0; at = at + 1 == capacity_ ? 0 : at + 1)
        if ((uint32_t)(slot >> 32) == hash &&
            strcmp(entries.key((int)(uint32_t)slot - 1, key), text) == 0)
            return; // an earlier record has this key
    slots_[at] = (uint64_t)hash << 32 | (uint32_t)(i + 1);
    used_++;
}

namespace {

// Tables of fewer records are indexed by one thread.
constexpr size_t PARALLEL_RECORDS = 1 << 18;

} // namespace

bool DbIndex::insert_within(const DbEntries &entries, DbKey key, int i, uint32_t hash, size_t high,
                            size_t &used)
{
    const char *text = nullptr;
    for (size_t at = home_slot(hash, capacity_); at < high; at++) {
        uint64_t slot = slots_[at];
        if (slot == 0) {
            slots_[at] = (uint64_t)hash << 32 | (uint32_t)(i + 1);
            used++;
            return true;
        }
        if ((uint32_t)(slot >> 32) == hash) {
            if (text == nullptr)
                text = entries.key(i, key);
            if (strcmp(entries.key((int)(uint32_t)slot - 1, key), text) == 0)
                return true; // an earlier record has this key
        }
    }
    return false;
}

namespace {

// A record waiting to be indexed: its key's hash and its number.
struct Pending {
    uint32_t hash;
    uint32_t record;
};

// The slots are cut into about this many runs per part (of 64 slots at
// least); the records are sorted into the run of their first slot, so that
// each run is filled while its slots are in the cache.
constexpr size_t RUNS_PER_PART = 256;

} // namespace

bool DbIndex::build(const DbEntries &entries, DbKey key)
{
    clear();
    size_t count = (size_t)entries.size();
    size_t capacity = count + count / 3 + 16;
    if (!resize(capacity))
        return false;
    size_t parts = parts_for(count, PARALLEL_RECORDS, LOADER_THREADS);
    // The records are sorted into runs by the top bits of their hashes, a
    // power of two of runs, and part p fills the runs runs * p / parts up to
    // the next part's: the slots from the first slot of its first run's
    // least hash up to that of the next part's.
    size_t runs = 1;
    int shift = 32;
    while (runs < parts * RUNS_PER_PART && capacity_ / (runs * 2) >= 64) {
        runs *= 2;
        shift--;
    }
    auto run_of = [&](uint32_t hash) { return (size_t)((uint64_t)hash >> shift); };
    auto first_slot_of_run = [&](size_t run) {
        return home_slot((uint64_t)run << shift, capacity_);
    };

    size_t pending_size = (count ? count : 1) * sizeof(Pending);
    Pending *pending = (Pending *)new_block(pending_size);
    std::vector<size_t> counts;
    if (pending == nullptr) {
        clear();
        return false;
    }
    counts.assign(parts * runs, 0);
    size_t hashes_size = (count ? count : 1) * sizeof(uint32_t);
    uint32_t *hashes = (uint32_t *)new_block(hashes_size);
    if (hashes == nullptr) {
        free_block(pending, pending_size);
        clear();
        return false;
    }
    // Each part hashes its own records and counts them per run...
    auto hash_part = [&](size_t part) {
        size_t *mine = &counts[part * runs];
        for (size_t i = count * part / parts; i < count * (part + 1) / parts; i++) {
            hashes[i] = key_hash(entries.key((int)i, key));
            mine[run_of(hashes[i])]++;
        }
    };
    run_in_parts(parts, hash_part);
    // ... then puts them in their runs, each run in table order: the
    // records of a run from the first thread's share first, then the second's, ...
    size_t at = 0;
    for (size_t run = 0; run < runs; run++)
        for (size_t part = 0; part < parts; part++) {
            size_t n = counts[part * runs + run];
            counts[part * runs + run] = at;
            at += n;
        }
    auto sort_part = [&](size_t part) {
        size_t *next = &counts[part * runs];
        for (size_t i = count * part / parts; i < count * (part + 1) / parts; i++)
            pending[next[run_of(hashes[i])]++] = Pending{hashes[i], (uint32_t)i};
    };
    run_in_parts(parts, sort_part);
    free_block(hashes, hashes_size);

    // Each part fills its own runs of slots: the records whose first slot
    // lies there, run by run, each run in table order, so that of records
    // with one key (one hash, one run) the first takes the slot. A record
    // whose probe would run past its part's end waits for the pass after
    // the parts, in table order too: an earlier record with its key waited
    // as well. After the sort, counts[(parts - 1) * runs + run] is where
    // the records of run end.
    std::vector<std::vector<int>> waiting(parts);
    std::vector<size_t> used(parts, 0);
    auto run_end = [&](size_t run) { return counts[(parts - 1) * runs + run]; };
    auto fill_part = [&](size_t part) {
        size_t first_run = runs * part / parts, end_run = runs * (part + 1) / parts;
        // A record whose first slot is the next part's first probes nothing
        // here: it waits.
        size_t high = first_slot_of_run(end_run);
        size_t from = first_run == 0 ? 0 : run_end(first_run - 1);
        size_t to = end_run == 0 ? 0 : run_end(end_run - 1);
        // Counted here, not in used[part]: the parts' counts share a cache
        // line, and each insert would take it from the others.
        size_t filled = 0;
        for (size_t p = from; p < to; p++) {
            int i = (int)pending[p].record;
            if (!insert_within(entries, key, i, pending[p].hash, high, filled))
                waiting[part].push_back(i);
        }
        used[part] = filled;
    };
    run_in_parts(parts, fill_part);
    for (size_t part = 0; part < parts; part++)
        used_ += used[part];
    std::vector<int> late;
    for (const std::vector<int> &part : waiting)
        late.insert(late.end(), part.begin(), part.end());
    std::sort(late.begin(), late.end());
    for (int i : late)
        insert(entries, key, i, key_hash(entries.key(i, key)));
    free_block(pending, pending_size);
    return true;
}

bool DbIndex::add(const DbEntries &entries, DbKey key, int i)
{
    if (slots_ == nullptr)
        return false;
    if (too_full(used_ + 1, capacity_) && !resize(capacity_ * 2)) {
        clear();
        return false;
    }
    insert(entries, key, i, key_hash(entries.key(i, key)));
    return true;
}

int DbIndex::find(const DbEntries &entries, DbKey key, const char *text) const
{
    uint32_t hash = key_hash(text);
    for (size_t at = home_slot(hash, capacity_);; at = at + 1 == capacity_ ? 0 : at + 1) {
        uint64_t slot = slots_[at];
        if (slot == 0)
            return -1;
        int i = (int)(uint32_t)slot - 1;
        if ((uint32_t)(slot >> 32) == hash && strcmp(entries.key(i, key), text) == 0)
            return i;
    }
}

// ---- Tables ----------------------------------------------------------------

static DbIndex *key_index(DbCache *table, DbKey key)
{
    return key == DB_KEY_NAME ? &table->by_name : &table->by_address;
}

DbCache *new_db_cache(int keys)
{
    DbCache *table = new (std::nothrow) DbCache;
    if (table != nullptr)
        table->keys = keys;
    return table;
}

DbCache *make_db_cache(const DbRecord *rows, int count, int keys)
{
    DbCache *table = new_db_cache(keys);
    if (table == nullptr)
        return nullptr;
    bool stored = table->entries.reserve((size_t)count, (size_t)count * 64);
    for (int i = 0; i < count && stored; i++)
        stored = table->entries.append(rows[i]);
    table->count = table->entries.size();
    if (!stored || !index_db_cache(table)) {
        delete table;
        return nullptr;
    }
    return table;
}

bool index_db_cache(DbCache *table)
{
    table->count = table->entries.size();
    bool built = true;
    for (DbKey key : {DB_KEY_ADDRESS, DB_KEY_NAME}) {
        // An index that could not be built is left out: lookups then scan.
        DbIndex *index = key_index(table, key);
        index->clear();
        if ((table->keys & key) != 0)
            built = index->build(table->entries, key) && built;
    }
    return built;
}

bool append_db_record(DbCache *table, const DbRecord &record)
{
    if (!table->entries.append(record))
        return false;
    table->count = table->entries.size();
    // An index that cannot grow is dropped: lookups then scan.
    for (DbKey key : {DB_KEY_ADDRESS, DB_KEY_NAME}) {
        DbIndex *index = key_index(table, key);
        if (index->built())
            index->add(table->entries, key, table->count - 1);
    }
    return true;
}

int find_db_record(const DbCache *table, DbKey key, const char *text)
{
    if (table == nullptr || text == nullptr || text[0] == '\0')
        return -1;
    const DbIndex &index = key == DB_KEY_NAME ? table->by_name : table->by_address;
    if (index.built())
        return index.find(table->entries, key, text);
    for (int i = 0; i < table->count; i++)
        if (strcmp(table->entries.key(i, key), text) == 0)
            return i;
    return -1;
}
