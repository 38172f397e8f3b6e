// The globe area, its state and its toolkit handlers.
#pragma once

#include <functional>
#include <vector>

#include <gtk/gtk.h>

#include "globe/mesh.h"      // set_globe_lod, get_globe_lod
#include "globe/trackball.h" // Trackball
#include "globe/view_keys.h" // ViewZoom

struct EarthTexture;
struct GLUquadric;
struct HostRecord;

// Everything one globe view works on. create_globe_area makes it with the
// area and frees it with the area; every handler of the area gets it as
// its signal data (a new handler takes its state from here too), and the
// code outside the handlers finds it with globe_view_of.
struct GlobeViewState {
    GtkWidget *area = nullptr; // the OpenGL drawing area
    Trackball trackball;       // rotation and drag, window-free
    ViewZoom zoom;             // size on screen, window-free
    // Set whenever the user turns or zooms the globe (a drag, the wheel, a
    // key); whoever shows the view clears it when a new route begins.
    bool moved_by_user = false;
    // Picking: 1 while the scene is emitted for picking.
    int pick_mode = 0;
    // The square viewport, as read back after every size change.
    int globe_viewport[4] = {};
    // Idle routines: a pending drag step, the first frame's refinement
    // (redraw_first_frame); 0 when none is pending.
    unsigned int drag_idle = 0;
    unsigned int refine_idle = 0;
    // A drag draws the globe coarsely (coarsen_for_drag): drag_coarse while
    // it does, and the timer that draws it finely again once the pointer
    // rests; 0 when none is pending.
    bool drag_coarse = false;
    unsigned int rest_timer = 0;
    // The finest level the scene draws now: the level asked for, except
    // while the first frame is on its way.
    int lod_limit = MAX_GLOBE_LOD;
    // The compiled globe lists of the area's context (set_globe_caching).
    bool globe_caching = true;
    bool globe_list_built[MAX_GLOBE_LOD + 1] = {};
    GLUquadric *marker_quadric = nullptr;
    // The wire sphere around a marker whose place its round-trip time rules
    // out (made at realize, as the marker's).
    GLUquadric *outline_quadric = nullptr;
    // Per level, the globe cut into small pieces with bounding spheres:
    // picking emits only the pieces that can touch the pick region. Made at
    // the first pick of each level.
    std::vector<GlobeChunk> pick_chunks[MAX_GLOBE_LOD + 1];
    // The map on the globe, uploaded at realize; the view owns it (null for
    // an untextured globe).
    EarthTexture *texture = nullptr;
    // Called after every redraw of the scene when set: a test counts the
    // redraws with it.
    std::function<void()> redrawn;
    // The hops drawn: HOST_LIST_SIZE records their owner keeps and hands
    // over with every redraw_scene; null for none. running: their trace
    // still delivers hops.
    const HostRecord *hops = nullptr;
    int trace_running = 0;
    // Told the hop a click on its marker picked; left null, a click on a
    // marker does nothing.
    void (*hop_picked)(void *data, int index) = nullptr;
    void *pick_data = nullptr;
};

// The view's hops: the records handed over, or an empty list.
const HostRecord *view_hops(const GlobeViewState &view);

// Builds an OpenGL drawing area (450 x 450, double-buffered RGBA with
// depth) and its GlobeViewState, which takes texture (may be null) and goes
// with the area; every handler below is connected. The caller packs it.
GtkWidget *create_globe_area(EarthTexture *texture);

// The view of a globe area; null for null or another widget.
GlobeViewState *globe_view_of(GtkWidget *area);

// The handlers: data is the area's GlobeViewState.
void globe_realize(GtkWidget *widget, gpointer data);
void globe_size_allocate(GtkWidget *widget, GtkAllocation *allocation, gpointer data);
gint globe_expose(GtkWidget *widget, GdkEventExpose *event, gpointer data);
gint globe_button_press(GtkWidget *widget, GdkEventButton *event, gpointer data);
gint globe_button_release(GtkWidget *widget, GdkEventButton *event, gpointer data);
// One drag step to the pointer's place, run once per pending idle routine
// (returns FALSE, removing it); nothing when no drag is on. data is the view.
gint globe_drag_step(gpointer data);
// The "motion_notify_event" connection: during a drag, asks for one drag
// step (drag_idle) unless one is pending.
gint globe_motion(GtkWidget *widget, GdkEventMotion *event, gpointer data);

// The wheel zooms, the keys turn and zoom (view_keys.h); a press gives the
// area the keyboard. Connect before the press handler above, which ends the
// press's emission. Sets the focus flag and the two event masks; the
// handlers get view as their data.
void connect_view_keys(GlobeViewState *view);

// A key of the globe's own, whatever has the keyboard in the main window:
// "+", "-", Home, "c" and "f" (fit the route, route_fit.h); with arrows the
// arrow keys that turn it too. True, and the view shows its effect, when
// keyval is one of them.
bool globe_view_key(GlobeViewState &view, guint keyval, bool arrows);

// What "f" does: the route's middle faces the user and every marker drawn
// for it is in view (route_fit.h); nothing when no hop has a place.
void fit_view_to_route(GlobeViewState &view);

// The route on show fitted as "f" fits it, unless the user has moved the
// globe since moved_by_user was cleared, or a hop with a place of its own
// is in sight already. True when the view was fitted.
bool fit_route_out_of_sight(GlobeViewState &view);

// A pointer resting on a marker shows its hop in a tooltip (hop_label.h);
// the handler gets view as its data.
void connect_hover_tooltips(GlobeViewState *view);
