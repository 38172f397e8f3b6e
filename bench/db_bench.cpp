// Times the location tables with files of growing size: for 10 k, 100 k, 1 M
// and 10 M lines (a host file and a network file of that many lines each,
// made in a temporary directory) it prints the load time of each file, the
// time `wc -l` takes to read the network file, the resident memory of both
// tables against the files' size, and the time one hop that no source knows
// takes through the whole chain, against the same hop with empty tables.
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

// Median seconds of three runs of `wc -l` on path (the file already cached).
double wc_seconds(const std::string &path)
{
    std::string command = "wc -l < '" + path + "' > /dev/null";
    std::vector<double> runs;
    for (int i = 0; i < 3; i++) {
        Clock::time_point start = Clock::now();
        if (system(command.c_str()) != 0)
            return 0;
        runs.push_back(seconds_since(start));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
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

    for (long lines = 10000; lines <= largest; lines *= 10) {
        make_files(dir, lines);
        pid_t child = fork();
        if (child == 0) {
            measure(dir, lines, empty_us);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "the measurement of %ld lines failed\n", lines);
            break;
        }
    }
    unlink((dir + "/hosts.cache").c_str());
    unlink((dir + "/networks.cache").c_str());
    rmdir(dir.c_str());
    return 0;
}
