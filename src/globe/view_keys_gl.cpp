// The wheel and the keys on the globe area, and the globe's keys wherever
// the keyboard is in the main window.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gdk/gdkkeysyms.h>
#include <gtkgl/gtkglarea.h>

#include "globe/globe_view.h"
#include "globe/route_fit.h"
#include "globe/scene_gl.h"
#include "globe/view_keys.h"
#include "model/host_list.h"

namespace {

// Shows the globe at the current size and orientation.
void show_view(GlobeViewState &view)
{
    if (begin_gl(view.area)) {
        apply_view_zoom(view);
        gtk_gl_area_endgl(GTK_GL_AREA(view.area));
    }
    globe_expose(view.area, nullptr, &view);
}

gint globe_scroll(GtkWidget *, GdkEventScroll *event, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (event->direction == GDK_SCROLL_UP)
        zoom_by(view.zoom, 1);
    else if (event->direction == GDK_SCROLL_DOWN)
        zoom_by(view.zoom, -1);
    else
        return FALSE;
    view.moved_by_user = true;
    show_view(view);
    return TRUE;
}

gint globe_key_press(GtkWidget *, GdkEventKey *event, gpointer data)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE; // the menus' keys
    return globe_view_key(*static_cast<GlobeViewState *>(data), event->keyval, true);
}

// Any press on the globe gives it the keyboard; the press goes on to the
// picking and turning handlers.
gint globe_take_focus(GtkWidget *area, GdkEventButton *, gpointer)
{
    if (!gtk_widget_has_focus(area))
        gtk_widget_grab_focus(area);
    return FALSE;
}

// The main window opens with the keyboard on the globe.
void globe_first_focus(GtkWidget *area, gpointer)
{
    g_signal_connect_after(area, "realize", G_CALLBACK(globe_first_focus), nullptr);
}

} // namespace

bool globe_view_key(GlobeViewState &view, guint keyval, bool arrows)
{
    switch (keyval) {
    case GDK_Left:
    case GDK_KP_Left:
    case GDK_Right:
    case GDK_KP_Right:
    case GDK_Up:
    case GDK_KP_Up:
    case GDK_Down:
    case GDK_KP_Down:
        if (!arrows)
            return false;
        break;
    default:
        break;
    }
    switch (keyval) {
    case GDK_Left:
    case GDK_KP_Left:
        turn_view(view.trackball, -TURN_STEP_DEGREES, 0);
        break;
    case GDK_Right:
    case GDK_KP_Right:
        turn_view(view.trackball, TURN_STEP_DEGREES, 0);
        break;
    case GDK_Up:
    case GDK_KP_Up:
        turn_view(view.trackball, 0, TURN_STEP_DEGREES);
        break;
    case GDK_Down:
    case GDK_KP_Down:
        turn_view(view.trackball, 0, -TURN_STEP_DEGREES);
        break;
    case GDK_plus:
    case GDK_equal:
    case GDK_KP_Add:
        zoom_by(view.zoom, 1);
        break;
    case GDK_minus:
    case GDK_KP_Subtract:
        zoom_by(view.zoom, -1);
        break;
    case GDK_Home:
    case GDK_KP_Home:
        view_home(view.trackball, view.zoom);
        break;
    case GDK_c:
    case GDK_C: {
        const HostRecord *hops = view_hops(view);
        int hop = selected_in(hops);
        if (hop < 0 || !hops[hop].valid)
            return true;
        const HostRecord &record = hops[hop];
        view.trackball.orientation = orientation_facing(record.latitude, record.longitude);
        view.trackball.rotation_changed = 1;
        break;
    }
    case GDK_f:
    case GDK_F:
        view.moved_by_user = true;
        fit_view_to_route(view);
        return true;
    default:
        return false;
    }
    view.moved_by_user = true;
    show_view(view);
    return true;
}

void fit_view_to_route(GlobeViewState &view)
{
    RouteView fit = fit_route(view_hops(view), view.trace_running);
    if (!fit.placed)
        return;
    view.trackball.orientation = orientation_facing(fit.latitude, fit.longitude);
    view.trackball.rotation_changed = 1;
    zoom_to(view.zoom, fit.zoom);
    show_view(view);
}

bool fit_route_out_of_sight(GlobeViewState &view)
{
    const HostRecord *hops = view_hops(view);
    if (view.moved_by_user ||
        route_in_sight(hops, view.trackball.orientation, view_zoom(view.zoom)) ||
        !fit_route(hops, view.trace_running).placed)
        return false;
    fit_view_to_route(view);
    return true;
}

void apply_camera_perspective(const GlobeViewState &view)
{
    gluPerspective(view_field_of_view(view.zoom), 1.0, CAMERA_NEAR, CAMERA_FAR);
}

void apply_view_zoom(const GlobeViewState &view)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    apply_camera_perspective(view);
    glMatrixMode(GL_MODELVIEW);
}

void connect_view_keys(GlobeViewState *view)
{
    GtkWidget *area = view->area;
    GTK_WIDGET_SET_FLAGS(area, GTK_CAN_FOCUS);
    gtk_widget_add_events(area, GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(area, "button_press_event", G_CALLBACK(globe_take_focus), view);
    g_signal_connect(area, "scroll_event", G_CALLBACK(globe_scroll), view);
    g_signal_connect(area, "key_press_event", G_CALLBACK(globe_key_press), view);
    gtk_widget_grab_focus(area);
}
