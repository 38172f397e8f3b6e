// The real program loading real database files at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

const char *const FILES_IN_ORDER[] = {"hosts.cache",         "site_hosts.cache",
                                      "user_hosts.cache",    "networks.cache",
                                      "site_networks.cache", "user_networks.cache",
                                      "user_generic.cache"};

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

// Runs the program on an empty listing until it has shown its window.
RunResult start_program(const TempDir &home)
{
    RunOptions options;
    options.env = {"HOME=" + home.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
    options.directory = home.path();
    options.timeout_seconds = 4;
    write_test_map(home.file("map.tif"), 64, 32);
    return run_hopglobe({"-T", home.file("map.tif"), "--stdio"}, options);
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
            write_file(user_dir + "/user_generic.cache", "57 42 0n 11 58 12e\t-gbg-\t#Gothenburg\n");
            write_file(user_dir + "/user_networks.cache", "");
        }
        RunResult r = start_program(home);
        ASSERT_TRUE(r.timed_out) << "the program should be running its window: " << r.out << r.err;

        std::string expected;
        for (const char *name : FILES_IN_ORDER)
            expected += diagnostic_line(name[0] == 'u' ? user_dir : HOPGLOBE_DATA_DIR, name);
        expected += "Known countries: 239\nBuilt-in database: 87\n";
        EXPECT_NE(r.out.find(expected), std::string::npos)
            << "expected\n" << expected << "in\n" << r.out;
        // Start-up only reads: it creates no per-user directory.
        EXPECT_EQ(file_exists(user_dir), with_personal_files);
        if (with_personal_files) {
            EXPECT_EQ(read_file(user_dir + "/user_hosts.cache"),
                      "10.0.0.1 a.example 57 30 0n 12 0 0e\n10.0.0.2 b.example 59 19 47n 18 4 47e\n");
        }
    }
}
