// Running the real program (or any command) and collecting what it prints.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct RunResult {
    std::string out; // standard output
    std::string err; // standard error
    int exit_code;   // exit status, or 128 + signal, or -1 when it timed out
    bool timed_out;
    bool stopped = false; // ended by the test once stop_when held
};

struct RunOptions {
    std::string input;            // written to standard input, then closed
    std::vector<std::string> env; // "NAME=value" to set, "NAME" to unset
    std::string directory;        // working directory; empty = current
    double timeout_seconds = 60;  // killed (SIGKILL) after this
    // Asked about every 50 ms while the command runs, with its pid and what
    // it printed so far: once true, the command is ended (SIGTERM to its
    // group) and the result is marked stopped. Null: never.
    std::function<bool(pid_t pid, const RunResult &so_far)> stop_when;
};

// Runs program with args (argv[0] is program). Never throws.
RunResult run_command(const std::string &program, const std::vector<std::string> &args,
                      const RunOptions &options = RunOptions());

// Runs the built hopglobe binary with args.
RunResult run_hopglobe(const std::vector<std::string> &args,
                       const RunOptions &options = RunOptions());

// The stop_when of a program that is running its main window: true once a
// window of pid whose name begins with "Hopglobe version" is shown.
bool shows_main_window(pid_t pid, const RunResult &so_far);

// Path of the built program.
std::string hopglobe_binary();

// Descriptor 0 of the test process replaced while the object lives (or
// until restore), then what it was again: by a pipe that holds text
// (written and closed before anything reads it; a listing of a few lines
// fits), or by the file at path, which opened() says could be opened.
class StandardInput {
public:
    struct File {
        std::string path;
    };
    explicit StandardInput(const std::string &text);
    explicit StandardInput(const File &file);
    ~StandardInput() { restore(); }
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;
    bool opened() const { return opened_; }
    void restore();

private:
    int saved_ = -1;
    bool opened_ = false;
};

// A child this process started and owns: ended (SIGTERM, then reaped) by
// end_child, asked after without waiting by child_running. A pid of 0 or
// below is no child: end_child does nothing, child_running says false.
void end_child(pid_t pid);
bool child_running(pid_t pid);

// State letter of process pid from /proc ('R', 'S', 'Z', ...), 0 when it is gone.
char process_state(long pid);

// True when no process with this pid runs any more (gone, or a zombie that
// is not ours to reap).
bool process_ended(long pid);
// True when pid has been reaped: no trace of it is left.
bool process_reaped(long pid);

// A pid that a command wrote into a file; 0 while the file is not there.
long read_pid(const std::string &path);
