// Arcs between hops: the great-circle tube's placement and its vertices.
// Window-free; the GL layer issues the two glRotatef calls and the quads.
#pragma once

#include "globe/mesh.h"

constexpr float ARC_TUBE_RADIUS = 0.015f; // cross-section of the tube
constexpr float ARC_RING_RADIUS = 1.015f; // inner side touches the globe
constexpr int ARC_SIDES = 4;

// Segments along an arc of sweep degrees: truncated degrees / 6 + 2.
int arc_segment_count(float sweep_degrees);

// Whether hop 2 lies east of hop 1 (then the tube turns east of north).
bool lies_east(float longitude1, float longitude2);

// Where the tube of an arc from hop 1 to hop 2 goes: rotate by course
// degrees about axis (hop 1's unit vector), after turning the ring by
// meridian_turn degrees about +y, and sweep sigma degrees from
// start_degrees. Every field is finite for any finite input: a course
// without value (hop 1 at a pole, the hops exactly opposite) is 0, which
// runs the tube along hop 1's meridian.
struct ArcPlan {
    float course;
    float axis[3];
    float meridian_turn;
    float start_degrees;
    float sigma;
};

ArcPlan plan_hop_arc(float latitude1, float longitude1, float latitude2, float longitude2);

// The tube's centre line at fraction 0..1 of the sweep, in globe space, as
// the GL layer's rotations place it (for checking where an arc ends).
GeoVector arc_path_point(const ArcPlan &plan, float fraction);

// Midpoint of the great-circle arc between two positions; hop 1's position
// when they are opposite (the halved sum of their vectors has no direction).
GeoPosition arc_midpoint(double latitude1, double longitude1, double latitude2, double longitude2);

// One patch of a torus section: vertices and normals in the emission order
// (theta0, phi1), (theta1, phi1), (theta1, phi0), (theta0, phi0), which is
// counter-clockwise seen from outside the tube.
struct TorusPatch {
    float normal[4][3];
    float vertex[4][3];
};

// Patch (i, j): segment i of segments along sweep_degrees from
// start_radians, side j of sides around the tube.
TorusPatch torus_patch(float tube_radius, float ring_radius, int sides, int segments,
                       float sweep_degrees, float start_radians, int i, int j);
