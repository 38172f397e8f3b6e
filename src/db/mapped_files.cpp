#include "db/mapped_files.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include "model/i18n.h"

namespace {

constexpr int MOST_WATCHED = 64;

struct Watched {
    // Read by the signal handler: set before in_use, cleared after it.
    std::atomic<bool> in_use{false};
    const char *start = nullptr;
    size_t length = 0;

    std::string path, kind;
    bool dropped = false;
    struct stat stamp = {};
};

Watched watched[MOST_WATCHED];
std::mutex watched_lock;

// The handler's way back into read_mapped, per thread.
thread_local sigjmp_buf *fault_return = nullptr;
thread_local int fault_handle = -1;
struct sigaction earlier_action;
bool handler_installed = false;

int watched_at(const void *address)
{
    const char *a = (const char *)address;
    for (int i = 0; i < MOST_WATCHED; i++)
        if (watched[i].in_use.load() && a >= watched[i].start &&
            a < watched[i].start + watched[i].length)
            return i;
    return -1;
}

// A fault inside a watched mapping during read_mapped goes back there; any
// other is handed to the handler that was there before (by default the
// program ends as it would have without this one).
void on_bus_error(int signal, siginfo_t *info, void *context)
{
    int handle = fault_return != nullptr ? watched_at(info->si_addr) : -1;
    if (handle >= 0) {
        fault_handle = handle;
        siglongjmp(*fault_return, 1);
    }
    if (earlier_action.sa_flags & SA_SIGINFO) {
        earlier_action.sa_sigaction(signal, info, context);
        return;
    }
    if (earlier_action.sa_handler != SIG_DFL && earlier_action.sa_handler != SIG_IGN) {
        earlier_action.sa_handler(signal);
        return;
    }
    // Returning retries the read, which faults again without this handler.
    sigaction(SIGBUS, &earlier_action, nullptr);
}

void install_handler()
{
    if (handler_installed)
        return;
    struct sigaction action = {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    handler_installed = sigaction(SIGBUS, &action, &earlier_action) == 0;
}

bool same_stamp(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Drops the file of handle (the lock held): its line is printed once.
void drop(int handle)
{
    Watched &file = watched[handle];
    if (file.dropped)
        return;
    file.dropped = true;
    printf("%s\n", dropped_file_line(file.kind.c_str(), file.path).c_str());
    fflush(stdout);
}

} // namespace

int watch_mapped_file(const char *path, const char *kind, const void *start, size_t length)
{
    std::lock_guard<std::mutex> hold(watched_lock);
    install_handler();
    for (int i = 0; i < MOST_WATCHED; i++) {
        Watched &file = watched[i];
        if (file.in_use.load())
            continue;
        file.path = path;
        file.kind = kind;
        file.dropped = false;
        if (stat(path, &file.stamp) != 0)
            file.dropped = true;
        file.start = (const char *)start;
        file.length = length;
        file.in_use.store(true);
        return i;
    }
    return -1;
}

void forget_mapped_file(int handle)
{
    if (handle < 0 || handle >= MOST_WATCHED)
        return;
    std::lock_guard<std::mutex> hold(watched_lock);
    watched[handle].in_use.store(false);
    watched[handle].start = nullptr;
    watched[handle].length = 0;
}

bool mapped_file_usable(int handle)
{
    if (handle < 0 || handle >= MOST_WATCHED)
        return true;
    std::lock_guard<std::mutex> hold(watched_lock);
    Watched &file = watched[handle];
    if (!file.in_use.load() || file.dropped)
        return false;
    struct stat now;
    if (stat(file.path.c_str(), &now) != 0 || !same_stamp(now, file.stamp)) {
        drop(handle);
        return false;
    }
    return true;
}

bool read_mapped(int handle, void (*read)(void *data), void *data)
{
    sigjmp_buf here;
    sigjmp_buf *outer = fault_return;
    if (sigsetjmp(here, 1) != 0) {
        fault_return = outer;
        std::lock_guard<std::mutex> hold(watched_lock);
        drop(fault_handle);
        // The read faulted in another file's mapping than its own: that
        // one is gone, and this one's read did not finish.
        if (handle >= 0 && handle < MOST_WATCHED && fault_handle != handle)
            drop(handle);
        return false;
    }
    fault_return = &here;
    read(data);
    fault_return = outer;
    return true;
}

bool mapped_file_dropped(int handle)
{
    if (handle < 0 || handle >= MOST_WATCHED)
        return false;
    std::lock_guard<std::mutex> hold(watched_lock);
    return watched[handle].in_use.load() && watched[handle].dropped;
}

std::string dropped_file_line(const char *kind, const std::string &path)
{
    const char *format = _("Dropped the %s %s: the file was changed, truncated or removed "
                           "while the program ran.");
    std::string line(strlen(format) + strlen(kind) + path.size() + 1, '\0');
    line.resize((size_t)snprintf(&line[0], line.size(), format, kind, path.c_str()));
    return line;
}
