// Times an add to a large personal host file against reading that file:
// makes ~/.hopglobe/user_hosts.cache of the given size in a temporary HOME,
// loads it as start-up does, then adds a new host (an append), replaces the
// position of a host near the end, and adds once more after another program
// appended a line to the file. For each step it prints the time, the peak
// resident memory above what the process held before the step, and the
// milliseconds the step holds the caller (the window) per 10 MB of file.
// Prints a table, is not a test.
//
//   bench/add_bench [megabytes] [directory]   (default 200 MB in $TMPDIR or /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const char *field)
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kb = 0;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, status))
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            kb = atol(line + length + 1);
    fclose(status);
    return kb;
}

// Makes the peak resident size start again from the current one.
void reset_peak()
{
    FILE *clear = fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr) {
        fputs("5", clear);
        fclose(clear);
    }
}

struct Step {
    double seconds;
    long peak_extra_kb; // the peak during the step above the size before it
};

template <class F> Step measure(F run)
{
    long before = status_kb("VmRSS");
    reset_peak();
    Clock::time_point start = Clock::now();
    run();
    Step step;
    step.seconds = seconds_since(start);
    step.peak_extra_kb = status_kb("VmHWM") - before;
    return step;
}

DbRecord host(const char *address, const char *name, double latitude, double longitude)
{
    DbRecord record = {};
    record.latitude = latitude;
    record.longitude = longitude;
    snprintf(record.address, sizeof record.address, "%s", address);
    snprintf(record.name, sizeof record.name, "%s", name);
    return record;
}

void print_step(const char *what, const Step &step, double megabytes)
{
    printf("%-34s %8.3f s %9.1f MB %10.1f ms per 10 MB\n", what, step.seconds,
           step.peak_extra_kb / 1024.0, step.seconds * 1000 / (megabytes / 10));
}

} // namespace

int main(int argc, char **argv)
{
    long megabytes = argc > 1 ? atol(argv[1]) : 200;
    const char *base = argc > 2 ? argv[2] : getenv("TMPDIR");
    std::string home = std::string(base && *base ? base : "/tmp") + "/hopglobe-add-bench-XXXXXX";
    if (megabytes <= 0 || mkdtemp(home.data()) == nullptr) {
        fprintf(stderr, "usage: %s [megabytes] [directory]\n", argv[0]);
        return 2;
    }
    setenv("HOME", home.c_str(), 1);
    std::string dir = home + "/.hopglobe";
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/user_hosts.cache";

    FILE *file = fopen(path.c_str(), "w");
    long lines = 0;
    for (long bytes = 0; bytes < megabytes << 20; lines++) {
        bytes +=
            fprintf(file, "%ld.%ld.%ld.%ld host-%08ld.city%ld.example.net 59 19 47n 18 3 35e\n",
                    1 + (lines >> 24) % 200, (lines >> 16) & 255, (lines >> 8) & 255, lines & 255,
                    lines, lines % 97);
    }
    fclose(file);
    struct stat st;
    stat(path.c_str(), &st);
    double size_mb = st.st_size / 1048576.0;
    printf("user_hosts.cache: %.1f MB, %ld lines, in %s\n", size_mb, lines, home.c_str());

    DbCache *table = nullptr;
    Step load = measure([&] {
        fflush(stdout);
        table = load_hosts_cache("user_hosts.cache");
    });
    print_step("load (as at start-up)", load, size_mb);

    DbRecord added = host("192.0.2.1", "new-host.example.org", 57.7, 11.97);
    Step append = measure([&] { add_host_record(table, &added); });
    print_step("add a new host (append)", append, size_mb);

    char near_end[sizeof DbRecord::name];
    snprintf(near_end, sizeof near_end, "host-%08ld.city%ld.example.net", lines - 10,
             (lines - 10) % 97);
    DbRecord moved = host("", near_end, -33.9, 18.4);
    Step replace = measure([&] { add_host_record(table, &moved); });
    print_step("replace a host near the end", replace, size_mb);

    file = fopen(path.c_str(), "a");
    fputs("198.51.100.1 elsewhere.example.org 1 0 0n 2 0 0e\n", file);
    fclose(file);
    DbRecord again = host("192.0.2.2", "another.example.org", 40.4, -3.7);
    Step changed = measure([&] { add_host_record(table, &again); });
    print_step("add after another program's line", changed, size_mb);

    printf("add / load: time %.2f %.2f %.2f, memory %.2f %.2f %.2f\n",
           append.seconds / load.seconds, replace.seconds / load.seconds,
           changed.seconds / load.seconds, (double)append.peak_extra_kb / load.peak_extra_kb,
           (double)replace.peak_extra_kb / load.peak_extra_kb,
           (double)changed.peak_extra_kb / load.peak_extra_kb);
    printf("records in the table: %d\n", table->count);
    std::string command = "rm -rf '" + home + "'";
    return system(command.c_str()) == 0 ? 0 : 1;
}
