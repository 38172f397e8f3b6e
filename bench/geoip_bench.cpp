// Times the IP geolocation databases: opening them at start-up and looking a
// hop's address up, alone and through the whole chain of sources (whose
// other tables are empty here), and the same addresses looked up by a plain
// loop over the library (each file opened by itself, its position, city and
// country read by their keys in the default data's layout, no guard of the
// mapping): the
// ratio of the two is what the program's guard and reading cost. Rounds of
// the two alternate, so that both see the same load of a shared machine.
// Prints figures, is not a test:
//   bench/geoip_bench [file.mmdb ...]
// Without files it uses the *.mmdb of the build tree's data directory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <maxminddb.h>

#include "locate/geoip.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Standard output goes to /dev/null while the object lives: the start-up
// lines are printed and timed, but not shown.
class Quiet {
public:
    Quiet()
    {
        fflush(stdout);
        saved_ = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet()
    {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

// Opens every file as start-up does, printing its line.
double open_all(const std::vector<std::string> &files, GeoipDatabases &databases)
{
    Quiet quiet;
    Clock::time_point start = Clock::now();
    for (const std::string &file : files)
        databases.open(file.c_str());
    fflush(stdout);
    return since(start);
}

// The plain loop's databases: opened by the library alone, asked in order,
// the first with a position or a country answering.
struct PlainDatabases {
    std::vector<MMDB_s> files;
    explicit PlainDatabases(const std::vector<std::string> &paths)
    {
        for (const std::string &path : paths) {
            MMDB_s mmdb;
            if (MMDB_open(path.c_str(), MMDB_MODE_MMAP, &mmdb) == MMDB_SUCCESS)
                files.push_back(mmdb);
        }
    }
    ~PlainDatabases()
    {
        for (MMDB_s &mmdb : files)
            MMDB_close(&mmdb);
    }
    // The address is numeric: it is read with inet_pton rather than
    // through the resolver that MMDB_lookup_string calls, and the values
    // are read by their keys in the default data's layout.
    int lookup(const char *address, GeoipAnswer *answer)
    {
        struct sockaddr_in v4 = {};
        struct sockaddr_in6 v6 = {};
        const struct sockaddr *socket_address;
        if (inet_pton(AF_INET, address, &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            socket_address = (const struct sockaddr *)&v4;
        } else if (inet_pton(AF_INET6, address, &v6.sin6_addr) == 1) {
            v6.sin6_family = AF_INET6;
            socket_address = (const struct sockaddr *)&v6;
        } else {
            return 0;
        }
        for (MMDB_s &mmdb : files) {
            int error = 0;
            MMDB_lookup_result_s result = MMDB_lookup_sockaddr(&mmdb, socket_address, &error);
            if (error != MMDB_SUCCESS || !result.found_entry)
                continue;
            MMDB_entry_data_s latitude, longitude, city, country;
            bool position =
                MMDB_get_value(&result.entry, &latitude, "latitude", nullptr) == MMDB_SUCCESS &&
                latitude.has_data &&
                MMDB_get_value(&result.entry, &longitude, "longitude", nullptr) == MMDB_SUCCESS &&
                longitude.has_data;
            if (MMDB_get_value(&result.entry, &city, "city", nullptr) == MMDB_SUCCESS &&
                city.has_data && city.type == MMDB_DATA_TYPE_UTF8_STRING)
                snprintf(answer->city, sizeof answer->city, "%.*s", (int)city.data_size,
                         city.utf8_string);
            bool code =
                MMDB_get_value(&result.entry, &country, "country_code", nullptr) == MMDB_SUCCESS &&
                country.has_data;
            if (position) {
                answer->latitude = latitude.float_value;
                answer->longitude = longitude.float_value;
            }
            if (position || code)
                return 1;
        }
        return 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) {
        if (DIR *dir = opendir(HOPGLOBE_DATA_DIR)) {
            while (struct dirent *e = readdir(dir)) {
                size_t n = strlen(e->d_name);
                if (n > 5 && strcmp(e->d_name + n - 5, ".mmdb") == 0)
                    files.push_back(std::string(HOPGLOBE_DATA_DIR "/") + e->d_name);
            }
            closedir(dir);
        }
    }
    if (files.empty()) {
        fprintf(stderr, "no .mmdb files given and none in %s\n", HOPGLOBE_DATA_DIR);
        return 1;
    }

    // Opening: the first time, then 50 times again (pages cached).
    GeoipDatabases databases;
    double first = open_all(files, databases);
    std::vector<double> opens;
    for (int i = 0; i < 50; i++) {
        databases = GeoipDatabases();
        opens.push_back(open_all(files, databases));
    }
    printf("databases: %d of %zu files\n", databases.count(), files.size());
    for (int i = 0; i < databases.count(); i++)
        printf("  %s (%s)\n", databases.name(i), databases.description(i));
    printf("open, first time:        %9.1f us\n", first);
    printf("open, median of 50:      %9.1f us  (max %.1f us)\n", median(opens),
           *std::max_element(opens.begin(), opens.end()));

    // Addresses spread over the IPv4 unicast space and over IPv6 blocks.
    std::mt19937 random(13);
    std::vector<std::string> v4, v6;
    for (int i = 0; i < 10000; i++) {
        char text[64];
        unsigned a = random();
        snprintf(text, sizeof text, "%u.%u.%u.%u", 1 + (a >> 24) % 223, (a >> 16) & 255,
                 (a >> 8) & 255, a & 255);
        v4.push_back(text);
        // Within the blocks the registries hand out, so that most are known.
        const unsigned blocks[] = {0x2001, 0x2400, 0x2600, 0x2800, 0x2a00, 0x2c00};
        unsigned b = random(), c = random();
        unsigned first = blocks[b % 6] + ((b >> 8) % 16 * (b % 6 != 0));
        snprintf(text, sizeof text, "%x:%x:%x:%x::%x", first, (b >> 12) & 0xfff, c >> 16,
                 c & 0xffff, (unsigned)random() & 0xffff);
        v6.push_back(text);
    }

    set_data_directory("/nonexistent-hopglobe-bench");
    LocationSources sources;
    {
        Quiet quiet;
        load_location_tables(sources); // no files: only the built-in site table
    }
    sources.geoip = std::move(databases);

    PlainDatabases plain(files);
    for (const auto *set : {&v4, &v6}) {
        const char *family = set == &v4 ? "IPv4" : "IPv6";
        int answered = 0, plain_answered = 0;
        GeoipAnswer answer;
        // Warm the pages the lookups touch, then time rounds of each side by
        // side.
        for (const std::string &a : *set) {
            answered += sources.geoip.lookup(a.c_str(), &answer);
            plain_answered += plain.lookup(a.c_str(), &answer);
        }
        constexpr int ROUNDS = 9;
        std::vector<double> lookup, library, ratio, chain;
        for (int round = 0; round < ROUNDS; round++) {
            Clock::time_point start = Clock::now();
            for (const std::string &a : *set)
                sources.geoip.lookup(a.c_str(), &answer);
            lookup.push_back(since(start) / set->size());
            start = Clock::now();
            for (const std::string &a : *set)
                plain.lookup(a.c_str(), &answer);
            library.push_back(since(start) / set->size());
            ratio.push_back(lookup.back() / library.back());
            start = Clock::now();
            for (const std::string &a : *set) {
                HostRecord record = {};
                snprintf(record.name, sizeof record.name, "%s", a.c_str());
                snprintf(record.address, sizeof record.address, "%s", a.c_str());
                resolve_position(sources, &record);
            }
            chain.push_back(since(start) / set->size());
        }
        printf("%s: %d of %zu addresses answered (plain loop: %d)\n", family, answered, set->size(),
               plain_answered);
        printf("  lookup in the databases:   %6.3f us per hop (min %.3f, median of %d rounds)\n",
               median(lookup), *std::min_element(lookup.begin(), lookup.end()), ROUNDS);
        printf("  plain library loop:        %6.3f us per hop (min %.3f)\n", median(library),
               *std::min_element(library.begin(), library.end()));
        printf("  lookup / plain loop:       %6.2f x (min %.2f x, median of each round's ratio)\n",
               median(ratio), *std::min_element(ratio.begin(), ratio.end()));
        printf("  whole chain of sources:    %6.3f us per hop\n", median(chain));
    }
    return 0;
}
