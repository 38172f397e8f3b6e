// The scene's one redraw, made by the window code whenever the hops or the
// selection change.
#pragma once

struct GlobeViewState;
struct HostRecord;

// Records the globe, the markers and the arcs of hops (HOST_LIST_SIZE
// records whose owner keeps them while the view shows them; null for none)
// into the view's scene list and shows it. running: the hops' trace still
// runs.
void redraw_scene(GlobeViewState &view, const HostRecord *hops, int running);

// The same with the hops the view was handed last.
void redraw_scene(GlobeViewState &view);

// The first redraw of the run. A fine globe takes long to build and to draw
// (level 8 has 1.3 M triangles): the first frame shows it at level 5 at
// most, which looks the same at the area's size, and an idle routine then
// builds the level asked for and redraws. Until it has run every redraw and
// pick uses the coarser globe.
void redraw_first_frame(GlobeViewState &view);
