#include "support/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

std::string hopglobe_binary()
{
    return HOPGLOBE_BINARY;
}

static void apply_env(const std::vector<std::string> &env)
{
    for (const std::string &entry : env) {
        size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

RunResult run_command(const std::string &program, const std::vector<std::string> &args,
                      const RunOptions &options)
{
    RunResult result{"", "", -1, false};
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
        return result;
    pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        setpgid(0, 0);
        // The command starts as from a terminal's shell, whatever this
        // process was given: a test started in the background of a script
        // has SIGINT and SIGQUIT ignored, and SIGPIPE is ignored here below.
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        apply_env(options.env);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);

    size_t written = 0;
    int in_fd = in_pipe[1];
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds((long)(options.timeout_seconds * 1000));
    while (out_fd >= 0 || err_fd >= 0) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result.timed_out = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        int out_at = -1, err_at = -1, in_at = -1;
        if (out_fd >= 0) {
            out_at = n;
            fds[n++] = {out_fd, POLLIN, 0};
        }
        if (err_fd >= 0) {
            err_at = n;
            fds[n++] = {err_fd, POLLIN, 0};
        }
        if (in_fd >= 0) {
            in_at = n;
            fds[n++] = {in_fd, POLLOUT, 0};
        }
        int wait_ms = (int)(options.stop_when && !result.stopped ? std::min(left, 50L) : left);
        if (poll(fds, n, wait_ms) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        auto drain = [&](int at, int &fd, std::string &into) {
            if (at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                into.append(buffer, got);
            else if (got == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        };
        drain(out_at, out_fd, result.out);
        drain(err_at, err_fd, result.err);
        if (options.stop_when && !result.stopped && options.stop_when(pid, result)) {
            result.stopped = true;
            kill(-pid, SIGTERM);
        }
        if (in_at >= 0 && (fds[in_at].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put =
                write(in_fd, options.input.data() + written, options.input.size() - written);
            if (put > 0)
                written += put;
            if (put < 0 || written == options.input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0)
            close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (result.timed_out)
        result.exit_code = -1;
    else if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exit_code = 128 + WTERMSIG(status);
    return result;
}

bool shows_main_window(pid_t pid, const RunResult &)
{
    // --all: without it xdotool takes a window of the pid or of the name.
    std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                          " --name '^Hopglobe version' >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

RunResult run_hopglobe(const std::vector<std::string> &args, const RunOptions &options)
{
    return run_command(hopglobe_binary(), args, options);
}

StandardInput::StandardInput(const std::string &text) : saved_(dup(0))
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    if (write(ends[1], text.data(), text.size()) != (ssize_t)text.size())
        ADD_FAILURE() << "listing not written";
    close(ends[1]);
    dup2(ends[0], 0);
    close(ends[0]);
    opened_ = true;
}

StandardInput::StandardInput(const File &file) : saved_(dup(0))
{
    int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    dup2(fd, 0);
    close(fd);
    opened_ = true;
}

void StandardInput::restore()
{
    if (saved_ < 0)
        return;
    dup2(saved_, 0);
    close(saved_);
    saved_ = -1;
}

void end_child(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool child_running(pid_t pid)
{
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

char process_state(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return 0;
    // The command name in parentheses may hold blanks: the state follows
    // the last closing parenthesis.
    size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

bool process_ended(long pid)
{
    char state = process_state(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

bool process_reaped(long pid)
{
    return process_state(pid) == 0;
}

long read_pid(const std::string &path)
{
    std::ifstream in(path);
    long pid = 0;
    in >> pid;
    return pid;
}
