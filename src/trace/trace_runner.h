// Running traceroute (or reading standard input) and the progress indicator.
#pragma once

#include <gtk/gtk.h>

// Starts a trace of trace_target; from_stdin 1 reads standard input instead.
void start_trace(int from_stdin);

// Starts a trace that reads the listing open on fd as standard input is
// read; the trace owns fd and closes it when it ends.
void start_listing_trace(int fd);

// Closes the stream of the current trace (terminating a command still
// running), removes the watch, clears trace_running, stops the indicator.
void end_trace();

// 1 while a trace stream is open.
int trace_stream_open();

void start_progress();
void stop_progress();

// Builds progress_button for the main window; the caller packs and shows it.
GtkWidget *create_progress_button();
