// The storage of one location table: its records kept compact, and indexes
// that find the first record with a given host name, address or network
// without a scan. Used through DbCache (db/db_files.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include <netinet/in.h>

struct DbRecord {
    double latitude;                // degrees, north positive
    double longitude;               // degrees, east positive
    char address[INET6_ADDRSTRLEN]; // host address (IPv4 or IPv6) or network prefix
    char name[50];                  // host name or match string
    char info[52];                  // description (network and generic records)
};

// The two key fields a table can be indexed by.
enum DbKey { DB_KEY_ADDRESS = 1, DB_KEY_NAME = 2 };

// The records of a table in table order. A record's three texts lie one
// after another in one shared block ("address\0name\0info\0"), so a record
// costs its texts and three numbers rather than the fixed DbRecord.
class DbEntries {
public:
    DbEntries() = default;
    DbEntries(const DbEntries &) = delete;
    DbEntries &operator=(const DbEntries &) = delete;
    ~DbEntries();

    // A copy of record i (0 <= i < size()) as the fixed record.
    DbRecord operator[](int i) const;
    int size() const { return (int)count_; }
    bool empty() const { return count_ == 0; }
    double latitude(int i) const { return rows_[i].latitude; }
    double longitude(int i) const { return rows_[i].longitude; }
    const char *address(int i) const { return text_ + rows_[i].text; }
    const char *name(int i) const;
    const char *info(int i) const;
    const char *key(int i, DbKey key) const { return key == DB_KEY_NAME ? name(i) : address(i); }

    // Appends the record (its texts as the fields hold them, each cut at the
    // field's end). False without memory; the records are then unchanged.
    bool append(const DbRecord &record);
    // The same from texts of the given lengths. Unless they are known to
    // hold no NUL (plain), each ends at its first NUL, as in a field.
    bool append(bool plain, double latitude, double longitude, const char *address,
                size_t address_length, const char *name, size_t name_length, const char *info,
                size_t info_length);
    void set_position(int i, double latitude, double longitude);
    // Gives record i a new info text, keeping its other fields. False without
    // memory; the record is then unchanged.
    bool set_info(int i, const char *info);
    // Makes room for records more records and bytes more text at once, so
    // that appending them allocates nothing. Room never used costs address
    // space only. False without memory.
    bool reserve(size_t records, size_t bytes);
    // Takes other's records, leaving other empty.
    void take(DbEntries &other);

    // For a loader that fills many records at once, in parts side by side:
    // after reserve, place writes record i (at most size() + the records
    // reserved) with its texts at offset at of the text and returns the
    // bytes they took, and placed ends the filling with count records whose
    // texts end before text_end. Places are the caller's to choose: the
    // texts of records must not overlap and must lie from text_size() on
    // within the bytes reserved; bytes between them are never read (nor,
    // unwritten, made resident).
    size_t text_size() const { return text_length_; }
    size_t place(size_t i, size_t at, double latitude, double longitude, const char *address,
                 size_t address_length, const char *name, size_t name_length, const char *info,
                 size_t info_length, bool plain);
    void placed(size_t count, size_t text_end);

private:
    struct Row {
        double latitude;
        double longitude;
        size_t text; // offset of the address in text_
    };
    bool grow_rows(size_t wanted);
    bool grow_text(size_t wanted);

    Row *rows_ = nullptr;
    size_t count_ = 0, row_capacity_ = 0;
    char *text_ = nullptr;
    size_t text_length_ = 0, text_capacity_ = 0;
};

// An index on one key field of a DbEntries: the key's text to the first
// record (in table order) that has it. Open addressing over slots that hold
// a part of the key's hash beside the record number, so a probe mostly
// needs no look at the record itself.
class DbIndex {
public:
    DbIndex() = default;
    DbIndex(const DbIndex &) = delete;
    DbIndex &operator=(const DbIndex &) = delete;
    ~DbIndex();

    bool built() const { return slots_ != nullptr; }
    // Indexes every record of entries anew. False without memory (the index
    // is then not built, and lookups scan).
    bool build(const DbEntries &entries, DbKey key);
    // The first record whose key is text, or -1.
    int find(const DbEntries &entries, DbKey key, const char *text) const;
    // Takes in record i, just appended; an earlier record with the same key
    // keeps the key. False without memory (the index is then dropped).
    bool add(const DbEntries &entries, DbKey key, int i);
    void clear();
    void take(DbIndex &other);

private:
    bool resize(size_t capacity); // any capacity of 16 slots or more
    void insert(const DbEntries &entries, DbKey key, int i, uint32_t hash);
    // Inserts record i probing no slot at or past high; false (nothing
    // changed) when the probe would have to go on there.
    bool insert_within(const DbEntries &entries, DbKey key, int i, uint32_t hash, size_t high,
                       size_t &used);

    uint64_t *slots_ = nullptr; // hash << 32 | (record + 1); 0 = free
    size_t capacity_ = 0;
    size_t used_ = 0;
};
