#include "support/listed_hop.h"

#include <cstdio>

#include "locate/resolver.h"

HostRecord listed_hop(const char *name, const char *address, int ping_ms)
{
    HostRecord record = {};
    snprintf(record.name, sizeof record.name, "%s", name);
    snprintf(record.address, sizeof record.address, "%s", address);
    record.ping_ms = ping_ms;
    return record;
}

HostRecord placed_hop(double latitude, double longitude, int source)
{
    HostRecord record = {};
    record.valid = 1;
    record.latitude = latitude;
    record.longitude = longitude;
    record.info_source = source;
    return record;
}

HostRecord located_hop(const LocationSources &tables, const char *name, const char *address)
{
    HostRecord record = listed_hop(name, address);
    resolve_position(tables, &record);
    return record;
}

std::string source_sentence(const HostRecord &record)
{
    char text[512];
    describe_source(&record, text, sizeof text);
    return text;
}
