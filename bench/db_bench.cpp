// Times the location tables with files of growing size: for 10 k, 100 k, 1 M
// and 10 M lines (a host file and a network file of that many lines each,
// made in a temporary directory) it prints the load time of each file, the
// time `wc -l` takes to read the network file, the resident memory of both
// tables against the files' size, and the time one hop that no source knows
// takes through the whole chain, against the same hop with empty tables.
// A second table gives, for rounds that each run `wc -l` on both files and
// then load both, the load time against `wc -l`'s (least and median of the
// rounds' ratios) and the processor time of the loads against their wall
// time (all threads' user and system time).
// Each size is measured in a process of its own, so that the memory of one
// does not hide in the next. Prints a table, is not a test.
//
//   bench/db_bench [largest-line-count]   (default 10000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "locate/builtin_tables.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long resident_bytes()
{
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

// Record i's address parts: distinct for every i below 200 * 65536 * 256.
void host_address(long i, char *out, size_t size)
{
    snprintf(out, size, "%ld.%ld.%ld.%ld", 1 + (i >> 24) % 200, (i >> 16) & 255, (i >> 8) & 255,
             i & 255);
}

// Positions that differ from line to line, as real files' do.
void degrees(long i, char *out, size_t size)
{
    snprintf(out, size, "%ld %ld %ld%c %ld %ld %ld%c", i % 90, (i / 90) % 60, (i / 7) % 60,
             i % 2 ? 'n' : 's', i % 180, (i / 180) % 60, (i / 11) % 60, i % 3 ? 'e' : 'w');
}

// A host file and a network file of lines lines each, in the program's own
// line layouts. Network i is the three-number prefix of host address i * 256.
void make_files(const std::string &dir, long lines)
{
    FILE *hosts = fopen((dir + "/hosts.cache").c_str(), "w");
    FILE *nets = fopen((dir + "/networks.cache").c_str(), "w");
    if (hosts == nullptr || nets == nullptr) {
        perror(dir.c_str());
        exit(1);
    }
    char address[32], position[64];
    for (long i = 0; i < lines; i++) {
        host_address(i, address, sizeof address);
        degrees(i, position, sizeof position);
        fprintf(hosts, "%s router%ld.city%ld.example.net %s\n", address, i, i % 977, position);
        host_address(i * 256, address, sizeof address);
        *strrchr(address, '.') = '\0';
        fprintf(nets, "%s\t%s\t\t#City %ld, Country %ld\n", address, position, i % 977, i % 239);
    }
    if (fclose(hosts) != 0 || fclose(nets) != 0) {
        perror(dir.c_str());
        exit(1);
    }
}

// Seconds of one run of `wc -l` on path (the file already cached).
double wc_once(const std::string &path)
{
    std::string command = "wc -l < '" + path + "' > /dev/null";
    Clock::time_point start = Clock::now();
    if (system(command.c_str()) != 0)
        return 0;
    return seconds_since(start);
}

// Median seconds of three runs of `wc -l` on path.
double wc_seconds(const std::string &path)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; i++)
        runs.push_back(wc_once(path));
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

// Processor seconds this process has used, all threads, user and system.
double cpu_seconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
           (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per hop that nothing knows, median of batches over distinct
// hops (every hop misses every table and goes through the whole chain). A
// batch holds as many hops as take about 50 ms, 2000 at most.
// The tables the lookups go through.
LocationSources tables;

double unknown_hop_us()
{
    constexpr int HOPS = 2000;
    static HostRecord hops[HOPS];
    for (int i = 0; i < HOPS; i++) {
        HostRecord &hop = hops[i];
        memset(&hop, 0, sizeof hop);
        snprintf(hop.name, sizeof hop.name, "nowhere%d.unknown.example.com", i);
        snprintf(hop.address, sizeof hop.address, "203.%d.%d.%d", i % 251, (i * 7) % 256,
                 (i * 13) % 256);
    }
    Clock::time_point start = Clock::now();
    resolve_position(tables, &hops[0]);
    int batch = (int)std::min<double>(HOPS, std::max(1.0, 0.05 / seconds_since(start)));
    std::vector<double> batches;
    for (int round = 0, next = 0; round < 9; round++) {
        start = Clock::now();
        int unknown = 0;
        for (int i = 0; i < batch; i++, next = (next + 1) % HOPS) {
            resolve_position(tables, &hops[next]);
            unknown += hops[next].info_source == SOURCE_NONE;
        }
        batches.push_back(seconds_since(start) * 1e6 / batch);
        if (unknown != batch) {
            fprintf(stderr, "a hop was found that should not be\n");
            exit(1);
        }
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}

// Loads the tables with stdout (the loaders' lines) sent to /dev/null.
template <class Work> void quietly(Work work)
{
    fflush(stdout);
    int saved = dup(1);
    FILE *null = freopen("/dev/null", "w", stdout);
    (void)null;
    work();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

// One row of the table, measured in this process.
void measure(const std::string &dir, long lines, double empty_us)
{
    set_data_directory(dir.c_str());
    // The tables of the row before go first, so that only this row's count.
    tables.hosts_cache.reset();
    tables.networks_cache.reset();
    long before = resident_bytes();
    double hosts_s = 0, nets_s = 0;
    quietly([&] {
        Clock::time_point start = Clock::now();
        tables.hosts_cache.reset(load_hosts_cache("hosts.cache"));
        hosts_s = seconds_since(start);
        start = Clock::now();
        tables.networks_cache.reset(load_nets_cache("networks.cache"));
        nets_s = seconds_since(start);
    });
    long memory = resident_bytes() - before;
    const DbCache *hosts = tables.hosts_cache.get(), *nets = tables.networks_cache.get();
    if (hosts == nullptr || nets == nullptr || hosts->count != lines || nets->count != lines) {
        fprintf(stderr, "the tables did not load\n");
        exit(1);
    }
    double lookup_us = unknown_hop_us();
    double wc_s = wc_seconds(dir + "/networks.cache");
    long files = file_size(dir + "/hosts.cache") + file_size(dir + "/networks.cache");
    printf("| %9ld | %8.3f | %8.3f | %7.3f | %6.1f | %8.1f | %8.1f | %5.2f | %9.3f | %6.2f |\n",
           lines, hosts_s, nets_s, wc_s, wc_s > 0 ? nets_s / wc_s : 0, files / 1048576.0,
           memory / 1048576.0, (double)memory / files, lookup_us, lookup_us / empty_us);
    fflush(stdout);
}

// One row of the second table: rounds of `wc -l` on both files, then a load
// of both, side by side in this process.
void measure_rounds(const std::string &dir, long lines, int rounds)
{
    set_data_directory(dir.c_str());
    std::vector<double> ratios, cpu_per_wall, loads, wcs;
    for (int round = 0; round < rounds; round++) {
        tables.hosts_cache.reset();
        tables.networks_cache.reset();
        double wc_s = wc_once(dir + "/hosts.cache") + wc_once(dir + "/networks.cache");
        double load_s = 0, cpu_s = 0;
        quietly([&] {
            double cpu_start = cpu_seconds();
            Clock::time_point start = Clock::now();
            tables.hosts_cache.reset(load_hosts_cache("hosts.cache"));
            tables.networks_cache.reset(load_nets_cache("networks.cache"));
            load_s = seconds_since(start);
            cpu_s = cpu_seconds() - cpu_start;
        });
        if (tables.hosts_cache == nullptr || tables.networks_cache == nullptr ||
            tables.hosts_cache->count != lines || tables.networks_cache->count != lines) {
            fprintf(stderr, "the tables did not load\n");
            exit(1);
        }
        loads.push_back(load_s);
        wcs.push_back(wc_s);
        ratios.push_back(wc_s > 0 ? load_s / wc_s : 0);
        cpu_per_wall.push_back(cpu_s / load_s);
    }
    printf("| %9ld | %6d | %8.3f | %8.3f | %7.2f | %7.2f | %7.2f | %7.2f |\n", lines, rounds,
           median_of(loads), median_of(wcs), *std::min_element(ratios.begin(), ratios.end()),
           median_of(ratios), *std::min_element(cpu_per_wall.begin(), cpu_per_wall.end()),
           median_of(cpu_per_wall));
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    long largest = argc > 1 ? atol(argv[1]) : 10000000;
    char pattern[] = "/tmp/db_bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    // No personal files: the per-user directory does not exist.
    setenv("HOME", dir.c_str(), 1);

    // The same hop with every table empty but the built-in sites.
    quietly([&] {
        set_data_directory(dir.c_str());
        load_location_tables(tables);
    });
    double empty_us = unknown_hop_us();
    printf("unknown hop with empty tables: %.3f us\n\n", empty_us);
    printf("| %9s | %8s | %8s | %7s | %6s | %8s | %8s | %5s | %9s | %6s |\n", "lines", "hosts s",
           "nets s", "wc -l s", "net/wc", "files MB", "table MB", "/file", "unknown us", "/empty");
    printf("|-----------|----------|----------|---------|--------|----------|----------|-------|"
           "-----------|--------|\n");
    fflush(stdout);

    // Each size's files are made once, for both tables' rows.
    std::vector<std::string> rows;
    for (long lines = 10000; lines <= largest; lines *= 10) {
        make_files(dir, lines);
        for (int table = 0; table < 2; table++) {
            int pipe_ends[2];
            if (pipe(pipe_ends) != 0) {
                perror("pipe");
                return 1;
            }
            pid_t child = fork();
            if (child == 0) {
                close(pipe_ends[0]);
                if (table == 1) {
                    // The second table's rows wait for the end.
                    dup2(pipe_ends[1], 1);
                    measure_rounds(dir, lines, lines >= 10000000 ? 5 : 9);
                } else {
                    measure(dir, lines, empty_us);
                }
                _exit(0);
            }
            close(pipe_ends[1]);
            std::string got;
            char buffer[4096];
            for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
                got.append(buffer, (size_t)n);
            close(pipe_ends[0]);
            if (table == 1)
                rows.push_back(got);
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "the measurement of %ld lines failed\n", lines);
                largest = 0;
                break;
            }
        }
    }
    printf("\nRounds of `wc -l` on both files, then a load of both (the machine's load\n"
           "shared by both sides of each round):\n\n");
    printf("| %9s | %6s | %8s | %8s | %7s | %7s | %7s | %7s |\n", "lines", "rounds", "load s",
           "wc -l s", "min /wc", "med /wc", "min cpu", "med cpu");
    printf(
        "|-----------|--------|----------|----------|---------|---------|---------|---------|\n");
    for (const std::string &row : rows)
        printf("%s", row.c_str());
    unlink((dir + "/hosts.cache").c_str());
    unlink((dir + "/networks.cache").c_str());
    rmdir(dir.c_str());
    return 0;
}
