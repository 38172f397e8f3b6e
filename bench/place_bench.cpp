// Scores the places read from router names against a table of real router
// names with their true places, and times what the source costs:
//   bench/place_bench [router_names.tsv] [data-directory]
// Defaults: the table beside this program's source, the build tree's data
// directory (with the dictionary and the IP databases set-up installed).
// Prints, for the table: the share placed from the name within 500 km,
// farther, and not at all; the whole chain of sources; the city IP database
// alone where the table knows the address; then the start-up cost of reading
// the dictionary and the databases (time, resident memory) and the time of
// the whole chain per hop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "locate/geoip.h"
#include "locate/location_sources.h"
#include "locate/name_hints.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "locate/route_places.h"
#include "model/host_list.h"

namespace {

struct Row {
    std::string name, place, operator_name, address;
    double latitude, longitude;
};

std::vector<Row> read_table(const std::string &path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            f.push_back(field);
        if (f.size() < 6)
            continue;
        rows.push_back({f[0], f[3], f[4], f[5], atof(f[1].c_str()), atof(f[2].c_str())});
    }
    return rows;
}

long resident_kb()
{
    FILE *file = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (file != nullptr) {
        if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(file);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Score {
    int near = 0, far = 0, none = 0;
    void add(bool placed, double km)
    {
        if (!placed)
            none++;
        else if (km <= 500)
            near++;
        else
            far++;
    }
    void print(const char *what, int total) const
    {
        printf("%-44s %3d of %3d: %5.1f %% within 500 km, %5.1f %% farther, %5.1f %% not "
               "placed\n",
               what, near + far + none, total, 100.0 * near / (near + far + none),
               100.0 * far / (near + far + none), 100.0 * none / (near + far + none));
    }
};

HostRecord hop(const Row &row)
{
    HostRecord record = {};
    snprintf(record.name, sizeof record.name, "%s", row.name.c_str());
    snprintf(record.address, sizeof record.address, "%s",
             row.address == "-" ? "" : row.address.c_str());
    record.valid = 1;
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    std::string table = argc > 1 ? argv[1] : HOPGLOBE_SOURCE_DIR "/bench/router_names.tsv";
    std::string data = argc > 2 ? argv[2] : HOPGLOBE_DATA_DIR;
    std::vector<Row> rows = read_table(table);
    if (rows.empty()) {
        fprintf(stderr, "place_bench: no rows in %s\n", table.c_str());
        return 1;
    }
    set_data_directory(data.c_str());
    setenv("HOME", "/nonexistent", 1); // no personal files, no personal databases

    LocationSources tables;
    long before_kb = resident_kb();
    auto start = std::chrono::steady_clock::now();
    tables.place_hints = open_default_place_hints();
    double hints_ms = since(start);
    long hints_kb = resident_kb() - before_kb;
    start = std::chrono::steady_clock::now();
    tables.geoip.open_all();
    double geoip_ms = since(start);
    long geoip_kb = resident_kb() - before_kb - hints_kb;
    // The tables' own lines are not the figures.
    fflush(stdout);
    int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    load_location_tables(tables);
    fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    const PlaceHints *hints_in_use = tables.place_hints.get();
    if (place_hint_count(hints_in_use) == 0)
        fprintf(stderr, "place_bench: no place hints in %s\n", data.c_str());

    int operators = 0;
    {
        std::vector<std::string> seen;
        for (const Row &r : rows)
            if (std::find(seen.begin(), seen.end(), r.operator_name) == seen.end())
                seen.push_back(r.operator_name);
        operators = (int)seen.size();
    }
    printf("%zu router names of %d operators (%s)\n\n", rows.size(), operators, table.c_str());

    Score hints, chain, city, route_alone, route_name;
    // Of the names placed at the IP database's city, those farther than
    // 500 km: by the chain, by the route's choice.
    Score chain_city, route_city;
    // The route's choice for each name as a route of one hop: with the
    // address, and with the name alone.
    auto place_alone = [&](const Row &row, bool with_address, HostRecord *placed) {
        HostList list = {};
        static RouteEvidence evidence;
        for (HopEvidence &e : evidence)
            e = HopEvidence();
        list[0] = hop(row);
        list[0].answered = true;
        if (!with_address)
            list[0].address[0] = '\0';
        gather_evidence(tables, &list[0], &evidence[0]);
        place_route(evidence, list);
        *placed = list[0];
    };
    int total = (int)rows.size(), with_address = 0;
    bool verbose = getenv("PLACE_BENCH_VERBOSE") != nullptr;
    for (const Row &row : rows) {
        NameHint hint;
        bool placed = read_name_hint(hints_in_use, row.name.c_str(), nullptr, -1, &hint) == 1;
        double km =
            placed ? great_circle_km(row.latitude, row.longitude, hint.latitude, hint.longitude)
                   : 0;
        hints.add(placed, km);
        if (verbose)
            printf("  %-55s %-22s %s\n", row.name.c_str(), row.place.c_str(),
                   placed ? (std::string(km <= 500 ? "" : "FAR ") + "\"" + hint.token + "\" -> " +
                             hint.place + " " + std::to_string((int)km) + " km")
                                .c_str()
                          : "-");

        HostRecord record = hop(row);
        resolve_position(tables, &record);
        bool known = record.info_source != SOURCE_NONE;
        double chain_km =
            known ? great_circle_km(row.latitude, row.longitude, record.latitude, record.longitude)
                  : 0;
        chain.add(known, chain_km);
        if (record.info_source == SOURCE_GEOIP)
            chain_city.add(true, chain_km);
        if (verbose && chain_km > 500)
            printf("  %-55s the chain (source %d): FAR %d km\n", row.name.c_str(),
                   (int)record.info_source, (int)chain_km);
        for (bool with_address : {true, false}) {
            HostRecord placed;
            place_alone(row, with_address, &placed);
            bool at = placed.info_source != SOURCE_NONE;
            double route_km =
                at ? great_circle_km(row.latitude, row.longitude, placed.latitude, placed.longitude)
                   : 0;
            (with_address ? route_alone : route_name).add(at, route_km);
            if (with_address && placed.info_source == SOURCE_GEOIP)
                route_city.add(true, route_km);
            if (verbose && with_address && route_km > 500)
                printf("  %-55s the route's choice (source %d): FAR %d km\n", row.name.c_str(),
                       (int)placed.info_source, (int)route_km);
        }
        if (row.address != "-") {
            with_address++;
            GeoipAnswer answer;
            bool found = false;
            // The city databases alone: the first answer with a position.
            for (int first = 0; tables.geoip.lookup(row.address.c_str(), &answer, first);
                 first = answer.database + 1)
                if (answer.has_position &&
                    strncmp(tables.geoip.name(answer.database), "dbip-city", 9) == 0) {
                    found = true;
                    break;
                }
            city.add(found, found ? great_circle_km(row.latitude, row.longitude, answer.latitude,
                                                    answer.longitude)
                                  : 0);
        }
    }
    hints.print("read from the name alone (no times):", total);
    chain.print("the whole chain of sources:", total);
    route_alone.print("the route's choice, one hop, with the address:", total);
    route_name.print("the route's choice, one hop, the name alone:", total);
    if (with_address > 0)
        city.print("the city IP database alone (known addresses):", with_address);
    if (chain_city.near + chain_city.far > 0)
        chain_city.print("placed at the IP city by the chain:", total);
    if (route_city.near + route_city.far > 0)
        route_city.print("placed at the IP city by the route's choice:", total);
    printf("(%d names have no address in their source: the city database cannot be asked "
           "for them)\n\n",
           total - with_address);

    printf("start-up: reading the place hints %.2f ms, %+ld kB resident (%d hints)\n", hints_ms,
           hints_kb, place_hint_count(hints_in_use));
    printf("start-up: opening %d IP geolocation databases %.2f ms, %+ld kB resident\n",
           tables.geoip.count(), geoip_ms, geoip_kb);

    // The whole chain per hop, over the table again and again.
    const int rounds = 200;
    // A first hop in New York and silent hops up to the one looked up, so
    // that every place read is checked against the hop's time.
    HostList list = {};
    list[0].valid = 1;
    list[0].info_source = SOURCE_PERSONAL;
    list[0].latitude = 40.7;
    list[0].longitude = -74.0;
    for (int i = 1; i < 5; i++)
        list[i].valid = 1;
    start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; round++)
        for (size_t i = 0; i < rows.size(); i++) {
            HostRecord record = hop(rows[i]);
            record.ping_ms = 20 + (int)(i % 50);
            list[5] = record;
            resolve_position(tables, &list[5], list, 5);
        }
    double per_hop_us = since(start) * 1000.0 / (rounds * (double)rows.size());
    printf("whole chain per hop: %.2f us (%d hops), resident after the lookups %+ld kB\n",
           per_hop_us, rounds * total, resident_kb() - before_kb);

    // A whole route of 30 hops as a trace places it: each hop's evidence
    // gathered once when it arrives, and the whole route's places chosen
    // again after every hop (re-placement included).
    const int route_rounds = 100;
    static RouteEvidence evidence;
    double gather_us = 0, choose_us = 0;
    for (int round = 0; round < route_rounds; round++) {
        HostList route = {};
        for (HopEvidence &e : evidence)
            e = HopEvidence();
        for (int i = 0; i < HOST_LIST_SIZE; i++) {
            const Row &row = rows[(size_t)(round * HOST_LIST_SIZE + i) % rows.size()];
            route[i] = hop(row);
            route[i].answered = true;
            snprintf(route[i].listing.best_time, sizeof route[i].listing.best_time, "%.3f",
                     0.4 + 3.0 * i);
            auto t0 = std::chrono::steady_clock::now();
            gather_evidence(tables, &route[i], &evidence[i]);
            auto t1 = std::chrono::steady_clock::now();
            place_route(evidence, route);
            auto t2 = std::chrono::steady_clock::now();
            gather_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
            choose_us += std::chrono::duration<double, std::micro>(t2 - t1).count();
        }
    }
    double hops = (double)route_rounds * HOST_LIST_SIZE;
    printf("a route of 30 hops, per hop: %.2f us in all (gathering the evidence %.2f us, "
           "choosing the route's places after every hop %.2f us)\n",
           (gather_us + choose_us) / hops, gather_us / hops, choose_us / hops);
    return 0;
}
