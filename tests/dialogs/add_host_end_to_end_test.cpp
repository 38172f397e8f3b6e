// A host added through "Add host..." with real pointer and key events places
// the hop of a later trace: its marker shows green at the typed position.
// Runs the built program under the X server in DISPLAY, drives it with
// xdotool and looks at the screen with ImageMagick's import.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/polling.h"
#include "support/program_screen.h"
#include "support/temp_dir.h"

namespace {

// What the user types into the New host record dialog.
const char HOST[] = "gw.e2e.example.net";
const char ADDRESS[] = "192.0.2.77";
const double LATITUDE = 30.0;
const double LONGITUDE = 20.0;

// A marker of a well-placed hop is lit pure green; the earth texture around
// the typed position (the Libyan coast) is at most a pale yellow-green.
const int MARKER_GREEN_LEAD = 100;

// How much greener than red and blue the greenest pixel near (x, y) is.
int green_lead(const Screen &screen, int x, int y)
{
    return best_near(screen, x, y, 3, [](const unsigned char *p) {
        return p[1] > 150 ? (int)p[1] - std::max((int)p[0], (int)p[2]) : -255;
    });
}

// Waits until the marker check at the typed position reaches want (or not).
int green_lead_at_typed_position(const TempDir &dir, const std::string &main, bool want_green)
{
    return score_on_screen(dir, main, LATITUDE, LONGITUDE, green_lead,
                           [&](int lead) { return (lead > MARKER_GREEN_LEAD) == want_green; });
}

const char FIRST_LISTING[] =
    "traceroute to www.example.com (203.0.113.80), 30 hops max, 60 byte packets\n"
    " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n";
// The list selects the first hop, whose marker then glows: the added host is
// the second, so that its marker shows its own colour.
const char SECOND_LISTING[] =
    "traceroute to gw.e2e.example.net (192.0.2.77), 30 hops max, 60 byte packets\n"
    " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
    " 2  gw.e2e.example.net (192.0.2.77)  0.512 ms  0.463 ms\n";

using AddHostEndToEnd = ProgramOnScreen;

TEST_F(AddHostEndToEnd, TypedHostIsPlacedGreenInTheNextTrace)
{
    ASSERT_TRUE(write_file(home.file("first.txt"), FIRST_LISTING));
    ASSERT_TRUE(write_file(home.file("second.txt"), SECOND_LISTING));
    std::string hosts_file = home.file(".hopglobe/user_hosts.cache");

    {
        Program program(home, home.file("first.txt"));
        std::string main = main_window_of(program);
        ASSERT_FALSE(main.empty());
        EXPECT_LE(green_lead_at_typed_position(home, main, false), MARKER_GREEN_LEAD)
            << "green at the typed position before the host was added";

        // Database > Add host... from the keyboard, with the pointer over the
        // main window (no window manager: the keyboard follows the pointer).
        Geometry g = geometry_of(main);
        xdotool("mousemove --sync " + std::to_string(g.x + g.width / 2) + " " +
                std::to_string(g.y + g.height - 20));
        // The toolkit takes the keys in order, each after the menu the one
        // before opened.
        xdotool("key F10 Right Down Return");
        std::string dialog = window_named(program.pid(), "^Record info$");
        ASSERT_FALSE(dialog.empty());

        Geometry d = geometry_of(dialog);
        xdotool("mousemove --sync " + std::to_string(d.x + d.width / 2) + " " +
                std::to_string(d.y + 10));
        for (const char *text : {HOST, ADDRESS, "30.0", "20.0"}) {
            if (text != HOST)
                xdotool("key Tab");
            xdotool(std::string("type --delay 15 ") + text);
        }
        // On to OK, the first button, which Return presses: the Info row of
        // a host takes no text and no focus.
        xdotool("key Tab Return");
        poll_until([&] { return !read_file(hosts_file).empty(); }, 5000);
        EXPECT_EQ(read_file(hosts_file), "192.0.2.77 gw.e2e.example.net 30 0 0n 20 0 0e\n");
        EXPECT_TRUE(no_window_named(program.pid(), "^Record info$"));
        EXPECT_TRUE(program.running());
    }

    Program program(home, home.file("second.txt"));
    std::string main = main_window_of(program);
    ASSERT_FALSE(main.empty());
    int lead = green_lead_at_typed_position(home, main, true);
    EXPECT_GT(lead, MARKER_GREEN_LEAD) << "no green marker at " << LATITUDE << ", " << LONGITUDE;
    EXPECT_TRUE(program.running());
}

} // namespace
