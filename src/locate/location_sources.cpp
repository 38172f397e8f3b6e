#include "locate/location_sources.h"

#include "locate/builtin_tables.h"

void load_location_tables(LocationSources &sources)
{
    sources.hosts_cache.reset(load_hosts_cache("hosts.cache"));
    sources.site_hosts_cache.reset(load_hosts_cache("site_hosts.cache"));
    sources.user_hosts_cache.reset(load_hosts_cache("user_hosts.cache"));
    sources.networks_cache.reset(load_nets_cache("networks.cache"));
    sources.site_networks_cache.reset(load_nets_cache("site_networks.cache"));
    sources.user_networks_cache.reset(load_nets_cache("user_networks.cache"));
    sources.user_generic_cache.reset(load_generic_cache("user_generic.cache"));
    sources.builtin_site_cache.reset(make_builtin_site_cache());
}

void open_location_sources(LocationSources &sources, const SourceChoices &choices)
{
    // The shared dictionary's reading, the IP-to-AS tables' order check
    // and the opening of the data directory's IP databases, most of the
    // data's cost, run while the others open; each prints its lines in its
    // turn.
    sources.choices = choices;
    std::shared_ptr<PlaceHintsReading> hints = begin_default_place_hints();
    sources.geoip.begin_opens();
    sources.as_tables.begin_checks();
    load_location_tables(sources);
    sources.geoip.open_all(choices.geoip_files);
    sources.place_hints = open_default_place_hints(hints.get());
    sources.as_tables.open_all();
}

void reopen_changed_sources(LocationSources &sources)
{
    if (sources.geoip.changed()) {
        GeoipDatabases opened;
        opened.open_all(sources.choices.geoip_files);
        sources.geoip = std::move(opened);
    }
    if (place_hints_changed(sources.place_hints.get()))
        sources.place_hints = open_default_place_hints();
    if (sources.as_tables.changed()) {
        AsTables opened;
        opened.open_all();
        sources.as_tables = std::move(opened);
    }
}
