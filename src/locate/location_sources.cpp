#include "locate/location_sources.h"

#include "locate/builtin_tables.h"

void load_location_tables(LocationTables &tables)
{
    tables.hosts_cache.reset(load_hosts_cache("hosts.cache"));
    tables.site_hosts_cache.reset(load_hosts_cache("site_hosts.cache"));
    tables.user_hosts_cache.reset(load_hosts_cache("user_hosts.cache"));
    tables.networks_cache.reset(load_nets_cache("networks.cache"));
    tables.site_networks_cache.reset(load_nets_cache("site_networks.cache"));
    tables.user_networks_cache.reset(load_nets_cache("user_networks.cache"));
    tables.user_generic_cache.reset(load_generic_cache("user_generic.cache"));
    tables.builtin_site_cache.reset(make_builtin_site_cache());
}
