// The main window and the shell's toolkit handlers.
#pragma once

#include <gtk/gtk.h>

// Widgets the other subsystems use; set by build_main_window.
extern GtkWidget *main_window;
extern GtkWidget *hop_list;        // three-column list, row i shows record i
extern GtkWidget *globe_area;      // the OpenGL drawing area
extern GtkWidget *progress_button; // holds the progress indicator label
extern GtkWidget *info_button;

// Builds the whole widget tree, connects every signal and shows it.
GtkWidget *build_main_window();

// Closes the trace stream if one is open and leaves the main loop.
gint quit_program(GtkWidget *widget, gpointer data);

// Destroys the dialog window passed as data. Returns TRUE.
gint close_dialog(GtkWidget *widget, gpointer data);

// Shows the version line and credits in a message box. Returns TRUE.
gint about_box(GtkWidget *widget, gpointer data);
