// The program on a desktop with a window manager: a display and Debian's
// openbox of the test's own, real key events typed the moment the windows
// are up. The New trace dialog of start-up has the keyboard, and it and
// every other dialog stand on the main window.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/polling.h"
#include "support/process.h"
#include "support/program_screen.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"
#include "support/x_server.h"

namespace {

// A command in the background with extra environment; ended by its id.
class Background {
public:
    // input: the file on its standard input; empty keeps the test's.
    Background(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               const std::string &directory, const std::string &log, const std::string &input = "")
    {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            if (!input.empty() && !freopen(input.c_str(), "r", stdin))
                _exit(126);
            for (const std::string &entry : env) {
                size_t equals = entry.find('=');
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            FILE *out = freopen(log.c_str(), "a", stdout);
            FILE *err = freopen(log.c_str(), "a", stderr);
            (void)out;
            (void)err;
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Background()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; i++)
            usleep(20000);
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

bool wait_for(const std::function<bool()> &condition, int timeout_ms)
{
    return poll_until(condition, timeout_ms, 50);
}

class Desktop : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop"})
            ASSERT_EQ(run_command("sh", {"-c", std::string("command -v ") + tool}).exit_code, 0)
                << tool << " is not installed";
        // A display of this test's own, with a window manager of its own.
        // Room for a main window of 1400 x 950 and its frame.
        server_.reset(new XServer({"-screen", "0", "1600x1200x24", "+extension", "GLX"}));
        ASSERT_FALSE(server_->display().empty()) << server_->log();
        env_ = {"DISPLAY=" + server_->display(), "HOME=" + dir_.path()};
        wm_.reset(new Background({"openbox"}, env_, dir_.path(), dir_.file("openbox.log")));
        ASSERT_TRUE(wait_for(
            [&] {
                return x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                       std::string::npos;
            },
            20000))
            << read_file(dir_.file("openbox.log"));
        ASSERT_TRUE(wm_->running()) << read_file(dir_.file("openbox.log"));
    }
    void TearDown() override
    {
        program_.reset();
        wm_.reset();
        server_.reset();
    }

    // Output of a shell command run on the test's display.
    std::string x(const std::string &command)
    {
        RunOptions options;
        options.env = env_;
        options.timeout_seconds = 30;
        return run_command("sh", {"-c", command}, options).out;
    }
    // The id of the program's viewable window whose name begins with name;
    // empty when none comes within the time.
    std::string window(const std::string &name)
    {
        std::string id;
        wait_for(
            [&] {
                // --all: without it xdotool takes a window of the pid or of the name.
                id = x("xdotool search --all --onlyvisible --pid " +
                       std::to_string(program_->pid()) + " --name '^" + name + "' | head -1");
                while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
                    id.pop_back();
                return !id.empty();
            },
            20000);
        return id;
    }

    // True when the window manager stacks window over below (both ids as
    // xdotool gives them).
    bool stacked_over(const std::string &over, const std::string &below)
    {
        std::string list = x("xprop -root _NET_CLIENT_LIST_STACKING");
        size_t at_over = list.find(hex(over) + ","), at_below = list.find(hex(below) + ",");
        if (at_over == std::string::npos)
            at_over = list.find(hex(over) + "\n");
        if (at_below == std::string::npos)
            at_below = list.find(hex(below) + "\n");
        return at_over != std::string::npos && at_below != std::string::npos && at_over > at_below;
    }
    static std::string hex(const std::string &id)
    {
        char text[32];
        snprintf(text, sizeof text, "0x%lx", std::stoul(id));
        return text;
    }

    // Starts the program without a target, so with the New trace dialog of
    // start-up, and waits for that dialog and the main window.
    void start_program(const std::vector<std::string> &extra_env)
    {
        ASSERT_TRUE(write_test_map(dir_.file("map.tif"), 64, 32));
        std::vector<std::string> env = env_;
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        env.push_back("LANGUAGE=");
        env.push_back("LC_ALL=C");
        program_.reset(new Background({hopglobe_binary(), "-T", dir_.file("map.tif")}, env,
                                      dir_.path(), dir_.file("program.log")));
        dialog_ = window("New trace$");
        ASSERT_FALSE(dialog_.empty()) << read_file(dir_.file("program.log"));
        main_ = window("Hopglobe version");
        ASSERT_FALSE(main_.empty()) << read_file(dir_.file("program.log"));
    }

    // Starts the program reading listing on standard input, and waits for
    // the main window.
    void start_with_listing(const std::string &listing)
    {
        ASSERT_TRUE(write_test_map(dir_.file("map.tif"), 64, 32));
        ASSERT_TRUE(write_file(dir_.file("listing.txt"), listing));
        std::vector<std::string> env = env_;
        env.push_back("LANGUAGE=");
        env.push_back("LC_ALL=C");
        program_.reset(new Background({hopglobe_binary(), "-T", dir_.file("map.tif"), "--stdio"},
                                      env, dir_.path(), dir_.file("program.log"),
                                      dir_.file("listing.txt")));
        main_ = window("Hopglobe version");
        ASSERT_FALSE(main_.empty()) << read_file(dir_.file("program.log"));
    }

    TempDir dir_;
    std::vector<std::string> env_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<Background> wm_, program_;
    std::string dialog_, main_;
};

TEST_F(Desktop, KeysTypedAtStartUpLandInTheNewTraceEntry)
{
    // A stand-in traceroute records the target it is given.
    std::string bin = dir_.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(
        write_file(bin + "/traceroute", "#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" > '" +
                                            dir_.file("target") + "'\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    const char *path = getenv("PATH");
    start_program({"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_FALSE(main_.empty());
    const std::string &dialog = dialog_, &main = main_;
    EXPECT_NE(x("xprop -id " + dialog + " WM_TRANSIENT_FOR").find(hex(main)), std::string::npos)
        << "the dialog does not stand on the main window";
    EXPECT_TRUE(wait_for([&] { return stacked_over(dialog, main); }, 10000))
        << "the main window covers the dialog: " << x("xprop -root _NET_CLIENT_LIST_STACKING");
    // At once, to whichever window has the keyboard.
    x("xdotool type --delay 30 target.example; xdotool key Return");
    EXPECT_TRUE(
        wait_for([&] { return read_file(dir_.file("target")) == "target.example\n"; }, 30000))
        << "the typed host did not reach the New trace entry; focus on "
        << x("xdotool getwindowfocus getwindowname") << "program:\n"
        << read_file(dir_.file("program.log")) << "openbox:\n"
        << read_file(dir_.file("openbox.log"));
    EXPECT_TRUE(program_->running());
}

TEST_F(Desktop, TheStartUpDialogStaysOverTheMainWindowWhenThatIsActivated)
{
    start_program({});
    ASSERT_FALSE(main_.empty());
    const std::string &dialog = dialog_, &main = main_;
    ASSERT_TRUE(wait_for([&] { return stacked_over(dialog, main); }, 10000))
        << x("xprop -root _NET_CLIENT_LIST_STACKING");
    // Activating the main window raises it, and the window manager its dialog with it.
    x("xdotool windowactivate --sync " + main);
    EXPECT_TRUE(stacked_over(dialog, main)) << x("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_TRUE(program_->running());
}

// The globe area of the main window on the screen: the black area below
// the menu bar (the globe never reaches the window's left edge), its centred
// square, and the globe's radius along the square's middle row.
struct GlobeOnScreen {
    int top = 0, height = 0, side = 0, radius = 0;
};

GlobeOnScreen globe_on_screen(const Screen &screen, const Geometry &window)
{
    GlobeOnScreen g;
    int column = window.x + 2, y = window.y;
    while (y < window.y + window.height && !screen.black(column, y))
        y++;
    g.top = y;
    while (y < window.y + window.height && screen.black(column, y))
        y++;
    g.height = y - g.top;
    g.side = std::min(window.width, g.height);
    int centre_x = window.x + window.width / 2, centre_y = g.top + g.height / 2;
    int x = window.x + (window.width - g.side) / 2;
    while (x < centre_x && screen.black(x, centre_y))
        x++;
    g.radius = centre_x - x;
    return g;
}

// Grown by the window manager, the window gives what it gains to the globe,
// which stays round and grows with the smaller side of its area; the list
// below keeps the height it had.
TEST_F(Desktop, AResizedWindowGivesItsRoomToTheGlobe)
{
    start_with_listing(" 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n");
    ASSERT_FALSE(main_.empty());
    setenv("DISPLAY", server_->display().c_str(), 1); // the screenshots' display
    // What the screen shows once the window has drawn itself whole (an area
    // not yet drawn is black too, as the globe area's background is).
    GlobeOnScreen before;
    Geometry window;
    auto list_height = [&](const GlobeOnScreen &globe) {
        return window.height - (globe.top - window.y) - globe.height;
    };
    ASSERT_TRUE(wait_for(
        [&] {
            Screen screen = screenshot(dir_);
            window = geometry_of(main_);
            before = globe_on_screen(screen, window);
            return screen.width > 0 && before.radius > 100 && std::abs(before.height - 450) <= 2;
        },
        20000))
        << "no globe in an area 450 pixels high: " << before.height << " px high, radius "
        << before.radius;
    int list = list_height(before);

    x("xdotool windowsize --sync " + main_ + " 1400 950");
    GlobeOnScreen after;
    bool grown = wait_for(
        [&] {
            window = geometry_of(main_);
            after = globe_on_screen(screenshot(dir_), window);
            return window.width == 1400 && window.height == 950 && list_height(after) == list &&
                   after.radius > before.radius * 1.2 &&
                   std::fabs((double)after.radius / before.radius -
                             (double)after.side / before.side) <= 0.02;
        },
        20000);
    printf("globe area %d px high, radius %d px; at %d x %d %d px high, radius %d px\n",
           before.height, before.radius, window.width, window.height, after.height, after.radius);
    EXPECT_TRUE(grown) << "the window " << window.width << " x " << window.height << ", the list "
                       << list_height(after) << " px high (" << list
                       << " before), the globe's radius " << after.radius << " px in an area of "
                       << after.side << " (" << before.radius << " in " << before.side << ")";
    EXPECT_EQ(after.side, after.height) << "the area is wider than high";
    EXPECT_TRUE(program_->running());
}

// The square viewport of the globe area on the screen, its pixels cut out.
struct Viewport {
    int x = 0, y = 0, side = 0;
    std::string pixels; // RGB, row by row
    bool operator==(const Viewport &o) const
    {
        return x == o.x && y == o.y && side == o.side && pixels == o.pixels;
    }
};

Viewport viewport_of(const Screen &screen, const Geometry &window)
{
    GlobeOnScreen g = globe_on_screen(screen, window);
    Viewport v;
    v.side = g.side;
    v.x = window.x + (window.width - g.side) / 2;
    v.y = g.top + (g.height - g.side) / 2;
    if (v.side <= 0 || v.x < 0 || v.y < 0 || v.x + v.side > screen.width ||
        v.y + v.side > screen.height)
        return Viewport();
    for (int row = 0; row < v.side; row++)
        v.pixels.append(reinterpret_cast<const char *>(screen.at(v.x, v.y + row)), 3 * v.side);
    return v;
}

// A lit yellow marker's pixel: the test map shows no yellow.
bool yellow_pixel(const unsigned char *p)
{
    return p[0] > 150 && p[1] > 150 && p[2] < 100;
}

int yellow_pixels(const Viewport &v)
{
    int count = 0;
    for (size_t i = 0; i + 2 < v.pixels.size(); i += 3)
        count += yellow_pixel(reinterpret_cast<const unsigned char *>(v.pixels.data()) + i);
    return count;
}

// Pixels that are not black in the outer band of the square, share of the
// half side from its centre outwards: a marker drawn there (the globe itself
// stays inside at the sizes the routes below fit to).
int drawn_in_band(const Viewport &v, double share)
{
    int count = 0;
    double half = v.side / 2.0;
    for (int y = 0; y < v.side; y++)
        for (int x = 0; x < v.side; x++) {
            double reach = std::max(std::fabs(x + 0.5 - half), std::fabs(y + 0.5 - half)) / half;
            const unsigned char *p =
                reinterpret_cast<const unsigned char *>(v.pixels.data()) + 3 * (y * v.side + x);
            // The square's outermost pixels may be the widgets' around it.
            bool inside = reach < 1 - 2 / half;
            if (reach > share && inside && (p[0] > 8 || p[1] > 8 || p[2] > 8))
                count++;
        }
    return count;
}

class RouteView : public Desktop {
protected:
    // Starts the program on listing, with the pointer away from its window.
    void start(const std::string &listing)
    {
        start_with_listing(listing);
        ASSERT_FALSE(main_.empty());
        setenv("DISPLAY", server_->display().c_str(), 1); // the screenshots' display
        x("xdotool mousemove 1590 1190");
    }
    // The viewport once it shows what done asks for and has stopped
    // changing (the same in two screenshots one after the other).
    Viewport settled(const std::function<bool(const Viewport &)> &done)
    {
        Viewport last, now;
        bool settled = wait_for(
            [&] {
                now = viewport_of(screenshot(dir_), geometry_of(main_));
                bool same = !now.pixels.empty() && now == last;
                last = now;
                return same && done(now);
            },
            20000);
        EXPECT_TRUE(settled) << "the globe did not settle";
        return now;
    }
    void press(const std::string &key)
    {
        x("xdotool windowactivate --sync " + main_ + "; xdotool key " + key);
    }
};

// After "f" every marker of a route lies inside the viewport with a margin,
// the stack of silent hops piled over its last placed hop included: from
// Sweden to Sydney, 14 silent hops after it.
TEST_F(RouteView, AfterFEveryMarkerIsInsideTheViewport)
{
    std::string listing = " 1  * *\n"
                          " 2  gw1.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
                          " 3  gw2.example.au (203.0.113.8)  301.5 ms  301.2 ms\n";
    for (int hop = 4; hop <= 17; hop++)
        listing += " " + std::to_string(hop) + "  * *\n";
    start(listing);
    Viewport before = settled([](const Viewport &v) { return yellow_pixels(v) > 0; });
    press("f");
    Viewport after = settled([&](const Viewport &v) { return !(v == before); });
    EXPECT_GT(yellow_pixels(after), 0) << "the route is not shown";
    EXPECT_EQ(drawn_in_band(after, 0.95), 0) << "a marker in the margin or beyond the viewport";
    EXPECT_TRUE(program_->running());
}

// A route behind the globe at the start view is fitted by itself once read:
// the picture is the one "f" gives, and Home turns away from it. Japan to New
// Zealand lies on the far side of a globe facing Africa.
TEST_F(RouteView, ARouteBehindTheGlobeIsFittedOnceRead)
{
    start(" 1  * *\n"
          " 2  gw1.example.jp (198.51.100.9)  4.871 ms  4.902 ms\n"
          " 3  gw2.example.nz (203.0.113.8)  151.5 ms  151.2 ms\n");
    Viewport fitted = settled([](const Viewport &v) { return yellow_pixels(v) > 0; });
    press("f");
    EXPECT_TRUE(settled([](const Viewport &) { return true; }) == fitted)
        << "the view fitted by itself is not the one f gives";
    press("Home");
    Viewport home = settled([&](const Viewport &v) { return !(v == fitted); });
    EXPECT_EQ(yellow_pixels(home), 0) << "the route shows at the start view";
    EXPECT_TRUE(program_->running());
}

// A route the start view shows is left where it is: Home shows the same.
TEST_F(RouteView, ARouteTheStartViewShowsIsNotMoved)
{
    start(" 1  * *\n"
          " 2  gw1.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
          " 3  gw2.example.uk (203.0.113.8)  31.5 ms  31.2 ms\n");
    Viewport read = settled([](const Viewport &v) { return yellow_pixels(v) > 0; });
    press("Home");
    EXPECT_TRUE(settled([](const Viewport &) { return true; }) == read)
        << "the view moved away from the start view";
    EXPECT_TRUE(program_->running());
}

} // namespace
