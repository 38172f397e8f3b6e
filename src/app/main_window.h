// The main window and the shell's toolkit handlers.
#pragma once

#include <gtk/gtk.h>

#include "app/hop_list.h"     // hop_list
#include "globe/globe_view.h" // globe_area

struct PlaceHints;

// Widgets of the main window; set by build_main_window.
extern GtkWidget *main_window;
extern GtkWidget *progress_button; // holds the progress indicator label
extern GtkWidget *info_button;

// Fills in the core's hooks: its notices become message boxes, and changes
// of the hops reach the hop list, the Record info dialog and the globe.
// Called before anything can tell.
void connect_core_hooks();

// Builds the whole widget tree, connects every signal and shows it.
GtkWidget *build_main_window();

// Closes the trace stream if one is open and leaves the main loop.
gint quit_program(GtkWidget *widget, gpointer data);

// Shows the version line and credits in a message box. Returns TRUE.
gint about_box(GtkWidget *widget, gpointer data);
// The place-hint dictionary About names with its sources (the program's
// tables' own); null for none.
void about_names_place_hints(const PlaceHints *hints);
