// Placeholder until the location subsystem lands.
#include "locate/db_files.h"

DbCache *hosts_cache, *site_hosts_cache, *user_hosts_cache, *networks_cache,
    *site_networks_cache, *user_networks_cache, *user_generic_cache, *builtin_site_cache;

void load_location_tables() {}
int add_host_record(DbCache *, const DbRecord *) { return 0; }
int add_net_record(DbCache *, const DbRecord *) { return 0; }
int add_generic_record(DbCache *, const DbRecord *) { return 0; }

static const char *data_dir = HOPGLOBE_DATA_DIR;
const char *data_directory() { return data_dir; }
void set_data_directory(const char *path) { data_dir = path; }
