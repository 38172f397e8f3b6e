#include <GL/gl.h>
#include <GL/glu.h>
#include <gtkgl/gtkglarea.h>

#include "globe/gl_check.h"
#include "globe/globe_view.h"
#include "globe/scene_gl.h"
#include "globe/trackball.h"
#include "globe/view_keys.h"
#include "model/host_list.h"

namespace {
constexpr GLuint NO_NAME = (GLuint)-1;

// A hit record: its name (the top of the name stack) and nearest depth.
struct PickHit {
    GLuint name;
    GLuint nearest;
};

// The records in buffer order, as far as they lie whole in the buffer; none
// for an overflowed buffer (hits < 0).
int read_hits(const GLuint *buffer, GLint hits, PickHit *out)
{
    int at = 0, count = 0;
    for (GLint h = 0; h < hits; h++) {
        if (at + 3 > SELECT_BUFFER_SIZE)
            break;
        GLuint names = buffer[at];
        if (at + 3 + (int)names > SELECT_BUFFER_SIZE)
            break;
        // The name stack never holds more than one name: its top is it.
        if (names > 0)
            out[count++] = {buffer[at + 3 + names - 1], buffer[at + 1]};
        at += 3 + (int)names;
    }
    return count;
}

// The hop of the first marker in buffer order that the user can see there,
// or -1. The globe's front surface hides whatever is hit only deeper than
// it: a marker on the far side lies under the pixel too, but behind the
// globe. Neither the globe nor an arc names a hop.
int first_named_hit(const GLuint *buffer, GLint hits)
{
    PickHit records[SELECT_BUFFER_SIZE / 4];
    int count = read_hits(buffer, hits, records);
    bool globe_hit = false;
    GLuint globe_depth = 0;
    for (int i = 0; i < count; i++)
        if (records[i].name == GLOBE_PICK_NAME &&
            (!globe_hit || records[i].nearest < globe_depth)) {
            globe_hit = true;
            globe_depth = records[i].nearest;
        }
    for (int i = 0; i < count; i++) {
        if (records[i].name == NO_NAME || records[i].name == GLOBE_PICK_NAME)
            continue;
        if (globe_hit && records[i].nearest > globe_depth)
            continue;
        return (int)records[i].name;
    }
    return -1;
}
} // namespace

void apply_view_rotation(GlobeViewState &view)
{
    float matrix[16];
    quat_to_matrix(view.trackball.orientation, matrix);
    glPopMatrix();
    glPushMatrix();
    glMultMatrixf(matrix);
    view.trackball.rotation_changed = 0;
}

int pick_hit_records(GlobeViewState &view, int x, int y, GLuint buffer[SELECT_BUFFER_SIZE])
{
    if (!begin_gl(view.area))
        return 0;
    prepare_globe_list(view);
    glSelectBuffer(SELECT_BUFFER_SIZE, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(NO_NAME);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // OpenGL counts window rows from the bottom.
    gluPickMatrix(x, view.area->allocation.height - y, 1, 1, view.globe_viewport);
    apply_camera_perspective(view);
    glMatrixMode(GL_MODELVIEW);

    // The scene is emitted anew rather than SCENE_LIST replayed: replaying
    // a display list in GL_SELECT crashes Mesa 22.3.
    set_pick_mode(view, 1);
    emit_scene_contents(view);
    set_pick_mode(view, 0);

    GLint hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    check_gl_error("picking");
    gtk_gl_area_endgl(GTK_GL_AREA(view.area));
    return hits;
}

int pick_hop(GlobeViewState &view, int x, int y)
{
    GLuint buffer[SELECT_BUFFER_SIZE];
    return first_named_hit(buffer, pick_hit_records(view, x, y, buffer));
}

gint globe_button_press(GtkWidget *, GdkEventButton *event, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    int x = (int)event->x, y = (int)event->y;
    if (event->button != 1)
        return TRUE;
    int hit = pick_hop(view, x, y);
    if (hit != -1) {
        if (view.hop_picked)
            view.hop_picked(view.pick_data, hit);
        return TRUE;
    }
    view.trackball.last_x = x;
    view.trackball.last_y = y;
    view.trackball.dragging = 1;
    return TRUE;
}

gint globe_button_release(GtkWidget *, GdkEventButton *event, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (event->button != 1)
        return TRUE;
    // A motion whose step has not run yet still turns the globe.
    if (view.drag_idle != 0) {
        g_source_remove(view.drag_idle);
        globe_drag_step(&view);
    }
    view.trackball.dragging = 0;
    refine_drag(view);
    return TRUE;
}

void drag_to(GlobeViewState &view, int x, int y)
{
    if (!trackball_drag_to(view.trackball, x, y, view.area->allocation.width,
                           view.area->allocation.height))
        return;
    view.moved_by_user = true;
    coarsen_for_drag(view);
    globe_expose(view.area, nullptr, &view);
}

gint globe_drag_step(gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    // One step per pending routine: the next motion asks for the next.
    view.drag_idle = 0;
    gint x = 0, y = 0;
    GdkModifierType mask;
    if (!view.trackball.dragging || view.area->window == nullptr)
        return FALSE;
    // Reading the pointer also lets the X server send the next motion.
    gdk_window_get_pointer(view.area->window, &x, &y, &mask);
    drag_to(view, x, y);
    return FALSE;
}

// The drag follows the pointer's motion, which the area hears while button 1
// is held, one motion at a time (the event is only a hint). Each motion asks
// for one step from an idle routine, so a run of motions makes one step and
// a button held still costs nothing.
gint globe_motion(GtkWidget *, GdkEventMotion *event, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (view.trackball.dragging && view.drag_idle == 0)
        view.drag_idle = g_idle_add(globe_drag_step, &view);
    // Without a drag the pointer is hovering (the markers' tooltips follow
    // it): the next motion is asked for at once.
    if (!view.trackball.dragging)
        gdk_event_request_motions(event);
    return TRUE;
}
