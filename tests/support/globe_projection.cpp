#include "support/globe_projection.h"

#include <cmath>

#include "globe/camera.h"
#include "globe/mesh.h"

// One marker diameter per level, as the scene stacks them.
constexpr double MARKER_STEP = 0.06;

ViewPoint project_globe_point(double x, double y, double z)
{
    double focal = 1.0 / tan(START_FIELD_OF_VIEW / 2.0 * M_PI / 180.0);
    double depth = CAMERA_DISTANCE - z;
    return {focal * x / depth, focal * y / depth};
}

ViewPoint project_hop_position(double latitude, double longitude, int level)
{
    GeoVector v = geo_to_xyz(latitude, longitude);
    double r = 1.0 + MARKER_STEP * level;
    return project_globe_point(r * v.x, r * v.y, r * v.z);
}
