// The globe view's OpenGL layer: what the scene, the view control and the
// arcs share, and the hooks the tests and the benchmark measure through.
// Every function here expects the globe area's context to be current unless
// it says it brackets its own OpenGL calls; each is given the view it works
// on (globe_view.h).
#pragma once

#include <GL/gl.h>

// The scene's display list: the globe, then the hop walk's markers and arcs.
constexpr GLuint SCENE_LIST = 1;
// The compiled globe of level lod is list GLOBE_LIST_BASE + lod.
constexpr GLuint GLOBE_LIST_BASE = 2;

#include <gtk/gtk.h>

#include "globe/globe_view.h"
#include "model/host_list.h"

// The globe's name while picking: its hit is told apart from the arcs' (which
// carry the name -1 like everything unnamed), so that its depth can hide the
// markers behind it.
constexpr GLuint GLOBE_PICK_NAME = (GLuint)-2;
void set_pick_mode(GlobeViewState &view, int flag);

// Makes the area's context current; false (and nothing current) before the
// area is realized or when the context cannot be used.
bool begin_gl(GtkWidget *widget);

// Off: every redraw and pick re-emits the globe mesh in immediate mode. On
// (the default): the globe of each level is compiled once into its own list
// and called. The picture and the pick answers are the same either way.
void set_globe_caching(GlobeViewState &view, bool on);

// With caching on, compiles the globe of the current level into its list
// unless it is there already; must run outside any glNewList and in
// GL_RENDER mode.
void prepare_globe_list(GlobeViewState &view);

// Emits the globe of a level vertex by vertex (no glBegin may be open).
void draw_globe(int lod);
void draw_hop_marker(const GlobeViewState &view, int name, float latitude, float longitude,
                     int level, int selected, int source);

// The recording half of redraw_scene: brackets its own OpenGL calls and
// records SCENE_LIST; does not display it.
void record_scene(GlobeViewState &view);

// The arcs (arcs_gl.cpp).
void draw_hop_arc(float latitude1, float longitude1, float latitude2, float longitude2);
void draw_arc_tube(float start_degrees, float sweep_degrees);
void draw_torus_section(float tube_radius, float ring_radius, int sides, int segments,
                        GLenum primitive, float sweep_degrees, float start_radians);

// View control (view_control.cpp).
void apply_view_rotation(GlobeViewState &view);
// Multiplies the camera's perspective at the zoom's field of view onto the
// current matrix (view_keys_gl.cpp).
void apply_camera_perspective(const GlobeViewState &view);
// Makes the projection the camera's perspective alone (view_keys_gl.cpp).
void apply_view_zoom(const GlobeViewState &view);
// HostList index of the marker under window pixel (x, y), or -1. Brackets
// its own OpenGL calls.
int pick_hop(GlobeViewState &view, int x, int y);
// The selection pass of pick_hop: fills buffer with the hit records under
// pixel (x, y) and returns glRenderMode's count (negative on overflow, 0
// without a context).
// Room for every hit record a scene can give, so that a route piled up in
// one place cannot overflow it (100 words overflow from 13 hops in one
// place seen from above, and the click on them then picks nothing): one
// record of 4 words per name change, that is per marker (at most two per
// hop), plus the globe's, with room to spare: the pass draws no arcs.
constexpr int SELECT_BUFFER_SIZE = 4 * (3 * HOST_LIST_SIZE + 1);
int pick_hit_records(GlobeViewState &view, int x, int y, GLuint buffer[SELECT_BUFFER_SIZE]);
// The drag step after the pointer was read: turns the globe to (x, y) and
// repaints, the globe drawn coarsely (coarsen_for_drag); does nothing when
// the pointer has not moved.
void drag_to(GlobeViewState &view, int x, int y);
// While the globe is dragged it is drawn at level 5 at most, which keeps
// the steps quick at fine levels: the first step records the scene so, and
// each step puts off the fine drawing until the pointer has rested a while
// (refine_drag).
void coarsen_for_drag(GlobeViewState &view);
// The globe at its own level again after a coarse drag (redrawn); nothing
// when it is not coarse.
void refine_drag(GlobeViewState &view);

// The scene's contents: the globe with its material and texture switching,
// then the hop walk. Recorded into SCENE_LIST, or emitted straight while
// picking (replaying a display list in GL_SELECT crashes Mesa 22.3).
void emit_scene_contents(GlobeViewState &view);
