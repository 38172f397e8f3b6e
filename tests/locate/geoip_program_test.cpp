// The real program placing the hops of an IPv6 listing on standard input
// from the IP geolocation databases in ~/.hopglobe: magenta markers at the
// database's positions. Runs the built program under the X server in DISPLAY.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/mmdb_fixture.h"
#include "support/program_screen.h"
#include "support/temp_dir.h"

namespace {

// The first hop is a built-in site (green, no warning box; the list selects
// it, so it glows); the other two only the database knows, at places their
// times allow.
const char LISTING[] =
    "traceroute to 2001:db8:20::1 (2001:db8:20::1), 30 hops max, 80 byte packets\n"
    " 1  Stockholm-bras1.isp.example.se (2001:db8:1::9)  4.871 ms  4.902 ms\n"
    " 2  2001:db8:10::1 (2001:db8:10::1)  90.2 ms  90.1 ms\n"
    " 3  far.example.net (2001:db8:20::1)  50.512 ms  50.463 ms\n";

struct Place {
    double latitude, longitude;
};
const Place PLACES[] = {{-10.0, 20.0}, {25.0, -20.0}};

// How far the most magenta pixel near (x, y) lies above its green: a lit
// magenta marker is bright in red and blue and dark in green; neither sea
// nor land of the earth map is.
int magenta_lead(const Screen &screen, int x, int y)
{
    return best_near(screen, x, y, 2, [](const unsigned char *p) {
        return std::min((int)p[0], (int)p[2]) - (int)p[1];
    });
}

using GeoipProgram = ProgramOnScreen;

TEST_F(GeoipProgram, Ipv6ListingHopsAreMagentaAtTheDatabasePositions)
{
    std::string error;
    // One database in each layout.
    ASSERT_TRUE(
        write_mmdb(home.file(".hopglobe/nested.mmdb"), 6, "Nested test data",
                   {{"2001:db8:10::/48", R"({"location":{"latitude":-10.0,"longitude":20.0},)"
                                         R"("city":{"names":{"en":"Here"}}})"}},
                   &error))
        << error;
    ASSERT_TRUE(write_mmdb(
        home.file(".hopglobe/flat.mmdb"), 6, "Flat test data",
        {{"2001:db8:20::/48", R"({"latitude":25.0,"longitude":-20.0,"city":"There"})"}}, &error))
        << error;
    std::string main = start(LISTING);
    ASSERT_FALSE(main.empty());

    for (const Place &place : PLACES) {
        SCOPED_TRACE(std::to_string(place.latitude) + ", " + std::to_string(place.longitude));
        int lead = score_on_screen(home, main, place.latitude, place.longitude, magenta_lead,
                                   [](int lead) { return lead > 80; });
        EXPECT_GT(lead, 80) << "no magenta marker at the database's position";
    }
    EXPECT_TRUE(program->running());
    std::string log = read_file(home.file("program.log"));
    for (const char *name : {"flat.mmdb", "nested.mmdb"})
        EXPECT_NE(log.find("Found a " + home.file(".hopglobe/") + name + " (IP geolocation"),
                  std::string::npos)
            << log;
}

// A database in ~/.hopglobe truncated while a --stdio trace from a FIFO
// runs: the next lookup killed the program with SIGBUS, because the file is
// mapped. Now the program goes on, says so in one line, and the hop that
// only that database knew is placed by its name's suffix (yellow at Italy).
TEST_F(GeoipProgram, DatabaseTruncatedDuringATraceIsDropped)
{
    std::string database = home.file(".hopglobe/places.mmdb");
    std::string error;
    ASSERT_TRUE(write_mmdb(database, 4, "Test places",
                           {{"192.0.2.0/24", R"({"latitude":-10.0,"longitude":20.0})"}}, &error))
        << error;
    std::string fifo = home.file("listing.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Program program(home, fifo);
    int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The database answers nothing for the first hop (a built-in site).
    const std::string first = "traceroute to rtr1.example.it (192.0.2.80), 30 hops max\n"
                              " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.9 ms  4.8 ms\n";
    ASSERT_EQ(write(writer, first.data(), first.size()), (ssize_t)first.size());
    std::string main = main_window_of(program);
    ASSERT_FALSE(main.empty());
    std::string log = read_file(home.file("program.log"));
    ASSERT_NE(log.find("Found a " + database), std::string::npos) << log;

    ASSERT_EQ(truncate(database.c_str(), 100), 0);
    const std::string second = " 2  rtr1.example.it (192.0.2.80)  41.5 ms  41.4 ms\n";
    ASSERT_EQ(write(writer, second.data(), second.size()), (ssize_t)second.size());
    close(writer);

    int lead = score_on_screen(home, main, 41.9028, 12.4964, yellow_lead,
                               [&](int lead) { return lead > 100 || !program.running(); });
    ASSERT_TRUE(program.running()) << program.report();
    EXPECT_GT(lead, 100) << "the hop is not placed by its suffix";
    log = read_file(home.file("program.log"));
    EXPECT_NE(log.find("Dropped the IP geolocation database " + database + ":"), std::string::npos)
        << log;
}

} // namespace
