// The globe area and its toolkit handlers.
#pragma once

#include <gtk/gtk.h>

#include "globe/mesh.h"      // set_globe_lod, get_globe_lod
#include "globe/trackball.h" // trackball_reset

extern GtkWidget *globe_area; // the OpenGL drawing area; null until created

// Builds globe_area (450 x 450, double-buffered RGBA with depth) with every
// handler below connected; the caller packs it.
GtkWidget *create_globe_area();

void globe_realize(GtkWidget *widget, gpointer data);
void globe_size_allocate(GtkWidget *widget, GtkAllocation *allocation, gpointer data);
gint globe_expose(GtkWidget *widget, GdkEventExpose *event, gpointer data);
gint globe_button_press(GtkWidget *widget, GdkEventButton *event, gpointer data);
gint globe_button_release(GtkWidget *widget, GdkEventButton *event, gpointer data);
// One drag step to the pointer's place, run once per pending idle routine
// (returns FALSE, removing it); nothing when no drag is on.
gint globe_drag_step(GtkWidget *widget);
// The "motion_notify_event" connection: during a drag, asks for one drag
// step (drag_idle) unless one is pending.
gint globe_motion(GtkWidget *widget, GdkEventMotion *event, gpointer data);

// The wheel zooms, the keys turn and zoom (view_keys.h); a press gives the
// area the keyboard. Connect before the press handler above, which ends the
// press's emission. Sets the focus flag and the two event masks.
void connect_view_keys(GtkWidget *area);
