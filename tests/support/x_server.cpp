#include "support/x_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "support/process.h"
#include "support/temp_dir.h"

XServer::XServer(const std::vector<std::string> &options)
{
    // What the server prints goes to a file that is removed once the server
    // is up or has failed; its text is kept for log() when it failed.
    const char *base = getenv("TMPDIR");
    std::string log = std::string(base && *base ? base : "/tmp") + "/hopglobe-xvfb-XXXXXX";
    int out = mkostemp(&log[0], O_CLOEXEC);
    int number[2];
    if (out < 0 || pipe(number) != 0) {
        log_ = "cannot make the server's log file or pipe";
        if (out >= 0) {
            close(out);
            unlink(log.c_str());
        }
        return;
    }
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Gone with the test, even when a time limit kills it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(number[0]);
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null < 0)
            _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::string fd = std::to_string(number[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-noreset", "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        fprintf(stderr, "cannot run Xvfb\n");
        _exit(127);
    }
    close(number[1]);
    if (pid_ < 0) {
        close(number[0]);
        close(out);
        unlink(log.c_str());
        log_ = "cannot fork";
        return;
    }
    // The number arrives, ended by a newline, once the server accepts
    // connections; the pipe closes without one when it fails.
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.empty() || text.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd in = {number[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&in, 1, (int)left.count()) <= 0)
            break;
        char buffer[32];
        ssize_t got = read(number[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    close(number[0]);
    if (!text.empty() && text.back() == '\n')
        display_ = ":" + text.substr(0, text.size() - 1);
    else
        log_ = read_file(log);
    close(out);
    unlink(log.c_str());
}

XServer::~XServer()
{
    end_child(pid_);
}

bool XServer::running() const
{
    return child_running(pid_);
}

bool use_own_display()
{
    const char *given = getenv("HOPGLOBE_TEST_DISPLAY");
    if (given && *given) {
        setenv("DISPLAY", given, 1);
        return true;
    }
    // Never ended by this process: the server ends once the process has
    // (PR_SET_PDEATHSIG), after the toolkit, OpenGL and the leak checker
    // are done at exit. Ending it at exit made the leak checker's own
    // thread crash now and then.
    static XServer *server = new XServer;
    // A server that fails to start on a loaded machine (its keymap
    // compiler, run as it starts, failing now and then) is tried again.
    for (int attempt = 1; attempt < 3 && server->display().empty(); attempt++) {
        delete server;
        server = new XServer;
    }
    if (server->display().empty()) {
        fprintf(stderr, "Could not start an X server (Xvfb) for the tests:\n%s",
                server->log().c_str());
        return false;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    return true;
}

namespace {

int x_error;

int keep_x_error(Display *, XErrorEvent *event)
{
    x_error = event->error_code;
    return 0;
}

} // namespace

bool close_window(const std::string &window)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // A window gone in the meantime is an error to report, not to exit on.
    x_error = 0;
    XErrorHandler before = XSetErrorHandler(keep_x_error);
    Window id = strtoul(window.c_str(), nullptr, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, id, False, NoEventMask, &event);
    XSync(display, False);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return sent != 0 && x_error == 0;
}
