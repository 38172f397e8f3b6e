// The progress indicator: a small label inside a button of the main window
// that moves while a trace runs. It learns of the trace through the core's
// trace_running hook.
#pragma once

#include <gtk/gtk.h>

// One indicator's state; the window holds it.
struct ProgressIndicator {
    guint timer = 0; // the moving picture's timeout; 0 while still
    int phase = 0;   // the picture shown next
    GtkWidget *label = nullptr;
};

void start_progress(ProgressIndicator &progress);
void stop_progress(ProgressIndicator &progress);

// What the trace_running hook does: the indicator moves while running is 1.
void show_trace_running(ProgressIndicator &progress, int running);

class Trace;

// Builds the button holding the indicator's label for the main window; the
// caller packs and shows it. A click opens a New trace dialog for trace.
GtkWidget *create_progress_button(ProgressIndicator &progress, Trace &trace);
