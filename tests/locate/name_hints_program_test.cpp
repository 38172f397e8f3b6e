// The real program placing the hops of a listing on standard input from
// their routers' names, with a small dictionary in ~/.hopglobe: orange
// markers where the names say. Runs the built program under the X server in
// DISPLAY.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program_screen.h"
#include "support/temp_dir.h"

namespace {

// The first hop is a built-in site (green, no warning box); the others only
// their names place: a CLLI-style code, an IATA code under a country label
// of its own, an IATA code. Their addresses are documentation addresses,
// which no IP database knows.
const char LISTING[] =
    "traceroute to 192.0.2.4 (192.0.2.4), 30 hops max, 60 byte packets\n"
    " 1  Stockholm-bras1.isp.example.se (192.0.2.1)  1.871 ms  1.902 ms\n"
    " 2  ae-0.r24.londen12.uk.bb.gin.ntt.net (192.0.2.2)  30.2 ms  30.1 ms\n"
    " 3  ae1.cr1-los1.ng.example.net (192.0.2.3)  95.512 ms  95.463 ms\n"
    " 4  be2015.rcr61.jnb01.atlas.cogentco.com (192.0.2.4)  181.512 ms  181.463 ms\n";

const char DICTIONARY[] = "# hopglobe place hints 1\n"
                          "jnb\ta\t-26.13\t28.24\tZA\tGT\tJohannesburg\t2000000\n"
                          "londen\tc\t51.51\t-0.13\tGB\tENG\tLondon\t7556900\n"
                          "los\ta\t6.58\t3.32\tNG\tLA\tLagos\t2000000\n";

struct Place {
    double latitude, longitude;
};
const Place PLACES[] = {{51.51, -0.13}, {6.58, 3.32}, {-26.13, 28.24}};

// How orange the most orange pixel near (x, y) is: a lit orange marker is
// bright in red, about half as bright in green and dark in blue; the earth
// map's land and sea, the yellow, red, green and magenta markers are not.
int orange_lead(const Screen &screen, int x, int y)
{
    return best_near(screen, x, y, 2, [](const unsigned char *p) {
        int r = p[0], g = p[1], b = p[2];
        return g * 10 < r * 3 || g * 10 > r * 8 ? -255 : r - 3 * b;
    });
}

using NameHintsProgram = ProgramOnScreen;

TEST_F(NameHintsProgram, ListingHopsAreOrangeWhereTheirNamesSay)
{
    ASSERT_TRUE(write_file(home.file(".hopglobe/place_hints.tsv"), DICTIONARY));
    std::string main = start(LISTING);
    ASSERT_FALSE(main.empty());

    for (const Place &place : PLACES) {
        SCOPED_TRACE(std::to_string(place.latitude) + ", " + std::to_string(place.longitude));
        int lead = score_on_screen(
            home, main, place.latitude, place.longitude, orange_lead,
            [](int lead) { return lead > 100; }, 10000);
        EXPECT_GT(lead, 100) << "no orange marker where the name says";
    }
    EXPECT_TRUE(program->running());
    std::string log = read_file(home.file("program.log"));
    EXPECT_NE(
        log.find("Found a " + home.file(".hopglobe/place_hints.tsv") + " with 3 place hints."),
        std::string::npos)
        << log;
}

} // namespace
