// The main window and the shell's toolkit handlers.
#pragma once

#include <gtk/gtk.h>

#include "app/hop_list.h"        // HopListState
#include "app/progress_button.h" // ProgressIndicator
#include "globe/globe_view.h"    // GlobeViewState

struct EarthTexture;
struct LocationSources;

// One main window: the widgets that live as long as it does and the state
// of their handlers, which get it as their signal data. build_main_window
// makes it; it goes when its top-level window is destroyed.
struct MainWindow {
    GtkWidget *main_window = nullptr;     // the top-level window
    GtkWidget *globe_area = nullptr;      // the OpenGL drawing area of the globe
    GtkWidget *hop_list = nullptr;        // row i shows record i
    GtkWidget *progress_button = nullptr; // holds the progress indicator label
    GtkWidget *info_button = nullptr;
    GlobeViewState *view = nullptr; // globe_area's view, which the area owns
    // The program's location sources: the record dialogs add to them and
    // About names them. They outlive the window.
    LocationSources *sources = nullptr;
    HopListState hop_rows;
    ProgressIndicator progress;
};

// Fills in the core's hooks: its notices become message boxes, and changes
// of the hops reach the hop list, the Record info dialog and the globe of
// the main window once there is one. Called before anything can tell.
void connect_core_hooks();

// Builds the whole widget tree, connects every signal and shows it. The
// globe view takes texture (may be null); the window uses sources.
MainWindow &build_main_window(EarthTexture *texture, LocationSources &sources);

// Closes the trace stream if one is open and leaves the main loop.
gint quit_program(GtkWidget *widget, gpointer data);

// Shows the version line and credits in a message box, with the databases,
// tables and dictionary of sources and their makers. Returns TRUE.
gint about_box(const LocationSources &sources);
