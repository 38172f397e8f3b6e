// The releases of the location data in use: each data file's date from the
// "Released: YYYY-MM-DD" line of the ".about" beside it (set-up and
// hopglobe-update-data write one), named at start-up and in About, and a
// notice when the IP data are older than six months.
#pragma once

#include <ctime>
#include <string>

struct LocationSources;

// "YYYY-MM-DD" from "<path>.about", empty when it names no release.
std::string data_release(const std::string &path);

// "Data released: dbip-city-ipv4.mmdb 2026-06-05, place_hints.tsv ..."
// (translated): every file in use that names its release, by file name in
// the order of the sources, the newest of the copies of one name (a file in
// ~/.hopglobe/ beside the data directory's); empty when none names one.
std::string data_release_line(const LocationSources &sources);

// The notice, saying how to update, when the IP data in use (a geolocation
// database or IP-to-AS table: the newest copy of a name) were released more
// than six months before now and fetched (their .about written, by set-up,
// an update or the package's build) 30 days or more before now; empty
// otherwise: an update since then found no newer release, nor would one now.
std::string old_ip_data_notice(const LocationSources &sources, time_t now);
