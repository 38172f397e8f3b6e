#pragma once

#include <gtk/gtk.h>

// Opens a New trace dialog. Usable as a signal handler. Returns TRUE.
gint new_trace_dialog(GtkWidget *widget, gpointer data);
