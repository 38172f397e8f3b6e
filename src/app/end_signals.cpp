#include "app/end_signals.h"

#include <csignal>
#include <cstdio>

#include <glib-unix.h>

#include "trace/trace.h"

namespace {

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

bool ignored_at_start(int number)
{
    struct sigaction now;
    return sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

} // namespace

EndOnSignals::EndOnSignals(Trace &trace, void (*quit)()) : trace_(trace), quit_(quit)
{
    for (int i = 0; i < 3; i++) {
        int number = ENDING_SIGNALS[i];
        watches_[i] = {this, number, 0};
        if (!ignored_at_start(number))
            watches_[i].source = g_unix_signal_add(number, on_signal, &watches_[i]);
    }
}

EndOnSignals::~EndOnSignals()
{
    for (Watch &watch : watches_)
        if (watch.source)
            g_source_remove(watch.source);
}

gboolean EndOnSignals::on_signal(gpointer data)
{
    Watch &watch = *static_cast<Watch *>(data);
    EndOnSignals &owner = *watch.owner;
    if (owner.received_ == 0) {
        owner.received_ = watch.number;
        if (owner.trace_.trace_stream_open())
            owner.trace_.end_trace();
        if (owner.quit_)
            owner.quit_();
    }
    return G_SOURCE_CONTINUE;
}

void EndOnSignals::die_of_received()
{
    if (received_ == 0)
        return;
    finish_ending_groups();
    fflush(nullptr);
    signal(received_, SIG_DFL);
    raise(received_);
}
