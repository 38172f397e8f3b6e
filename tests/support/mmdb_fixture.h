// Small IP geolocation databases (MaxMind DB files) written for a test by
// tests/support/write_mmdb.pl (Debian's libmaxmind-db-writer-perl).
#pragma once

#include <string>
#include <vector>

struct MmdbRecord {
    const char *network; // such as "192.0.2.0/24" or "2001:db8:1::/48"
    const char *json;    // the record, in either layout
};

// Writes path; ip_version 4 or 6 (an IPv6 tree also answers IPv4). Returns
// false, with the writer's messages in *error, when it fails.
bool write_mmdb(const std::string &path, int ip_version, const std::string &description,
                const std::vector<MmdbRecord> &records, std::string *error = nullptr);
