// The real program loading real database files at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "locate/as_table.h"
#include "locate/name_hints.h"
#include "support/mmdb_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

const char *const FILES_IN_ORDER[] = {
    "hosts.cache",         "site_hosts.cache",    "user_hosts.cache",  "networks.cache",
    "site_networks.cache", "user_networks.cache", "user_generic.cache"};

// The line a file gives: its entries when it opens, the failed open otherwise.
std::string diagnostic_line(const std::string &dir, const char *name)
{
    std::string path = dir + "/" + name;
    if (!file_exists(path))
        return "Can't open the database file " + path + "!(In mode r)\n";
    std::string text = read_file(path);
    return "Found a " + std::string(name) + " with " +
           std::to_string(std::count(text.begin(), text.end(), '\n')) + " entries.\n";
}

std::vector<std::string> lines_between(const std::string &text, size_t from, size_t to)
{
    std::vector<std::string> lines;
    for (size_t end; from < to && (end = text.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// Runs the program on an empty listing until it has shown its window.
RunResult start_program(const TempDir &home, std::vector<std::string> options_first = {})
{
    RunOptions options;
    options.env = {"HOME=" + home.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
    options.directory = home.path();
    options.stop_when = shows_main_window;
    write_test_map(home.file("map.tif"), 64, 32);
    std::vector<std::string> args = options_first;
    for (std::string arg : {std::string("-T"), home.file("map.tif"), std::string("--stdio")})
        args.push_back(arg);
    return run_hopglobe(args, options);
}

} // namespace

TEST(StartUp, PrintsOneLinePerDatabaseFileInOrder)
{
    for (bool with_personal_files : {true, false}) {
        SCOPED_TRACE(with_personal_files ? "personal files" : "new user");
        TempDir home;
        std::string user_dir = home.path() + "/.hopglobe";
        if (with_personal_files) {
            mkdir(user_dir.c_str(), 0700);
            write_file(user_dir + "/user_hosts.cache", "10.0.0.1 a.example 57 30 0n 12 0 0e\n"
                                                       "10.0.0.2 b.example 59 19 47n 18 4 47e\n");
            write_file(user_dir + "/user_generic.cache",
                       "57 42 0n 11 58 12e\t-gbg-\t#Gothenburg\n");
            write_file(user_dir + "/user_networks.cache", "");
        }
        RunResult r = start_program(home);
        ASSERT_TRUE(r.stopped) << "the program should be running its window: " << r.out << r.err;

        std::string expected;
        for (const char *name : FILES_IN_ORDER)
            expected += diagnostic_line(name[0] == 'u' ? user_dir : HOPGLOBE_DATA_DIR, name);
        size_t at = r.out.find(expected);
        ASSERT_NE(at, std::string::npos) << "expected\n" << expected << "in\n" << r.out;
        // Then the IP geolocation databases and the IP-to-AS table of the
        // data directory, if any.
        size_t sizes = r.out.find("Known countries: 239\nBuilt-in database: 87\n", at);
        ASSERT_NE(sizes, std::string::npos) << r.out;
        for (const std::string &line : lines_between(r.out, at + expected.size(), sizes))
            EXPECT_TRUE(line.rfind("Found a " HOPGLOBE_DATA_DIR "/", 0) == 0 ||
                        line.rfind("Found the IP-to-AS table " HOPGLOBE_DATA_DIR "/", 0) == 0)
                << line;
        // Start-up only reads: it creates no per-user directory.
        EXPECT_EQ(file_exists(user_dir), with_personal_files);
        if (with_personal_files) {
            EXPECT_EQ(
                read_file(user_dir + "/user_hosts.cache"),
                "10.0.0.1 a.example 57 30 0n 12 0 0e\n10.0.0.2 b.example 59 19 47n 18 4 47e\n");
        }
    }
}

TEST(StartUp, OpensTheIpGeolocationDatabasesAndSkipsBrokenOnes)
{
    TempDir home;
    std::string user_dir = home.path() + "/.hopglobe";
    mkdir(user_dir.c_str(), 0700);
    std::string named = home.file("named.mmdb");
    ASSERT_TRUE(write_mmdb(named, 6, "Named", {{"192.0.2.0/24", R"({"country_code":"SE"})"}}));
    ASSERT_TRUE(write_mmdb(user_dir + "/b.mmdb", 4, "B",
                           {{"198.51.100.0/24", R"({"latitude":1.0,"longitude":2.0})"}}));
    std::string good = read_file(named);
    write_file(user_dir + "/a-truncated.mmdb", good.substr(0, good.size() - 40));
    RunResult r = start_program(home, {"--geoip", named});
    ASSERT_TRUE(r.stopped) << "the program should be running its window: " << r.out << r.err;

    size_t user_files = r.out.find("Can't open the database file " + user_dir +
                                   "/user_generic.cache!(In mode r)\n");
    size_t sizes = r.out.find("Known countries: 239\n");
    ASSERT_NE(user_files, std::string::npos) << r.out;
    ASSERT_NE(sizes, std::string::npos) << r.out;
    std::vector<std::string> lines = lines_between(r.out, r.out.find('\n', user_files) + 1, sizes);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].rfind("Found a " + named + " (IP geolocation, Hopglobe-Test) built ", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("Skipped " + user_dir +
                                 "/a-truncated.mmdb: it is not a valid IP geolocation database (",
                             0),
              0u)
        << lines[1];
    EXPECT_EQ(lines[2].rfind("Found a " + user_dir + "/b.mmdb (IP geolocation", 0), 0u) << lines[2];
    EXPECT_EQ(r.err.find("mmdb"), std::string::npos) << r.err;
}

TEST(StartUp, GeoipWithoutAFileShowsTheUsage)
{
    RunResult r = run_hopglobe({"--geoip"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("Usage: hopglobe"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[--version]\n                   [--geoip <file.mmdb>]\n"),
              std::string::npos)
        << r.out;
}

// The window and --report open the same sources from the same command line,
// with the same lines in the same order (the report's on standard error):
// every kind of source present, personal and named ones included.
TEST(StartUp, WindowAndReportOpenTheSameSourcesAlike)
{
    TempDir home;
    std::string user_dir = home.path() + "/.hopglobe";
    mkdir(user_dir.c_str(), 0700);
    write_file(user_dir + "/user_hosts.cache", "10.0.0.1 a.example 57 30 0n 12 0 0e\n");
    std::string named = home.file("named.mmdb");
    ASSERT_TRUE(write_mmdb(named, 6, "Named", {{"192.0.2.0/24", R"({"country_code":"SE"})"}}));
    ASSERT_TRUE(write_mmdb(user_dir + "/mine.mmdb", 4, "Mine",
                           {{"198.51.100.0/24", R"({"latitude":1.0,"longitude":2.0})"}}));
    write_file(user_dir + "/" + PLACE_HINTS_FILE,
               "# hopglobe place hints 1\n"
               "jnb\ta\t-26.13\t28.24\tZA\tGT\tJohannesburg\t2000000\n");
    write_file(home.file("ranges.csv"), "192.0.2.0,192.0.2.255,64496,Example\n");
    std::string error;
    ASSERT_TRUE(build_as_table({home.file("ranges.csv")}, user_dir + "/" + AS_TABLE_FILE, &error))
        << error;

    // From the first table's line to the sizes of the built-in tables.
    auto opening = [](const std::string &text) {
        size_t from = text.find(diagnostic_line(HOPGLOBE_DATA_DIR, "hosts.cache"));
        const std::string sizes = "Known countries: 239\nBuilt-in database: 87\n";
        size_t to = text.find(sizes, from);
        return from == std::string::npos || to == std::string::npos
                   ? std::string()
                   : text.substr(from, to + sizes.size() - from);
    };
    RunResult window = start_program(home, {"--geoip", named});
    ASSERT_TRUE(window.stopped) << window.out << window.err;
    RunOptions options;
    options.env = {"HOME=" + home.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
    options.directory = home.path();
    RunResult report = run_hopglobe({"--geoip", named, "--report", "--stdio"}, options);
    std::string lines = opening(window.out);
    ASSERT_NE(lines, "") << window.out;
    EXPECT_EQ(opening(report.err), lines) << report.err;
    // Each kind of source said its line, in the order of trust.
    std::vector<std::string> expected = {
        "Found a user_hosts.cache with 1 entries.",
        "Found a " + named + " (IP geolocation",
        "Found a " + user_dir + "/mine.mmdb (IP geolocation",
        "Found a " + user_dir + "/" + PLACE_HINTS_FILE + " with 1 place hints.",
        "Found the IP-to-AS table " + user_dir + "/" + AS_TABLE_FILE,
    };
    size_t at = 0;
    for (const std::string &line : expected) {
        size_t found = lines.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after " << at << " in\n" << lines;
        if (found != std::string::npos)
            at = found;
    }
}
