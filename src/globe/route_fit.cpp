#include "globe/route_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "globe/camera.h"
#include "globe/hop_walk.h"
#include "globe/mesh.h"
#include "globe/trackball.h"
#include "globe/view_keys.h"
#include "locate/resolver.h"

namespace {

GeoVector normalised(GeoVector v)
{
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length < 1e-12)
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

double dot(const GeoVector &a, const GeoVector &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The centre of the smallest cap holding every point: the direction of the
// centre of their smallest enclosing ball, approached by stepping towards
// the farthest point by ever smaller steps (Badoiu and Clarkson). Starts
// from the points' mean, or from the first point when they cancel out.
GeoVector cap_centre(const std::vector<GeoVector> &points)
{
    GeoVector centre = {0, 0, 0};
    for (const GeoVector &p : points) {
        centre.x += p.x / points.size();
        centre.y += p.y / points.size();
        centre.z += p.z / points.size();
    }
    if (std::sqrt(dot(centre, centre)) < 1e-9)
        centre = points[0];
    constexpr int STEPS = 2000;
    for (int step = 1; step <= STEPS; step++) {
        const GeoVector *farthest = &points[0];
        double far_distance = -1;
        for (const GeoVector &p : points) {
            double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
            double distance = dx * dx + dy * dy + dz * dz;
            if (distance > far_distance) {
                far_distance = distance;
                farthest = &p;
            }
        }
        double share = 1.0 / (step + 1);
        centre.x += (farthest->x - centre.x) * share;
        centre.y += (farthest->y - centre.y) * share;
        centre.z += (farthest->z - centre.z) * share;
    }
    GeoVector direction = normalised(centre);
    if (dot(direction, direction) == 0)
        direction = points[0];
    return direction;
}

// Tangent of half the field of view at a zoom (as view_field_of_view
// makes it).
double half_view_tangent(double zoom)
{
    return std::tan(START_FIELD_OF_VIEW / 2.0 * M_PI / 180.0) / zoom;
}

// Half the angle a sphere of radius r whose centre lies depth away seen
// from the camera, as a tangent: how far its edge reaches past its centre.
double edge_tangent(double r, double depth)
{
    return r / std::sqrt(std::max(depth * depth - r * r, 1e-9));
}

// The markers the hop walk draws, by place and level.
class MarkerPlaces : public HopWalkSink {
public:
    struct Marker {
        GeoVector centre;    // in globe space
        GeoVector direction; // of its place, unit length
    };
    void marker(int, float latitude, float longitude, int level, int, int) override
    {
        GeoVector d = geo_to_xyz(latitude, longitude);
        double r = 1.0 + MARKER_STEP * level;
        markers.push_back({{d.x * r, d.y * r, d.z * r}, d});
    }
    void arc(float, float, float, float) override {}
    std::vector<Marker> markers;
};

} // namespace

void project_oriented(const Quaternion &orientation, double zoom, double x, double y, double z,
                      double *ndc_x, double *ndc_y, bool *front)
{
    float m[16];
    quat_to_matrix(orientation, m);
    // The matrix as glMultMatrixf reads it, column after column.
    double vx = m[0] * x + m[4] * y + m[8] * z;
    double vy = m[1] * x + m[5] * y + m[9] * z;
    double vz = m[2] * x + m[6] * y + m[10] * z;
    double depth = CAMERA_DISTANCE - vz;
    double tangent = half_view_tangent(zoom);
    *ndc_x = vx / depth / tangent;
    *ndc_y = vy / depth / tangent;
    // The rim the camera sees lies where the sight line touches the sphere.
    *front = vz > 1.0 / CAMERA_DISTANCE;
}

void project_in_view(double latitude, double longitude, double zoom, double x, double y, double z,
                     double *ndc_x, double *ndc_y, bool *front)
{
    project_oriented(orientation_facing(latitude, longitude), zoom, x, y, z, ndc_x, ndc_y, front);
}

RouteView fit_route(const HostRecord *records, int trace_running)
{
    RouteView view = {false, 0, 0, 1.0};
    MarkerPlaces places;
    walk_hops(records, trace_running, places);
    if (places.markers.empty())
        return view; // the walk draws nothing before a hop with a place
    std::vector<GeoVector> directions;
    for (const MarkerPlaces::Marker &m : places.markers)
        directions.push_back(m.direction);
    GeoVector centre = cap_centre(directions);
    view.placed = true;
    view.latitude = vector_latitude(centre.x, centre.y, centre.z);
    view.longitude = vector_longitude(centre.x, centre.y, centre.z);
    if (view.longitude == POLE_LONGITUDE)
        view.longitude = 0;

    // The farthest reach of a marker's edge from the centre at the start
    // size, in units of the half view; the zoom scales every reach alike.
    Quaternion facing = orientation_facing(view.latitude, view.longitude);
    float m[16];
    quat_to_matrix(facing, m);
    double widest = 0;
    double tangent = half_view_tangent(1.0);
    for (const MarkerPlaces::Marker &marker : places.markers) {
        const GeoVector &p = marker.centre;
        double nx, ny;
        bool front;
        project_oriented(facing, 1.0, p.x, p.y, p.z, &nx, &ny, &front);
        double vz = m[2] * p.x + m[6] * p.y + m[10] * p.z;
        double edge = edge_tangent(SELECTION_RING_RADIUS, CAMERA_DISTANCE - vz) / tangent;
        widest = std::max({widest, std::fabs(nx) + edge, std::fabs(ny) + edge});
    }
    double zoom = widest > 0 ? ROUTE_FIT_SHARE / widest : ZOOM_LIMIT;
    view.zoom = std::clamp(zoom, 1.0 / ZOOM_LIMIT, ZOOM_LIMIT);
    return view;
}

bool route_in_sight(const HostRecord *records, const Quaternion &orientation, double zoom)
{
    for (int i = 0; i < HOST_LIST_SIZE && records[i].valid == 1; i++) {
        if (records[i].info_source == SOURCE_NONE)
            continue;
        GeoVector p = geo_to_xyz(records[i].latitude, records[i].longitude);
        double x, y;
        bool front;
        project_oriented(orientation, zoom, p.x, p.y, p.z, &x, &y, &front);
        if (front && std::fabs(x) <= 1.0 && std::fabs(y) <= 1.0)
            return true;
    }
    return false;
}
