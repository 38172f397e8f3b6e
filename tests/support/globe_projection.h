// Where the camera of the globe view (globe/camera.h) shows a point, worked
// out without OpenGL: the tests' one projection, for looking at pixels.
#pragma once

// Normalised device coordinates: -1..1 across the square viewport, y up.
struct ViewPoint {
    double x, y;
};

// A point of globe space with the globe unturned, at the start size.
ViewPoint project_globe_point(double x, double y, double z);

// A hop's marker at level (0 on the surface, each level one marker diameter
// higher) at latitude, longitude, placed as the scene places it.
ViewPoint project_hop_position(double latitude, double longitude, int level = 0);
