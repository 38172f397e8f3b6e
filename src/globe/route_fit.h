// The view that fits a route: the "f" key turns the globe so that the
// middle of the route faces the user, north up, and zooms so that every
// marker drawn for it is in view. Window-free.
#pragma once

#include "globe/trackball.h"
#include "model/host_list.h"

// The share of the half view that the edge of the marker farthest from the
// centre reaches: the rest is the margin.
constexpr double ROUTE_FIT_SHARE = 0.85;

struct RouteView {
    bool placed;                // false when no hop has a position: nothing to fit
    double latitude, longitude; // the route's middle, to face the user
    double zoom;                // the globe's size relative to the start size
};

// The view for the markers the scene draws for records (walked as the hop
// walk does: from 0 while valid, at most HOST_LIST_SIZE; trace_running as
// the scene has it, which decides whether trailing silent hops are stacked
// yet): the stacks of silent hops over the places and the midpoints of arcs
// included. The middle is the centre of the smallest cap of the globe
// holding every marker's place, so that the markers farthest apart are
// equally far from it; the zoom is the largest that keeps every marker whole,
// with the ring a selected one gets, within ROUTE_FIT_SHARE of the half
// view, within the zoom's bounds (view_keys.h). A route wider than the face
// of the globe turned to the user keeps its outer markers beyond the rim.
RouteView fit_route(const HostRecord *records, int trace_running = 0);

// Where the camera shows a point of globe space (unit sphere) once the globe
// has the orientation and the size zoom: normalised device coordinates,
// -1..1 across the square view, y up; *front is set to whether the point
// lies on the face of the globe turned to the user.
void project_oriented(const Quaternion &orientation, double zoom, double x, double y, double z,
                      double *ndc_x, double *ndc_y, bool *front);
// The same once the globe faces latitude, longitude north up.
void project_in_view(double latitude, double longitude, double zoom, double x, double y, double z,
                     double *ndc_x, double *ndc_y, bool *front);

// Whether the view with orientation and zoom shows a hop of records that
// has a place of its own: on the face turned to the user and inside the
// square view.
bool route_in_sight(const HostRecord *records, const Quaternion &orientation, double zoom);
