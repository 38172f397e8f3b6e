// File > Open listing... and Save listing...: a listing read from a file as
// --stdio reads standard input, and the current trace's listing written out.
#pragma once

#include <gtk/gtk.h>

// Menu handlers: open a file chooser that belongs to the window parent (may
// be null). Return TRUE.
gint open_listing_dialog(GtkWidget *widget, gpointer parent);
gint save_listing_dialog(GtkWidget *widget, gpointer parent);

// What the choosers do with the chosen file. A file without any hop line is
// refused with a message box and the current route stays; otherwise a
// running trace ends and the file's hops become the new trace.
void open_listing_file(const char *path);
// Writes what the current trace has read so far; a failure is reported.
void save_listing_file(const char *path);
