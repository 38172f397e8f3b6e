// The real program on the X server in DISPLAY, seen from outside: started
// in the background with a listing on standard input, driven with xdotool,
// and looked at through screenshots taken with ImageMagick's import.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// The program started in the background with "--stdio" reading listing, in
// directory home with HOME set to it; ended by its id when the object goes.
// Its standard output and error go to home's "program.log".
class Program {
public:
    Program(const TempDir &home, const std::string &listing);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    bool running() const;
    pid_t pid() const { return pid_; }
    // What a failed wait on the program shows: its log, its process state
    // (state, kernel wait channel and stack, the threads' stacks when gdb is
    // there) and the windows of the display with their names.
    std::string report() const;

private:
    pid_t pid_ = -1;
    std::string log_;
};

// The fixture of the tests that run the program on the display: the
// display and the tools that look at it (xdotool, ImageMagick's import) are
// there, and home is a temporary HOME with its ".hopglobe" folder.
class ProgramOnScreen : public testing::Test {
protected:
    void SetUp() override;

    // Starts the program reading listing (written to home's "listing.txt")
    // and waits for its main window: its id, empty (the test failed) when it
    // does not appear.
    std::string start(const std::string &listing);

    TempDir home;
    std::unique_ptr<Program> program; // the one start made
};

// The id of program's main window, waited for; empty, with a test failure
// that shows the program's log and state, when it does not appear.
std::string main_window_of(const Program &program);

// Standard output of a shell command.
std::string output_of(const std::string &command);

// Runs xdotool with arguments; a failure of it fails the test.
void xdotool(const std::string &arguments);

// The id of a shown window of process pid whose name matches pattern,
// waiting for it; empty when none appears in time.
std::string window_named(pid_t pid, const std::string &pattern, int timeout_ms = 20000);

// Waits until process pid shows no window whose name matches pattern; false
// when one is still shown after timeout_ms.
bool no_window_named(pid_t pid, const std::string &pattern, int timeout_ms = 10000);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry_of(const std::string &window);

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

// The whole screen; width 0 when it could not be taken.
Screen screenshot(const TempDir &dir);

// Where a point on the globe's surface lands on the screen, with the globe
// unturned, in the main window at window. False when the globe area cannot
// be found on the screen.
bool project(const Screen &screen, const Geometry &window, double latitude, double longitude,
             int *sx, int *sy);

// The best score of the pixels around (x, y), reach pixels to each side;
// -255 when none scores more.
int best_near(const Screen &screen, int x, int y, int reach,
              const std::function<int(const unsigned char *rgb)> &score);

// How far the most yellow pixel near (x, y) lies above its blue: a lit
// yellow marker is bright in red and green and dark in blue; the map around
// it (sea, green and brown land) is not.
int yellow_lead(const Screen &screen, int x, int y);

// Waits for what the screen shows at a point of the unturned globe in the
// main window at window: takes screenshots (into dir) until done holds for
// score(screen, x, y) at the point, or timeout_ms passes. Returns the last
// score; -255 when the globe area was never found on the screen.
int score_on_screen(const TempDir &dir, const std::string &window, double latitude,
                    double longitude, const std::function<int(const Screen &, int, int)> &score,
                    const std::function<bool(int)> &done, int timeout_ms = 15000);
