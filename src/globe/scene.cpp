#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtkgl/gtkglarea.h>

#include "globe/camera.h"
#include "globe/gl_check.h"
#include "globe/globe_view.h"
#include "globe/hop_walk.h"
#include "globe/marker_colours.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/texture.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/host_list.h"

namespace {

// The key under which the area holds its view.
const char GLOBE_VIEW_KEY[] = "hopglobe-globe-view";

// The view goes with its area; a pending idle routine of it goes first.
void free_globe_view(gpointer data)
{
    GlobeViewState *view = static_cast<GlobeViewState *>(data);
    if (view->drag_idle != 0)
        g_source_remove(view->drag_idle);
    if (view->refine_idle != 0)
        g_source_remove(view->refine_idle);
    if (view->rest_timer != 0)
        g_source_remove(view->rest_timer);
    if (view->marker_quadric != nullptr)
        gluDeleteQuadric(view->marker_quadric);
    if (view->outline_quadric != nullptr)
        gluDeleteQuadric(view->outline_quadric);
    free_earth_texture(view->texture);
    delete view;
}

// The level the first frame draws at most (redraw_first_frame).
constexpr int FIRST_FRAME_LOD = 5;

int drawn_lod(const GlobeViewState &view)
{
    int lod = get_globe_lod();
    return lod < view.lod_limit ? lod : view.lod_limit;
}

gboolean refine_globe(gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    view.refine_idle = 0;
    view.lod_limit = MAX_GLOBE_LOD;
    if (drawn_lod(view) > FIRST_FRAME_LOD)
        redraw_scene(view);
    return FALSE;
}

// The finest level a drag draws, and how long the pointer rests (the
// button held or not) before the globe is drawn at its own level again.
constexpr int DRAG_LOD = 5;
constexpr int DRAG_REST_MS = 150;

gboolean refine_after_drag(gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    view.rest_timer = 0;
    refine_drag(view);
    return FALSE;
}

constexpr GLfloat GLOBE_DIFFUSE[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLfloat GLOW[4] = {0.6f, 0.6f, 0.6f, 1.0f};
constexpr GLfloat NO_GLOW[4] = {0.0f, 0.0f, 0.0f, 1.0f};

constexpr GLfloat LIGHT0_POSITION[4] = {10.0f, 4.0f, 10.0f, 1.0f};
constexpr GLfloat LIGHT0_DIFFUSE[4] = {0.8f, 1.0f, 0.8f, 1.0f};
constexpr GLfloat LIGHT1_POSITION[4] = {-1.0f, -2.0f, 1.0f, 0.0f};
constexpr GLfloat LIGHT1_DIFFUSE[4] = {0.9f, 0.9f, 0.9f, 1.0f};

// The colour of a hop's markers by where its place came from (the colour
// key's, globe/marker_colours.h).
const GLfloat *source_colour(int source)
{
    return marker_colour(source).rgba;
}

struct GlVertexSink {
    void begin_strip() { glBegin(GL_TRIANGLE_STRIP); }
    void vertex(const GlobeVertex &v)
    {
        glNormal3fv(v.v);
        glTexCoord2f(v.s, v.t);
        glVertex3fv(v.v);
    }
    void end_strip() { glEnd(); }
};

// A selection pass hands every vertex to OpenGL from an array of its own,
// none between glBegin and glEnd: in GL_SELECT Mesa 22.3 keeps each buffer
// of vertices given between them and never frees it (24 bytes a vertex
// here), and the globe's tooltip picks at every motion of the pointer.
void draw_pick_array(GLenum mode, const GLfloat *xyz, int first, int count)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    glDrawArrays(mode, first, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The globe's strips for a selection pass: positions alone (a hit has no
// colour, light or texture).
struct PickVertexSink {
    std::vector<GLfloat> xyz;
    void begin_strip() { xyz.clear(); }
    void vertex(const GlobeVertex &v) { xyz.insert(xyz.end(), v.v, v.v + 3); }
    void end_strip() { draw_pick_array(GL_TRIANGLE_STRIP, xyz.data(), 0, (int)xyz.size() / 3); }
};

// A marker's sphere, as gluSphere draws it in draw_hop_marker.
constexpr int MARKER_SLICES = 5, MARKER_STACKS = 5;

void emit_pick_marker()
{
    static const SphereMesh sphere = sphere_mesh(MARKER_RADIUS, MARKER_SLICES, MARKER_STACKS);
    for (const SpherePiece &piece : sphere.pieces)
        draw_pick_array(piece.fan ? GL_TRIANGLE_FAN : GL_QUAD_STRIP, sphere.xyz.data(), piece.first,
                        piece.count);
}

void multiply(const double a[16], const double b[16], double out[16])
{
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            double sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// The globe for a selection pass: the same triangles with the same winding
// wherever they can meet the pick region, nothing elsewhere. Their hit
// record (name, depths) is therefore the one the whole globe gives, at a
// fraction of the cost; the compiled list itself cannot be replayed in
// GL_SELECT on Mesa 22.3.
void emit_pick_globe(GlobeViewState &view, int lod)
{
    std::vector<GlobeChunk> &pick_chunks = view.pick_chunks[lod];
    if (pick_chunks.empty())
        pick_chunks = globe_chunks(lod);
    double projection[16], modelview[16], clip[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    multiply(projection, modelview, clip);
    int n = 1 << lod, face = -1, row = -1;
    GlobeRow cache;
    PickVertexSink sink;
    for (const GlobeChunk &chunk : pick_chunks) {
        if (!sphere_may_be_visible(clip, chunk.centre, chunk.radius))
            continue;
        if (chunk.face != face || chunk.row != row) {
            face = chunk.face;
            row = chunk.row;
            generate_globe_row(n, face, row, cache);
        }
        sink.begin_strip();
        for (int k = chunk.first; k < chunk.first + chunk.count; k++)
            sink.vertex(cache.vertices[k]);
        sink.end_strip();
    }
}

// The whole globe for a selection pass, without the culling.
void emit_whole_pick_globe(int lod)
{
    PickVertexSink sink;
    generate_globe(lod, sink);
}

// A wire sphere of a mark's colour around a marker: the outline of a hop
// that cannot be where it is placed (its round-trip time rules the place
// out), or the ring of the selected hop. It glows on the night side too.
void draw_marker_mark(const GlobeViewState &view, MarkerMarkKind kind, float latitude,
                      float longitude, int level)
{
    if (view.outline_quadric == nullptr)
        return;
    glPushMatrix();
    float r = 1.0f + MARKER_STEP * level;
    GeoVector p = geo_to_xyz(latitude, longitude);
    glTranslated(r * p.x, r * p.y, r * p.z);
    const GLfloat *colour = marker_marks[kind].rgba;
    glMaterialfv(GL_FRONT, GL_EMISSION, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    if (kind == MARK_IMPOSSIBLE)
        gluSphere(view.outline_quadric, IMPOSSIBLE_OUTLINE_RADIUS, 8, 6);
    else
        gluSphere(view.outline_quadric, SELECTION_RING_RADIUS, 10, 3);
    glMaterialfv(GL_FRONT, GL_EMISSION, NO_GLOW);
    glPopMatrix();
}

class GlHopSink : public HopWalkSink {
public:
    explicit GlHopSink(const GlobeViewState &view) : view_(view)
    {
        for (int i = 0; i < HOST_LIST_SIZE; i++)
            impossible_[i] = check_plausibility(view_hops(view), i).impossible;
    }
    void marker(int name, float latitude, float longitude, int level, int selected,
                int source) override
    {
        draw_hop_marker(view_, name, latitude, longitude, level, selected, source);
        // The hop's own markers; the red stand-ins of its column are not it.
        // The outline is no marker: picking never sees it, so a marker
        // beside it, within its wire, takes the click.
        if (view_.pick_mode == 0 && source != SOURCE_NONE && name >= 0 && name < HOST_LIST_SIZE &&
            impossible_[name])
            draw_marker_mark(view_, MARK_IMPOSSIBLE, latitude, longitude, level);
        // The selected hop's glow alone is hard to tell from yellow: its
        // markers get a white ring as well.
        if (view_.pick_mode == 0 && selected)
            draw_marker_mark(view_, MARK_SELECTED, latitude, longitude, level);
    }
    void arc(float latitude1, float longitude1, float latitude2, float longitude2) override
    {
        // A selection pass leaves the tubes out: they name no hop, and only
        // the globe's surface hides a marker (first_named_hit), so the
        // markers' hit records are the same without them.
        if (view_.pick_mode == 1)
            return;
        draw_hop_arc(latitude1, longitude1, latitude2, longitude2);
    }

private:
    const GlobeViewState &view_;
    bool impossible_[HOST_LIST_SIZE];
};

} // namespace

void prepare_globe_list(GlobeViewState &view)
{
    int lod = drawn_lod(view);
    if (!view.globe_caching || view.globe_list_built[lod])
        return;
    glNewList(GLOBE_LIST_BASE + lod, GL_COMPILE);
    draw_globe(lod);
    glEndList();
    check_gl_error("compiling the globe's display list");
    view.globe_list_built[lod] = true;
    // The pick pieces wait for the first pick (emit_pick_globe): a first
    // frame does not need them.
}

bool begin_gl(GtkWidget *widget)
{
    return widget != nullptr && GTK_WIDGET_REALIZED(widget) &&
           gtk_gl_area_begingl(GTK_GL_AREA(widget));
}

void set_pick_mode(GlobeViewState &view, int flag)
{
    view.pick_mode = flag;
}

void set_globe_caching(GlobeViewState &view, bool on)
{
    view.globe_caching = on;
}

void draw_globe(int lod)
{
    GlVertexSink sink;
    generate_globe(lod, sink);
}

void draw_hop_marker(const GlobeViewState &view, int name, float latitude, float longitude,
                     int level, int selected, int source)
{
    glPushMatrix();
    if (selected)
        glMaterialfv(GL_FRONT, GL_EMISSION, GLOW);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, source_colour(source));
    float r = 1.0f + MARKER_STEP * level;
    GeoVector p = geo_to_xyz(latitude, longitude);
    glTranslated(r * p.x, r * p.y, r * p.z);
    if (view.pick_mode == 1) {
        glLoadName((GLuint)name);
        emit_pick_marker();
    } else {
        gluSphere(view.marker_quadric, MARKER_RADIUS, MARKER_SLICES, MARKER_STACKS);
    }
    if (selected)
        glMaterialfv(GL_FRONT, GL_EMISSION, NO_GLOW);
    glPopMatrix();
}

void emit_scene_contents(GlobeViewState &view)
{
    int lod = drawn_lod(view);
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_DIFFUSE, GLOBE_DIFFUSE);
    glEnable(GL_TEXTURE_2D);
    if (view.pick_mode == 1)
        glLoadName(GLOBE_PICK_NAME);
    if (view.globe_caching && view.pick_mode == 1)
        emit_pick_globe(view, lod);
    else if (view.globe_caching && view.globe_list_built[lod])
        glCallList(GLOBE_LIST_BASE + lod);
    else if (view.pick_mode == 1)
        emit_whole_pick_globe(lod);
    else
        draw_globe(lod);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();

    GlHopSink sink(view);
    walk_hops(view_hops(view), view.trace_running, sink);
}

GtkWidget *create_globe_area(EarthTexture *texture)
{
    int attributes[] = {GDK_GL_RGBA, GDK_GL_RED_SIZE,     1,          GDK_GL_GREEN_SIZE,
                        1,           GDK_GL_BLUE_SIZE,    1,          GDK_GL_DEPTH_SIZE,
                        1,           GDK_GL_DOUBLEBUFFER, GDK_GL_NONE};
    GtkWidget *globe_area = gtk_gl_area_new(attributes);
    GlobeViewState *view = new GlobeViewState;
    view->area = globe_area;
    view->texture = texture;
    g_object_set_data_full(G_OBJECT(globe_area), GLOBE_VIEW_KEY, view, free_globe_view);
    gtk_widget_set_size_request(globe_area, 450, 450);
    gtk_widget_set_events(globe_area, GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                                          GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                          GDK_POINTER_MOTION_HINT_MASK);
    connect_view_keys(view);
    connect_hover_tooltips(view);
    g_signal_connect(globe_area, "expose_event", G_CALLBACK(globe_expose), view);
    g_signal_connect(globe_area, "button_press_event", G_CALLBACK(globe_button_press), view);
    g_signal_connect(globe_area, "button_release_event", G_CALLBACK(globe_button_release), view);
    g_signal_connect(globe_area, "motion_notify_event", G_CALLBACK(globe_motion), view);
    g_signal_connect(globe_area, "size_allocate", G_CALLBACK(globe_size_allocate), view);
    g_signal_connect(globe_area, "realize", G_CALLBACK(globe_realize), view);
    return globe_area;
}

GlobeViewState *globe_view_of(GtkWidget *area)
{
    if (area == nullptr)
        return nullptr;
    return static_cast<GlobeViewState *>(g_object_get_data(G_OBJECT(area), GLOBE_VIEW_KEY));
}

void globe_realize(GtkWidget *widget, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (gtk_gl_area_begingl(GTK_GL_AREA(widget))) {
        if (view.marker_quadric == nullptr)
            view.marker_quadric = gluNewQuadric();
        if (view.outline_quadric == nullptr) {
            view.outline_quadric = gluNewQuadric();
            gluQuadricDrawStyle(view.outline_quadric, GLU_LINE);
        }
        glEnable(GL_NORMALIZE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        check_gl_error("enabling normals, depth test and lighting");

        apply_view_zoom(view);
        gluLookAt(0.0, 0.0, CAMERA_DISTANCE, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        // The camera matrix stays below; apply_view_rotation works above it.
        glPushMatrix();
        check_gl_error("setting up the projection and the camera");

        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glLightfv(GL_LIGHT0, GL_POSITION, LIGHT0_POSITION);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT0_DIFFUSE);
        glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0.1f);
        glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.05f);
        glLightfv(GL_LIGHT1, GL_POSITION, LIGHT1_POSITION);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, LIGHT1_DIFFUSE);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        check_gl_error("setting up the lights");

        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        check_gl_error("setting up blending and culling");

        upload_earth_texture(view.texture);
        check_gl_error("uploading the earth texture");
        for (bool &built : view.globe_list_built)
            built = false;
        gtk_gl_area_endgl(GTK_GL_AREA(widget));
    }
    gtk_gl_area_swapbuffers(GTK_GL_AREA(widget));
}

void globe_size_allocate(GtkWidget *widget, GtkAllocation *, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (!GTK_WIDGET_REALIZED(widget)) {
        gtk_widget_queue_resize(widget);
        return;
    }
    if (!gtk_gl_area_begingl(GTK_GL_AREA(widget)))
        return;
    int width = widget->allocation.width, height = widget->allocation.height;
    int side = width < height ? width : height;
    glViewport((width - side) / 2, (height - side) / 2, side, side);
    glGetIntegerv(GL_VIEWPORT, view.globe_viewport);
    check_gl_error("setting the viewport");
    gtk_gl_area_endgl(GTK_GL_AREA(widget));
    gtk_gl_area_swapbuffers(GTK_GL_AREA(widget));
}

gint globe_expose(GtkWidget *widget, GdkEventExpose *, gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (begin_gl(widget)) {
        if (view.trackball.rotation_changed)
            apply_view_rotation(view);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glCallList(SCENE_LIST);
        gtk_gl_area_endgl(GTK_GL_AREA(widget));
    }
    if (widget != nullptr && GTK_WIDGET_REALIZED(widget))
        gtk_gl_area_swapbuffers(GTK_GL_AREA(widget));
    return TRUE;
}

void record_scene(GlobeViewState &view)
{
    if (!begin_gl(view.area))
        return;
    prepare_globe_list(view);
    glNewList(SCENE_LIST, GL_COMPILE);
    emit_scene_contents(view);
    glEndList();
    check_gl_error("recording the scene");
    gtk_gl_area_endgl(GTK_GL_AREA(view.area));
}

void coarsen_for_drag(GlobeViewState &view)
{
    if (view.rest_timer != 0)
        g_source_remove(view.rest_timer);
    view.rest_timer = g_timeout_add(DRAG_REST_MS, refine_after_drag, &view);
    if (drawn_lod(view) > DRAG_LOD) {
        view.lod_limit = DRAG_LOD;
        view.drag_coarse = true;
        record_scene(view);
    }
}

void refine_drag(GlobeViewState &view)
{
    if (view.rest_timer != 0) {
        g_source_remove(view.rest_timer);
        view.rest_timer = 0;
    }
    if (!view.drag_coarse)
        return;
    view.drag_coarse = false;
    view.lod_limit = MAX_GLOBE_LOD;
    redraw_scene(view);
}

void redraw_first_frame(GlobeViewState &view)
{
    if (get_globe_lod() > FIRST_FRAME_LOD) {
        view.lod_limit = FIRST_FRAME_LOD;
        if (view.refine_idle == 0)
            view.refine_idle = g_idle_add(refine_globe, &view);
    }
    redraw_scene(view);
}

const HostRecord *view_hops(const GlobeViewState &view)
{
    static const HostList no_hops = {};
    return view.hops ? view.hops : no_hops;
}

void redraw_scene(GlobeViewState &view, const HostRecord *hops, int running)
{
    view.hops = hops;
    view.trace_running = running;
    redraw_scene(view);
}

void redraw_scene(GlobeViewState &view)
{
    record_scene(view);
    if (view.pick_mode == 0)
        globe_expose(view.area, nullptr, &view);
    if (view.redrawn)
        view.redrawn();
}
