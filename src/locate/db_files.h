// Location database files and their in-memory tables.
#pragma once

#include <cstdio>

struct DbRecord {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
    char address[18];  // host address or network prefix
    char name[50];     // host name or match string
    char info[52];     // description (network and generic records)
};

struct DbCache {
    DbRecord *entries; // owned; null when count is 0
    int count;
};

// The eight tables, set at start-up and kept for the run. A null handle is
// treated like an empty table.
extern DbCache *hosts_cache;
extern DbCache *site_hosts_cache;
extern DbCache *user_hosts_cache;
extern DbCache *networks_cache;
extern DbCache *site_networks_cache;
extern DbCache *user_networks_cache;
extern DbCache *user_generic_cache;
extern DbCache *builtin_site_cache;

// The shared data directory (default from the build). Tests point it at a
// directory of their own.
const char *data_directory();
void set_data_directory(const char *path);

// Opens a database file by name ("user..." below $HOME/.hopglobe/, "/..." as
// is, others in the data directory). Prints the open-failure line and returns
// null when it cannot be opened.
FILE *open_db_file(const char *name, const char *mode);

double read_degrees(FILE *file, int axis);

DbCache *load_hosts_cache(const char *name);
DbCache *load_nets_cache(const char *name);
DbCache *load_generic_cache(const char *name);

int write_hosts_file(const DbCache *table, const char *name);
int write_nets_file(const DbCache *table, const char *name);
int write_generic_file(const DbCache *table, const char *name);

// Replace or append, then rewrite the personal file. 1 = written, 0 = failed.
int add_host_record(DbCache *table, const DbRecord *record);
int add_net_record(DbCache *table, const DbRecord *record);
int add_generic_record(DbCache *table, const DbRecord *record);

// Loads the seven files and the built-in site table into the eight handles,
// in start-up order, printing one diagnostic line per file.
void load_location_tables();
