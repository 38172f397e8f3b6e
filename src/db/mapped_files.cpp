#include "db/mapped_files.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <pthread.h>
#include <sys/stat.h>

#include "model/i18n.h"

namespace {

constexpr int MOST_WATCHED = 64;

// Lookups closer together than this after a file's last check make one
// burst, which that check covers.
constexpr long BURST_MS = 100;

struct Watched {
    // Read by the signal handler: set before in_use, cleared after it.
    std::atomic<bool> in_use{false};
    const char *start = nullptr;
    size_t length = 0;

    std::string path, kind;
    // Read without the lock by the lookups of a burst; written with it.
    std::atomic<bool> dropped{false};
    std::atomic<long> checked_at{0}; // milliseconds, coarse clock
    std::atomic<unsigned> checked_round{0};
    struct stat stamp = {};
};

Watched watched[MOST_WATCHED];
std::mutex watched_lock;
// Raised by recheck_mapped_files: every file's next check is due.
std::atomic<unsigned> check_round{0};

// The coarse monotonic clock in milliseconds: read without entering the
// kernel, to a few milliseconds, which is all a burst needs.
long now_ms()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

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
        file.dropped = stat(path, &file.stamp) != 0;
        // The first lookup looks at the file: it may have changed since.
        file.checked_at = now_ms();
        file.checked_round = check_round.load() - 1;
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

void recheck_mapped_files()
{
    check_round.fetch_add(1);
}

bool mapped_file_usable(int handle)
{
    if (handle < 0 || handle >= MOST_WATCHED)
        return true;
    Watched &file = watched[handle];
    // Within a burst the file's last check stands: no call into the kernel.
    long now = now_ms();
    if (file.in_use.load(std::memory_order_acquire) && !file.dropped.load() &&
        file.checked_round.load() == check_round.load() && now - file.checked_at.load() < BURST_MS)
        return true;
    std::lock_guard<std::mutex> hold(watched_lock);
    if (!file.in_use.load() || file.dropped)
        return false;
    struct stat stamp;
    if (stat(file.path.c_str(), &stamp) != 0 || !same_file_stamp(stamp, file.stamp)) {
        drop(handle);
        return false;
    }
    file.checked_round = check_round.load();
    file.checked_at = now;
    return true;
}

bool read_mapped(int handle, void (*read)(void *data), void *data)
{
    sigjmp_buf here;
    sigjmp_buf *outer = fault_return;
    // The signal mask is not saved on the way in (a call into the kernel
    // each read): the one way back that changes it is the fault's, which
    // leaves SIGBUS blocked, as the handler ran with it; it is unblocked
    // here.
    if (sigsetjmp(here, 0) != 0) {
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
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

bool same_file_stamp(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string dropped_file_line(const char *kind, const std::string &path)
{
    const char *format = _("Dropped the %s %s: the file was changed, truncated or removed "
                           "while the program ran.");
    std::string line(strlen(format) + strlen(kind) + path.size() + 1, '\0');
    line.resize((size_t)snprintf(&line[0], line.size(), format, kind, path.c_str()));
    return line;
}
