#include "trace/trace.h"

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
#include <new>
#include <vector>

#include <glib.h>

#include "db/db_paths.h"
#include "model/i18n.h"
#include "trace/trace_listing.h"

namespace {

constexpr int STDIN_FD = 0;
// How long an ended command's group has after SIGTERM before SIGKILL.
constexpr int KILL_DELAY_MS = 500;
// How long the output of a command that has exited is read on before the
// trace ends: what it wrote is in the pipe by then; a process it started that
// still holds the pipe open adds nothing to the trace.
constexpr int OUTPUT_GRACE_MS = 100;

// A command's group that was sent SIGTERM: SIGKILL follows unless every
// process of it has gone by then. The groups being ended belong to no
// trace: a trace that ends or begins anew hands its group over, and the
// groups outlive it until they are gone (at the latest at exit).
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

// The leader of a group being ended was reaped.
void ending_leader_reaped(GPid pid, gint, gpointer)
{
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

// SIGTERM to every process of the command's group, SIGKILL after a while;
// a leader not yet reaped is reaped by the group's own child watch.
void end_group(GPid group, bool leader_reaped)
{
    kill(-group, SIGTERM);
    guint timer = g_timeout_add(KILL_DELAY_MS, kill_ending_group, GINT_TO_POINTER(group));
    ending_groups.push_back({group, timer, leader_reaped});
    if (!leader_reaped)
        g_child_watch_add(group, ending_leader_reaped, nullptr);
}

} // namespace

// At exit the main loop no longer runs: the groups ended just before (Quit
// during a trace) get their SIGKILL here if they outlast the wait, and the
// commands are reaped, so nothing of them outlives the program.
void finish_ending_groups()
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

namespace {

// In the child before exec: its own process group, so that ending the trace
// reaches whatever the command has started as well. Outside the terminal's
// group the command no longer gets the terminal's Ctrl-C, so it is tied to
// the program instead: when the program dies in any way (a signal, a lost
// display, exit from the texture loader), the command is terminated rather
// than tracing on for nobody.
// data is the program's pid, the parent the command expects.
void child_setup(gpointer data)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != (pid_t)GPOINTER_TO_INT(data)) // the program died before the line above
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

} // namespace

// The command itself was reaped; its group may live on in its children and
// the stream ends by itself.
void Trace::leader_ended(GPid pid, gint, gpointer data)
{
    Trace &trace = *static_cast<Trace *>(data);
    trace.child_watch_ = 0; // a child watch runs once
    trace.leader_reaped_ = true;
    g_spawn_close_pid(pid);
    // A process the command started may hold its output open for long
    // after: the trace ends once what the command wrote is read.
    if (trace.trace_stream_open() && trace.grace_ == 0)
        trace.grace_ = g_timeout_add(OUTPUT_GRACE_MS, output_grace_over, &trace);
}

// The command exited a while ago and its output is still open: what is in
// the pipe is read, and the trace ends as at the end of its output, the
// command's group with it.
gboolean Trace::output_grace_over(gpointer data)
{
    Trace &trace = *static_cast<Trace *>(data);
    trace.grace_ = 0;
    if (!trace.trace_stream_open())
        return FALSE;
    if (trace.watch_) {
        g_source_remove(trace.watch_);
        trace.watch_ = 0;
    }
    int flags = fcntl(trace.fd_, F_GETFL);
    if (flags >= 0)
        fcntl(trace.fd_, F_SETFL, flags | O_NONBLOCK);
    char chunk[4096];
    // Bounded: a descendant that writes without end stops the trace anyway.
    for (int reads = 0; reads < 256 && trace.trace_stream_open(); reads++) {
        ssize_t got = read(trace.fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        trace.got_output_ = true;
        trace.collect(chunk, (size_t)got);
    }
    if (trace.trace_stream_open())
        trace.finish();
    return FALSE;
}

// Starts traceroute on the target with its output on a pipe. Returns the
// pipe's read end, or -1 when the command cannot be started.
int Trace::spawn_traceroute()
{
    int error_fd = open_trace_log();
    char wait[16];
    snprintf(wait, sizeof wait, "%d", wait_);
    // "--" keeps a target that begins with "-" from being taken as an option.
    const gchar *argv[] = {"traceroute", "-q", "2", "-w", wait, "--", target_, nullptr};
    GPid pid = 0;
    int out_fd = -1;
    GError *error = nullptr;
    gboolean started = g_spawn_async_with_pipes_and_fds(
        nullptr, argv, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
        child_setup, GINT_TO_POINTER(getpid()), -1, -1, error_fd, nullptr, nullptr, 0, &pid,
        nullptr, &out_fd, nullptr, &error);
    if (error_fd >= 0)
        close(error_fd);
    if (!started) {
        g_error_free(error);
        return -1;
    }
    setpgid(pid, pid); // also here: the group must exist before any kill
    group_ = pid;
    leader_reaped_ = false;
    static bool exit_handler_registered = false;
    if (!exit_handler_registered)
        exit_handler_registered = atexit(finish_ending_groups) == 0;
    child_watch_ = g_child_watch_add(pid, leader_ended, this);
    return out_fd;
}

// Removes the watches, ends what is left of the command's group (the
// command is reaped by a child watch, never waited for here) and closes the
// stream.
void Trace::close_stream()
{
    if (grace_) {
        g_source_remove(grace_);
        grace_ = 0;
    }
    if (watch_) {
        g_source_remove(watch_);
        watch_ = 0;
    }
    if (child_watch_) {
        g_source_remove(child_watch_); // the group's ending reaps it from here on
        child_watch_ = 0;
    }
    // Once the command is reaped its group id is only safe to signal while
    // a child of it still holds the group.
    if (group_ && !(leader_reaped_ && group_gone(group_)))
        end_group(group_, leader_reaped_);
    group_ = 0;
    if (fd_ == STDIN_FD) {
        // Keep descriptor 0 taken so no later pipe or file lands on it.
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0 && null_fd != STDIN_FD) {
            dup2(null_fd, STDIN_FD);
            close(null_fd);
        }
    } else if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
}

// A listing that ended without a single hop says so, in the words Open
// listing refuses such a file with.
void Trace::report_no_hop_line()
{
    gchar *text = g_strdup_printf(
        _("%s is not a traceroute listing: no line in it describes a hop."), _("Standard input"));
    tell_notice(hooks_, text);
    g_free(text);
}

// End of output. A listing (standard input, a file) that gave no hop says
// so, whether it held lines or none; the command's output ending before any
// character means the target was unknown. The last line of a finished
// listing is read even without its newline.
void Trace::finish()
{
    watch_ = 0; // the caller returns FALSE, which removes the watch
    if (lines_.finish()) {
        parse_trace_line(lines_.line());
        if (!trace_stream_open()) // the line ended the trace (30th hop, unknown host)
            return;
    }
    bool got_output = got_output_;
    close_stream();
    running_ = 0;
    if (got_output)
        tell_hops_changed(TRACE_ENDED, -1);
    tell_running(0);
    if (of_file_ && hop_count() == 0)
        report_no_hop_line();
    else if (!got_output)
        report_unknown_host();
}

// What one read delivered: kept for the listing and collected into lines,
// each complete line parsed at once, never held back for more output.
// Returns false when a line ended the trace.
bool Trace::collect(const char *bytes, size_t count)
{
    // Only a listing's own first bytes say it is UTF-16.
    size_t first = 0;
    if (utf16_.order == Utf16Decoder::UNDECIDED && count >= 2) {
        if (!of_file_ || !listing_.empty())
            utf16_.order = Utf16Decoder::NONE;
        else if (utf16_.decide(bytes, count))
            first = 2;
    }
    size_t room = LISTING_LIMIT - std::min(listing_.size(), LISTING_LIMIT);
    size_t kept = std::min(count, room);
    try {
        listing_.append(bytes, kept);
    } catch (const std::bad_alloc &) {
        kept = 0;
    }
    guint watch = watch_;
    bool utf16 = utf16_.decoding();
    for (size_t i = first; i < count; i++) {
        if (i == kept) {
            // No listing is this long: the trace reads no further.
            finish();
            gchar *text = g_strdup_printf(
                _("The listing is longer than %u KiB: only its first %u KiB were read."),
                (unsigned)(LISTING_LIMIT >> 10), (unsigned)(LISTING_LIMIT >> 10));
            tell_notice(hooks_, text);
            g_free(text);
            return false;
        }
        char utf8[6] = {bytes[i]};
        size_t n = utf16 ? utf16_.take((unsigned char)bytes[i], utf8) : 1;
        for (size_t k = 0; k < n; k++) {
            if (!lines_.feed(utf8[k]))
                continue;
            parse_trace_line(lines_.line());
            if (watch_ != watch)
                return false;
        }
    }
    return true;
}

gboolean Trace::trace_input(GIOChannel *, GIOCondition, gpointer data)
{
    Trace &trace = *static_cast<Trace *>(data);
    if (!trace.running_) {
        trace.watch_ = 0;
        return FALSE;
    }
    char chunk[4096];
    ssize_t got = read(trace.fd_, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return TRUE;
    if (got <= 0) {
        trace.finish();
        return FALSE;
    }
    trace.got_output_ = true;
    return trace.collect(chunk, (size_t)got) ? TRUE : FALSE;
}

// Watches fd: from here on its output makes the trace.
void Trace::watch_stream(int fd)
{
    // The first hop can take a while: the watch decides what the output
    // means, so the caller is never held up here.
    got_output_ = false;
    listing_.clear();
    listing_target_.clear();
    context_ = ListingContext();
    fd_ = fd;
    running_ = 1;
    tell_running(1);
    GIOChannel *channel = g_io_channel_unix_new(fd_);
    watch_ =
        g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), trace_input, this);
    g_io_channel_unref(channel);
}

// Starts the source's stream; the target is already set.
void Trace::open_source(const TraceSource &source)
{
    start_time_ = time(nullptr);
    of_file_ = source.target == nullptr;
    stopped_ = false;
    site_told_ = false; // the new trace's own site is told anew
    if (of_file_) {
        watch_stream(source.listing_fd);
        return;
    }
    fflush(nullptr);
    int fd = spawn_traceroute();
    if (fd < 0) {
        tell_notice(hooks_, no_traceroute_text().c_str());
        tell_running(0);
        return;
    }
    watch_stream(fd);
}

Trace::~Trace()
{
    close_stream();
}

void Trace::start_trace(int from_stdin)
{
    if (trace_stream_open())
        end_trace();
    open_source(from_stdin ? trace_of_listing(STDIN_FD, nullptr) : trace_of_target(target_));
}

void Trace::end_trace()
{
    close_stream();
    running_ = 0;
    tell_running(0);
}

void Trace::stop_trace()
{
    if (!trace_stream_open())
        return;
    stopped_ = true;
    end_trace();
    tell_hops_changed(TRACE_ENDED, -1);
}

void Trace::set_trace_wait(int seconds)
{
    wait_ = std::clamp(seconds, TRACE_WAIT_MIN, TRACE_WAIT_MAX);
}

void Trace::set_max_silent(int hops)
{
    max_silent_ = std::clamp(hops, TRACE_MAX_SILENT_MIN, TRACE_MAX_SILENT_MAX);
}
