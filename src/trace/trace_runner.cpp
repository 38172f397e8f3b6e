#include "trace/trace_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <glib.h>

#include "db/db_paths.h"
#include "model/core_hooks.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "model/trace_state.h"
#include "trace/trace_line.h"
#include "trace/trace_listing.h"
#include "trace/trace_parser.h"

namespace {

constexpr int STDIN_FD = 0;
// How long an ended command's group has after SIGTERM before SIGKILL.
constexpr int KILL_DELAY_MS = 500;

int trace_fd = -1;        // read end of the command's output, a listing, or STDIN_FD
guint trace_watch;        // input watch on trace_fd; 0 when none
GPid trace_group;         // process group (and pid) of the trace's command; 0 when none
bool trace_leader_reaped; // the command itself has ended; its group may live on
int trace_got_output;     // 1 once the stream delivered its first character
bool trace_of_file;       // the stream is a listing (standard input or a file)
int trace_wait = TRACE_WAIT_DEFAULT;

// A command's group that was sent SIGTERM: SIGKILL follows unless every
// process of it has gone by then.
struct EndingGroup {
    GPid group;
    guint kill_timer; // 0 once SIGKILL was sent
    bool leader_reaped;
};
std::vector<EndingGroup> ending_groups;

bool group_gone(GPid group)
{
    return kill(-group, 0) != 0 && errno == ESRCH;
}

void forget_ending(GPid group)
{
    ending_groups.erase(std::remove_if(ending_groups.begin(), ending_groups.end(),
                                       [&](const EndingGroup &e) { return e.group == group; }),
                        ending_groups.end());
}

gboolean kill_ending_group(gpointer data)
{
    GPid group = GPOINTER_TO_INT(data);
    for (EndingGroup &ending : ending_groups) {
        if (ending.group != group)
            continue;
        ending.kill_timer = 0;
        kill(-group, SIGKILL);
        if (ending.leader_reaped)
            forget_ending(group);
        break;
    }
    return FALSE;
}

// The command itself was reaped; its group may live on in its children.
void child_ended(GPid pid, gint, gpointer)
{
    if (pid == trace_group)
        trace_leader_reaped = true; // the stream ends by itself
    for (EndingGroup &ending : ending_groups) {
        if (ending.group != pid)
            continue;
        ending.leader_reaped = true;
        if (ending.kill_timer == 0 || group_gone(pid)) {
            if (ending.kill_timer)
                g_source_remove(ending.kill_timer);
            forget_ending(pid);
        }
        break;
    }
    g_spawn_close_pid(pid);
}

// SIGTERM to every process of the command's group, SIGKILL after a while.
void end_group(GPid group, bool leader_reaped)
{
    kill(-group, SIGTERM);
    guint timer = g_timeout_add(KILL_DELAY_MS, kill_ending_group, GINT_TO_POINTER(group));
    ending_groups.push_back({group, timer, leader_reaped});
}

// At exit the main loop no longer runs: the groups ended just before (Quit
// during a trace) get their SIGKILL here if they outlast the wait, and the
// commands are reaped, so nothing of them outlives the program.
void end_groups_at_exit()
{
    gint64 deadline = g_get_monotonic_time() + KILL_DELAY_MS * 1000;
    for (const EndingGroup &ending : ending_groups) {
        GPid group = ending.group;
        while (!group_gone(group) && g_get_monotonic_time() < deadline) {
            waitpid(group, nullptr, WNOHANG); // a zombie leader keeps the group
            g_usleep(1000);
        }
        if (!group_gone(group)) {
            kill(-group, SIGKILL);
            gint64 last = g_get_monotonic_time() + KILL_DELAY_MS * 1000;
            while (waitpid(group, nullptr, WNOHANG) == 0 && g_get_monotonic_time() < last)
                g_usleep(1000);
        }
    }
}

pid_t program_pid; // the parent a spawned command expects

// In the child before exec: its own process group, so that ending the trace
// reaches whatever the command has started as well. Outside the terminal's
// group the command no longer gets the terminal's Ctrl-C, so it is tied to
// the program instead: when the program dies in any way (a signal, a lost
// display, exit from the texture loader), the command is terminated rather
// than tracing on for nobody.
void child_setup(gpointer)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != program_pid) // the program died before the line above
        _exit(127);
}

// The command's standard error: "tracelog" in the current directory,
// emptied, when that is a regular file of the user's own that nobody else
// may write, or can be made one. A symbolic link there is not followed (one
// planted in a shared directory must not aim the emptying at another file),
// a file another user left there (or may write) is neither emptied nor
// written, a FIFO or device never blocks the window, and in any such case,
// as when the file cannot be made, the errors go to /dev/null after a line
// that says so: the trace matters more than its log.
int open_trace_log()
{
    int fd =
        open("tracelog", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, OWN_FILE_MODE);
    int why = errno;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_own(st)) {
        close(fd);
        fd = -1;
        why = EPERM;
    }
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0)) {
        close(fd);
        fd = -1;
        why = EINVAL;
    }
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    gchar *here = g_get_current_dir();
    gchar *path = g_build_filename(here, "tracelog", nullptr);
    if (why == EPERM)
        report_not_own(path);
    printf(_("Can't open the trace log %s!(In mode %s)\n"), path, "w");
    fflush(stdout);
    g_free(path);
    g_free(here);
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// Starts traceroute on trace_target with its output on a pipe. Returns the
// pipe's read end, or -1 when the command cannot be started.
int spawn_traceroute()
{
    int error_fd = open_trace_log();
    char wait[16];
    snprintf(wait, sizeof wait, "%d", trace_wait);
    // "--" keeps a target that begins with "-" from being taken as an option.
    const gchar *argv[] = {"traceroute", "-q", "2", "-w", wait, "--", trace_target, nullptr};
    program_pid = getpid();
    GPid pid = 0;
    int out_fd = -1;
    GError *error = nullptr;
    gboolean started = g_spawn_async_with_pipes_and_fds(
        nullptr, argv, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
        child_setup, nullptr, -1, -1, error_fd, nullptr, nullptr, 0, &pid, nullptr, &out_fd,
        nullptr, &error);
    if (error_fd >= 0)
        close(error_fd);
    if (!started) {
        g_error_free(error);
        return -1;
    }
    setpgid(pid, pid); // also here: the group must exist before any kill
    trace_group = pid;
    trace_leader_reaped = false;
    static bool exit_handler_registered = false;
    if (!exit_handler_registered)
        exit_handler_registered = atexit(end_groups_at_exit) == 0;
    g_child_watch_add(pid, child_ended, nullptr);
    return out_fd;
}

// Removes the watch, ends what is left of the command's group (the command
// is reaped by its child watch, never waited for here) and closes the stream.
void close_trace_stream()
{
    if (trace_watch) {
        g_source_remove(trace_watch);
        trace_watch = 0;
    }
    // Once the command is reaped its group id is only safe to signal while
    // a child of it still holds the group.
    if (trace_group && !(trace_leader_reaped && group_gone(trace_group)))
        end_group(trace_group, trace_leader_reaped);
    trace_group = 0;
    if (trace_fd == STDIN_FD) {
        // Keep descriptor 0 taken so no later pipe or file lands on it.
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0 && null_fd != STDIN_FD) {
            dup2(null_fd, STDIN_FD);
            close(null_fd);
        }
    } else if (trace_fd >= 0) {
        close(trace_fd);
    }
    trace_fd = -1;
}

// A listing that ended without a single hop says so, in the words Open
// listing refuses such a file with.
void report_no_hop_line()
{
    gchar *text = g_strdup_printf(
        _("%s is not a traceroute listing: no line in it describes a hop."), _("Standard input"));
    tell_notice(text);
    g_free(text);
}

// End of output. Before any character it means the target was unknown. The
// last line of a finished listing is read even without its newline.
void finish_trace()
{
    trace_watch = 0; // the caller returns FALSE, which removes the watch
    if (end_last_line(line_buffer, LINE_BUFFER_SIZE, &line_length)) {
        line_length = 0;
        parse_trace_line(line_buffer);
        if (!trace_stream_open()) // the line ended the trace (30th hop, unknown host)
            return;
    }
    int got_output = trace_got_output;
    close_trace_stream();
    trace_running = 0;
    if (got_output)
        tell_hops_changed(TRACE_ENDED, -1);
    tell_trace_running(0);
    if (!got_output)
        report_unknown_host();
    else if (trace_of_file && hop_count() == 0)
        report_no_hop_line();
}

// What one read delivered: kept for the listing and collected into lines,
// each complete line parsed at once, never held back for more output.
// Returns false when a line ended the trace.
bool collect_output(const char *bytes, size_t count)
{
    guint watch = trace_watch;
    for (size_t i = 0; i < count; i++) {
        if (add_to_trace_listing(&bytes[i], 1) == 0) {
            // No listing is this long: the trace reads no further.
            finish_trace();
            gchar *text = g_strdup_printf(
                _("The listing is longer than %u KiB: only its first %u KiB were read."),
                (unsigned)(LISTING_LIMIT >> 10), (unsigned)(LISTING_LIMIT >> 10));
            tell_notice(text);
            g_free(text);
            return false;
        }
        if (!add_line_char(bytes[i], line_buffer, LINE_BUFFER_SIZE, &line_length))
            continue;
        line_length = 0;
        parse_trace_line(line_buffer);
        if (trace_watch != watch)
            return false;
    }
    return true;
}

gboolean trace_input(GIOChannel *, GIOCondition, gpointer)
{
    if (!trace_running) {
        trace_watch = 0;
        return FALSE;
    }
    char chunk[4096];
    ssize_t got = read(trace_fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return TRUE;
    if (got <= 0) {
        finish_trace();
        return FALSE;
    }
    trace_got_output = 1;
    return collect_output(chunk, (size_t)got) ? TRUE : FALSE;
}

// The notice of a command that cannot be started; when it is not installed
// at all, it says where to get it.
std::string no_traceroute_text()
{
    std::string text = "hopglobe: Couldn't open pipe to traceroute!";
    gchar *found = g_find_program_in_path("traceroute");
    if (found == nullptr) {
        text += "\n";
        text += _("The traceroute command is not installed. On Debian it comes\n"
                  "in the package \"traceroute\": apt-get install traceroute");
    }
    g_free(found);
    return text;
}

// Watches fd: from here on its output makes the trace.
void watch_trace_stream(int fd)
{
    // The first hop can take a while: the watch decides what the output
    // means, so the caller is never held up here.
    trace_got_output = 0;
    clear_trace_listing();
    begin_listing();
    trace_fd = fd;
    trace_running = 1;
    tell_trace_running(1);
    GIOChannel *channel = g_io_channel_unix_new(trace_fd);
    trace_watch =
        g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), trace_input, nullptr);
    g_io_channel_unref(channel);
}

// Starts the source's stream; trace_target is already set.
void open_source(const TraceSource &source)
{
    trace_start_time = time(nullptr);
    trace_of_file = source.target == nullptr;
    if (trace_of_file) {
        watch_trace_stream(source.listing_fd);
        return;
    }
    fflush(nullptr);
    int fd = spawn_traceroute();
    if (fd < 0) {
        tell_notice(no_traceroute_text().c_str());
        tell_trace_running(0);
        return;
    }
    watch_trace_stream(fd);
}

} // namespace

TraceSource trace_of_target(const char *target)
{
    return {target, -1, nullptr};
}

TraceSource trace_of_listing(int fd, const char *name)
{
    return {nullptr, fd, name};
}

void begin_trace(const TraceSource &source)
{
    if (trace_stream_open()) // never two streams or watches
        end_trace();
    const char *name = source.target ? source.target : source.name;
    if (name && name != trace_target)
        copy_text(trace_target, name);
    line_length = 0;
    reset_host_list(); // tells that the hops went
    open_source(source);
}

void start_trace(int from_stdin)
{
    if (trace_stream_open())
        end_trace();
    open_source(from_stdin ? trace_of_listing(STDIN_FD, nullptr) : trace_of_target(trace_target));
}

void end_trace()
{
    close_trace_stream();
    trace_running = 0;
    tell_trace_running(0);
}

void stop_trace()
{
    if (!trace_stream_open())
        return;
    end_trace();
    tell_hops_changed(TRACE_ENDED, -1);
}

int trace_stream_open()
{
    return trace_fd >= 0;
}

void set_trace_wait(int seconds)
{
    trace_wait = std::clamp(seconds, TRACE_WAIT_MIN, TRACE_WAIT_MAX);
}
