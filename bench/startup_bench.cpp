// Times a report's start-up with the default data against one without any
// data files: "hopglobe --report --stdio" of a small listing, run as a
// process of its own, once with the build's data directory and once with an
// empty one, in an empty HOME. Both sides are this program, which runs the
// program's own start (run_hopglobe) with the data directory it is given,
// so both link and load the same; rounds of the two alternate, so that both
// see the same load of a shared machine. The program itself is timed too
// (with its data), to show that this one starts as it does. Prints figures,
// is not a test:
//   bench/startup_bench [rounds] [listing] [data-directory]
// Under callgrind, one side alone (instructions of the whole run):
//   valgrind --tool=callgrind bench/startup_bench --run DIRECTORY
//       --report --stdio < examples/stockholm-london-newyork.txt
// (one line).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "db/db_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double least(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

// One run of program with arguments, its standard input the listing and
// its output thrown away, in the given HOME: the wall time in ms, or -1
// when it failed.
double run_once(const std::vector<std::string> &arguments, const char *listing, const char *home)
{
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int in = open(listing, O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", home, 1);
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print_times(const char *what, const std::vector<double> &times)
{
    printf("  %-34s least %6.2f ms  median %6.2f ms\n", what, least(times), median(times));
}

} // namespace

int main(int argc, char **argv)
{
    // One side: the program's start with this data directory.
    if (argc >= 3 && strcmp(argv[1], "--run") == 0) {
        set_data_directory(argv[2]);
        argv[2] = argv[0];
        return run_hopglobe(argc - 2, argv + 2);
    }
    int rounds = argc > 1 ? atoi(argv[1]) : 30;
    std::string listing =
        argc > 2 ? argv[2]
                 : std::string(HOPGLOBE_SOURCE_DIR) + "/examples/stockholm-london-newyork.txt";
    std::string data = argc > 3 ? argv[3] : HOPGLOBE_DATA_DIR;
    if (rounds < 1)
        rounds = 1;

    char home[] = "/tmp/startup_bench-home-XXXXXX";
    char empty[] = "/tmp/startup_bench-data-XXXXXX";
    if (mkdtemp(home) == nullptr || mkdtemp(empty) == nullptr) {
        perror("startup_bench");
        return 1;
    }
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        perror("startup_bench");
        return 1;
    }
    self[length] = '\0';
    std::vector<std::string> with = {self, "--run", data, "--report", "--stdio"};
    std::vector<std::string> without = {self, "--run", empty, "--report", "--stdio"};
    std::vector<std::string> program = {HOPGLOBE_BINARY, "--report", "--stdio"};

    // A first run of each warms the page cache.
    bool failed = run_once(with, listing.c_str(), home) < 0 ||
                  run_once(without, listing.c_str(), home) < 0 ||
                  run_once(program, listing.c_str(), home) < 0;
    std::vector<double> times_with, times_without, times_program, ratios;
    for (int round = 0; round < rounds && !failed; round++) {
        double a = run_once(with, listing.c_str(), home);
        double b = run_once(without, listing.c_str(), home);
        double c = run_once(program, listing.c_str(), home);
        failed = a < 0 || b < 0 || c < 0;
        times_with.push_back(a);
        times_without.push_back(b);
        times_program.push_back(c);
        ratios.push_back(a / b);
    }
    rmdir(empty);
    rmdir(home);
    if (failed) {
        fprintf(stderr, "startup_bench: a run of hopglobe --report --stdio failed\n");
        return 1;
    }
    printf("Report start-up (hopglobe --report --stdio < %s), %d rounds:\n", listing.c_str(),
           rounds);
    print_times("with the data directory", times_with);
    print_times("without data files", times_without);
    print_times("the program itself, with its data", times_program);
    printf("  with / without: %.2f x (least of each), %.2f x (median of the rounds' ratios), "
           "least ratio %.2f x\n",
           least(times_with) / least(times_without), median(ratios), least(ratios));
    return 0;
}
