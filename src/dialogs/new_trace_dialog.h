#pragma once

#include <gtk/gtk.h>

// Longest target the dialog's entry takes (trace_target holds it with its NUL).
constexpr int NEW_TRACE_MAX_TARGET = 99;

// Opens a New trace dialog that begins its trace in the Trace data points
// to. Usable as a signal handler with that data. Returns TRUE.
gint new_trace_dialog(GtkWidget *widget, gpointer data);

// Confirm handler of the dialog (OK, Return in the entry); entry is the
// dialog's GtkEntry. A target of fewer than two characters opens a fresh
// dialog and changes nothing else; otherwise the dialog's trace is ended,
// the host list, hop list and globe are emptied and a trace of the target
// starts in it. Returns TRUE.
gint start_new_trace(GtkWidget *widget, gpointer entry);
