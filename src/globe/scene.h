// The scene's one redraw, called whenever the hops or the selection change.
#pragma once

// Records the globe, the markers and the arcs into the scene list and shows
// it. Defined by the toolkit layer.
void redraw_scene();
