// The scene's one redraw, made by the window code whenever the hops or the
// selection change.
#pragma once

// Records the globe, the markers and the arcs into the scene list and shows
// it.
void redraw_scene();

// Called after every redraw of the scene when set: a test counts the
// redraws with it.
extern void (*scene_redrawn)();
