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

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// What the user types into the New host record dialog.
const char HOST[] = "gw.e2e.example.net";
const char ADDRESS[] = "192.0.2.77";
const double LATITUDE = 30.0;
const double LONGITUDE = 20.0;

// The program started in the background, ended by its id.
class Program {
public:
    Program(const TempDir &home, const std::string &listing)
    {
        pid_ = fork();
        if (pid_ == 0) {
            int in = open(listing.c_str(), O_RDONLY);
            int log = open(home.file("program.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (in < 0 || log < 0 || chdir(home.path().c_str()) != 0)
                _exit(127);
            dup2(in, 0);
            dup2(log, 1);
            dup2(log, 2);
            setenv("HOME", home.path().c_str(), 1);
            setenv("LC_ALL", "C", 1);
            unsetenv("LANGUAGE");
            std::string binary = hopglobe_binary();
            execl(binary.c_str(), binary.c_str(), "--stdio", (char *)nullptr);
            _exit(127);
        }
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

std::string output_of(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

void xdotool(const std::string &arguments)
{
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

// The id of the shown window whose name matches pattern, waiting for it.
std::string window_named(const std::string &pattern, int timeout_ms = 20000)
{
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        std::istringstream ids(output_of("xdotool search --onlyvisible --name '" + pattern +
                                         "' 2>/dev/null"));
        std::string id;
        if (ids >> id)
            return id;
        usleep(100 * 1000);
    }
    return "";
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry_of(const std::string &window)
{
    Geometry g;
    std::istringstream lines(output_of("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        int value = atoi(line.c_str() + line.find('=') + 1);
        if (line.rfind("X=", 0) == 0)
            g.x = value;
        else if (line.rfind("Y=", 0) == 0)
            g.y = value;
        else if (line.rfind("WIDTH=", 0) == 0)
            g.width = value;
        else if (line.rfind("HEIGHT=", 0) == 0)
            g.height = value;
    }
    return g;
}

struct Screen {
    int width = 0, height = 0;
    std::string pixels; // RGB, row by row

    const unsigned char *at(int x, int y) const
    {
        return reinterpret_cast<const unsigned char *>(pixels.data()) + 3 * (y * width + x);
    }
    bool black(int x, int y) const
    {
        const unsigned char *p = at(x, y);
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
};

Screen screenshot(const TempDir &dir)
{
    Screen screen;
    std::string path = dir.file("screen.ppm");
    if (system(("import -window root -depth 8 ppm:" + path).c_str()) != 0)
        return screen;
    std::string data = read_file(path);
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic >> screen.width >> screen.height >> max;
    in.get();
    if (magic != "P6" || max != 255)
        return Screen();
    screen.pixels = data.substr((size_t)in.tellg());
    if (screen.pixels.size() < (size_t)3 * screen.width * screen.height)
        return Screen();
    return screen;
}

// Where a point on the globe's surface lands on the screen, with the globe
// unturned: the camera at (0, 0, 4) looks at the centre, 40 degrees high, in
// the centred square of the globe area (top..bottom of the black area below
// the menu bar, across the whole window).
bool project(const Screen &screen, const Geometry &window, double latitude, double longitude,
             int *sx, int *sy)
{
    int column = window.x + 2, top = window.y;
    while (top < window.y + window.height && !screen.black(column, top))
        top++;
    int bottom = top;
    while (bottom < window.y + window.height && screen.black(column, bottom))
        bottom++;
    int width = window.width, height = bottom - top;
    if (height < 100)
        return false;
    int side = std::min(width, height);
    double left = window.x + (width - side) / 2.0, upper = top + (height - side) / 2.0;
    double phi = latitude * M_PI / 180, lambda = longitude * M_PI / 180;
    double x = cos(phi) * sin(lambda), y = sin(phi), z = cos(phi) * cos(lambda);
    double scale = (4.0 - z) * tan(20.0 * M_PI / 180);
    *sx = (int)lround(left + side / 2.0 * (1 + x / scale));
    *sy = (int)lround(upper + side / 2.0 * (1 - y / scale));
    return true;
}

// A marker of a well-placed hop is lit pure green; the earth texture around
// the typed position (the Libyan coast) is at most a pale yellow-green.
const int MARKER_GREEN_LEAD = 100;

// How much greener than red and blue the greenest pixel near (x, y) is.
int green_lead(const Screen &screen, int x, int y)
{
    int best = -255;
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) {
            const unsigned char *p = screen.at(x + dx, y + dy);
            if (p[1] > 150)
                best = std::max(best, (int)p[1] - std::max((int)p[0], (int)p[2]));
        }
    return best;
}

// Waits until the marker check at the typed position reaches want (or not).
int green_lead_at_typed_position(const TempDir &dir, const std::string &main, bool want_green)
{
    int lead = -255;
    for (int attempt = 0; attempt < 40; attempt++) {
        Screen screen = screenshot(dir);
        int x, y;
        if (screen.width > 0 && project(screen, geometry_of(main), LATITUDE, LONGITUDE, &x, &y)) {
            lead = green_lead(screen, x, y);
            if ((lead > MARKER_GREEN_LEAD) == want_green)
                return lead;
        }
        usleep(250 * 1000);
    }
    return lead;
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

TEST(AddHostEndToEnd, TypedHostIsPlacedGreenInTheNextTrace)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    ASSERT_EQ(system("command -v xdotool >/dev/null && command -v import >/dev/null"), 0)
        << "needs xdotool and ImageMagick's import";
    TempDir home;
    ASSERT_EQ(mkdir(home.file(".hopglobe").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(home.file("first.txt"), FIRST_LISTING));
    ASSERT_TRUE(write_file(home.file("second.txt"), SECOND_LISTING));
    std::string hosts_file = home.file(".hopglobe/user_hosts.cache");

    {
        Program program(home, home.file("first.txt"));
        std::string main = window_named("^Hopglobe version");
        ASSERT_FALSE(main.empty()) << read_file(home.file("program.log"));
        EXPECT_LE(green_lead_at_typed_position(home, main, false), MARKER_GREEN_LEAD)
            << "green at the typed position before the host was added";

        // Database > Add host... from the keyboard, with the pointer over the
        // main window (no window manager: the keyboard follows the pointer).
        Geometry g = geometry_of(main);
        xdotool("mousemove --sync " + std::to_string(g.x + g.width / 2) + " " +
                std::to_string(g.y + g.height - 20));
        xdotool("key F10");
        usleep(200 * 1000);
        xdotool("key Right");
        usleep(200 * 1000);
        xdotool("key Down Return");
        std::string dialog = window_named("^Record info$");
        ASSERT_FALSE(dialog.empty());

        Geometry d = geometry_of(dialog);
        xdotool("mousemove --sync " + std::to_string(d.x + d.width / 2) + " " +
                std::to_string(d.y + 10));
        for (const char *text : {HOST, ADDRESS, "30.0", "20.0"}) {
            if (text != HOST)
                xdotool("key Tab");
            xdotool(std::string("type --delay 15 ") + text);
        }
        // Past Info to OK, the first button, which Return presses.
        xdotool("key Tab Tab Return");
        for (int i = 0; i < 50 && read_file(hosts_file).empty(); i++)
            usleep(100 * 1000);
        EXPECT_EQ(read_file(hosts_file), "192.0.2.77 gw.e2e.example.net 30 0 0n 20 0 0e\n");
        EXPECT_TRUE(window_named("^Record info$", 1000).empty());
        EXPECT_TRUE(program.running());
    }

    Program program(home, home.file("second.txt"));
    std::string main = window_named("^Hopglobe version");
    ASSERT_FALSE(main.empty());
    int lead = green_lead_at_typed_position(home, main, true);
    EXPECT_GT(lead, MARKER_GREEN_LEAD) << "no green marker at " << LATITUDE << ", " << LONGITUDE;
    EXPECT_TRUE(program.running());
}

} // namespace
