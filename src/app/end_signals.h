// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the
// trace's command is ended with its whole process group, and then the
// program dies of the signal it got, so its parent sees 128 + the signal's
// number. A signal that was ignored when the program started (a job started
// in the background of a script gets SIGINT ignored) stays ignored.
#pragma once

#include <glib.h>

class Trace;

class EndOnSignals {
public:
    // From now on the signals end trace and then call quit (the main loop's
    // end; null where ending the trace ends the loop, as in a report). The
    // main loop delivers them.
    EndOnSignals(Trace &trace, void (*quit)());
    ~EndOnSignals();
    EndOnSignals(const EndOnSignals &) = delete;
    EndOnSignals &operator=(const EndOnSignals &) = delete;

    // The signal that ended the program; 0 while none came.
    int received() const { return received_; }
    // When a signal came: waits for the ended command's group to be gone (as
    // at exit) and dies of that signal. Returns when none came.
    void die_of_received();

private:
    struct Watch {
        EndOnSignals *owner;
        int number;
        guint source;
    };
    static gboolean on_signal(gpointer data);

    Trace &trace_;
    void (*quit_)();
    int received_ = 0;
    Watch watches_[3];
};
