// Placeholder until the globe view lands.
#include "globe/globe_view.h"
#include "globe/scene.h"

static int globe_lod = 3;

void redraw_scene() {}
void globe_realize(GtkWidget *, gpointer) {}
void globe_size_allocate(GtkWidget *, GtkAllocation *, gpointer) {}
gint globe_expose(GtkWidget *, GdkEventExpose *, gpointer) { return TRUE; }
gint globe_button_press(GtkWidget *, GdkEventButton *, gpointer) { return TRUE; }
gint globe_button_release(GtkWidget *, GdkEventButton *, gpointer) { return TRUE; }
gint globe_drag_step(GtkWidget *) { return TRUE; }
gint globe_motion(GtkWidget *, GdkEventMotion *, gpointer) { return TRUE; }
void set_globe_lod(int lod) { globe_lod = lod; }
int get_globe_lod() { return globe_lod; }
void trackball_reset() {}
