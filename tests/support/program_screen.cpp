#include "support/program_screen.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/globe_projection.h"
#include "support/polling.h"
#include "support/process.h"

Program::Program(const TempDir &home, const std::string &listing) : log_(home.file("program.log"))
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

Program::~Program()
{
    end_child(pid_);
}

bool Program::running() const
{
    return child_running(pid_);
}

std::string Program::report() const
{
    std::string proc = "/proc/" + std::to_string(pid_);
    std::ostringstream out;
    out << "--- program.log:\n" << read_file(log_);
    out << "--- process " << pid_ << ": state " << (process_state(pid_) ? process_state(pid_) : '-')
        << ", wchan " << read_file(proc + "/wchan") << "\n";
    out << output_of("for t in " + proc +
                     "/task/*; do echo \"thread ${t##*/} $(cat $t/comm)"
                     " wchan $(cat $t/wchan 2>/dev/null)\"; cat $t/stack 2>/dev/null; done");
    if (system("command -v gdb >/dev/null") == 0)
        out << "--- threads:\n"
            << output_of("timeout 30 gdb -p " + std::to_string(pid_) +
                         " -batch -nx -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)'");
    out << "--- windows named:\n"
        << output_of("for w in $(xdotool search --name . 2>/dev/null); do echo \"$w pid "
                     "$(xdotool getwindowpid $w 2>/dev/null)"
                     " $(xwininfo -id $w 2>/dev/null | grep -E 'Map State' | tr -d ' ')"
                     " $(xdotool getwindowname $w 2>/dev/null)\"; done");
    return out.str();
}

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

void ProgramOnScreen::SetUp()
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    ASSERT_EQ(system("command -v xdotool >/dev/null && command -v import >/dev/null"), 0)
        << "needs xdotool and ImageMagick's import";
    ASSERT_EQ(mkdir(home.file(".hopglobe").c_str(), 0755), 0);
}

std::string ProgramOnScreen::start(const std::string &listing)
{
    EXPECT_TRUE(write_file(home.file("listing.txt"), listing));
    program = std::make_unique<Program>(home, home.file("listing.txt"));
    return main_window_of(*program);
}

std::string main_window_of(const Program &program)
{
    std::string main = window_named(program.pid(), "^Hopglobe version");
    EXPECT_FALSE(main.empty()) << program.report();
    return main;
}

std::string window_named(pid_t pid, const std::string &pattern, int timeout_ms)
{
    std::string id;
    poll_until(
        [&] {
            // --all: without it xdotool takes a window of the pid or of the name.
            std::istringstream ids(output_of("xdotool search --all --onlyvisible --pid " +
                                             std::to_string(pid) + " --name '" + pattern +
                                             "' 2>/dev/null"));
            return static_cast<bool>(ids >> id);
        },
        timeout_ms);
    return id;
}

int best_near(const Screen &screen, int x, int y, int reach,
              const std::function<int(const unsigned char *rgb)> &score)
{
    int best = -255;
    for (int dy = -reach; dy <= reach; dy++)
        for (int dx = -reach; dx <= reach; dx++)
            best = std::max(best, score(screen.at(x + dx, y + dy)));
    return best;
}

int yellow_lead(const Screen &screen, int x, int y)
{
    return best_near(screen, x, y, 2, [](const unsigned char *p) {
        return p[0] > 150 && p[1] > 150 ? std::min((int)p[0], (int)p[1]) - (int)p[2] : -255;
    });
}

bool no_window_named(pid_t pid, const std::string &pattern, int timeout_ms)
{
    return poll_until([&] { return window_named(pid, pattern, 0).empty(); }, timeout_ms);
}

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
// unturned, in the centred square of the globe area (top..bottom of the
// black area below the menu bar, across the whole window).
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
    ViewPoint p = project_hop_position(latitude, longitude);
    *sx = (int)lround(left + side / 2.0 * (1 + p.x));
    *sy = (int)lround(upper + side / 2.0 * (1 - p.y));
    return true;
}

int score_on_screen(const TempDir &dir, const std::string &window, double latitude,
                    double longitude, const std::function<int(const Screen &, int, int)> &score,
                    const std::function<bool(int)> &done, int timeout_ms)
{
    int last = -255;
    poll_until(
        [&] {
            Screen screen = screenshot(dir);
            int x, y;
            if (screen.width == 0 ||
                !project(screen, geometry_of(window), latitude, longitude, &x, &y))
                return false;
            last = score(screen, x, y);
            return done(last);
        },
        timeout_ms);
    return last;
}
