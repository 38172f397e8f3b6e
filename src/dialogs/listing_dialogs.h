// File > Open listing... and Save listing...: a listing read from a file as
// --stdio reads standard input, and the current trace's listing written out.
#pragma once

#include <gtk/gtk.h>

class Trace;

// Open a file chooser for trace that belongs to the window parent (may be
// null). Save listing offers none while trace has no hop yet: a message box
// says there is no listing to save. Return TRUE.
gint open_listing_dialog(Trace &trace, gpointer parent);
gint save_listing_dialog(Trace &trace, gpointer parent);

// What the choosers do with the chosen file. A file without any hop line is
// refused with a message box and trace's route stays; otherwise a running
// trace ends and the file's hops become the new trace in trace.
void open_listing_file(Trace &trace, const char *path);
// Writes what trace has read so far; a failure is reported.
void save_listing_file(const Trace &trace, const char *path);
