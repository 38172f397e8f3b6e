// The main window and the shell's toolkit handlers.
#pragma once

#include <gtk/gtk.h>

#include "app/hop_list.h"        // HopListState
#include "app/progress_button.h" // ProgressIndicator
#include "globe/globe_view.h"    // GlobeViewState

struct CoreHooks;
struct EarthTexture;
struct LocationSources;
class Trace;

// One main window: the widgets that live as long as it does and the state
// of their handlers, which get it as their signal data. build_main_window
// makes it; it goes when its top-level window is destroyed.
struct MainWindow {
    GtkWidget *main_window = nullptr;     // the top-level window
    GtkWidget *globe_area = nullptr;      // the OpenGL drawing area of the globe
    GtkWidget *hop_list = nullptr;        // row i shows record i
    GtkWidget *progress_button = nullptr; // holds the progress indicator label
    GtkWidget *info_button = nullptr;
    GtkWidget *status_label = nullptr; // how the trace stands, in words (trace_status.h)
    GlobeViewState *view = nullptr;    // globe_area's view, which the area owns
    // The program's location sources: the record dialogs add to them and
    // About names them. They outlive the window.
    LocationSources *sources = nullptr;
    Trace *trace = nullptr; // the trace shown, which outlives the window too
    HopListState hop_rows;
    // The pending look at an ended trace's route (fit_ended_route); 0 when none.
    guint fit_idle = 0;
    ProgressIndicator progress;
};

// The hooks of a trace that no window shows yet: its notices become message
// boxes, the site notice offers to set the site's place.
CoreHooks notice_hooks();

// Builds the whole widget tree, connects every signal and shows it. The
// globe view takes texture (may be null); the window uses sources and
// shows trace. When the trace has no window's hooks yet, it gets this
// window's, and changes of its hops reach the hop list, the Record info
// dialog and the globe, until the window goes.
MainWindow &build_main_window(EarthTexture *texture, LocationSources &sources, Trace &trace);

// The window whose top-level widget is toplevel; null for another widget.
MainWindow *main_window_of(GtkWidget *toplevel);

// Closes the stream of the trace of the window whose top-level widget is
// data, if one is open, and leaves the main loop.
gint quit_program(GtkWidget *widget, gpointer data);

// Shows the version line and credits in a message box, with the databases,
// tables and dictionary of sources and their makers. Returns TRUE.
gint about_box(const LocationSources &sources);
