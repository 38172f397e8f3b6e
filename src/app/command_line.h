// The command line: one table of the options (src/app/command_line.cpp),
// read whole before anything is done. Reading sets nothing outside the
// CommandLine it fills; start-up follows it afterwards. Window-free.
#pragma once

#include <string>
#include <vector>

#include "locate/location_sources.h"
#include "report/route_report.h"

// Exit statuses: 0 for a normal end (and after --help or --version), 1 for
// a fatal error (no OpenGL, a texture that cannot be read), 2 for a command
// line that cannot be followed (a line naming what was refused, then the
// usage text).
constexpr int EXIT_FATAL = 1;
constexpr int EXIT_USAGE = 2;

// What the command line asks for. Reading stops at --version or --help.
struct CommandLine {
    bool version = false; // --version: the version line, then the end
    bool help = false;    // --help or -h: the usage text, then the end
    // --texture or -T, in the order given: each is loaded in turn and the
    // last one is shown.
    std::vector<std::string> textures;
    int lod = -1; // --LOD (or --lod) brought into range; -1 when not given
    std::string
        notices; // lines told once the line is followed (a level of detail brought into range)
    int wait_seconds = 0;  // --wait; 0 when not given
    int max_silent = -1;   // --max-silent; -1 when not given
    SourceChoices sources; // --geoip, asked before the other databases
    bool report = false;   // --report: the route on standard output, no window
    ReportFormat report_format = REPORT_TEXT;
    bool target_given = false;   // a target or --stdio; one more is refused
    bool standard_input = false; // --stdio: the trace reads a listing on standard input
    std::string target;
    bool window_free =
        false; // an option that needs no window was given (--help, --version, --report)
};

// Reads argv[1] to argv[argc - 1] into line. The toolkit's own options
// (--display and the like) are passed over, left for the toolkit. Returns -1
// when the program goes on, or EXIT_USAGE after a refusal, whose line and the
// usage text it has printed.
int read_command_line(int argc, char **argv, CommandLine &line);

// Whether the run needs the window (and so a display): not for --help,
// --version or --report.
bool needs_display(const CommandLine &line);

void print_version();
void print_usage();
