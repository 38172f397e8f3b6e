#include "globe/arcs.h"

#include <cmath>

#include "locate/geo_math.h"

namespace {

// The arcs turn in single precision: the program's factors as floats.
constexpr float DEG_TO_RAD = (float)DEGREE_TO_RADIAN;
constexpr float RAD_TO_DEG = (float)RADIAN_TO_DEGREE;
constexpr float TWO_PI = 6.28318530717958647692f;

float clamp_unit(double value)
{
    return (float)(value > 1.0 ? 1.0 : value < -1.0 ? -1.0 : value);
}

// The matrix glRotatef(angle, axis) multiplies onto the stack, applied to p.
void rotate(float angle_degrees, const float axis[3], double p[3])
{
    double a = angle_degrees * M_PI / 180.0;
    double length = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0))
        return;
    double u[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    double c = cos(a), s = sin(a);
    double dot = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
    double cross[3] = {u[1] * p[2] - u[2] * p[1], u[2] * p[0] - u[0] * p[2],
                       u[0] * p[1] - u[1] * p[0]};
    for (int k = 0; k < 3; k++)
        p[k] = p[k] * c + cross[k] * s + u[k] * dot * (1.0 - c);
}

} // namespace

int arc_segment_count(float sweep_degrees)
{
    return (int)sweep_degrees / 6 + 2;
}

bool lies_east(float lon1, float lon2)
{
    if (lon1 > 0.0f)
        return lon2 > lon1 || lon2 < lon1 - 180.0f;
    return lon1 < lon2 && lon2 < lon1 + 180.0f;
}

ArcPlan plan_hop_arc(float lat1, float lon1, float lat2, float lon2)
{
    GeoVector p1 = geo_to_xyz(lat1, lon1), p2 = geo_to_xyz(lat2, lon2);
    double central = acos(clamp_unit(p1.x * p2.x + p1.y * p2.y + p1.z * p2.z));
    float sigma = (float)central * RAD_TO_DEG;

    // Initial course from north, by the spherical law of cosines. The
    // central angle goes in as acos gave it: taken back from degrees with
    // 0.017453, which is not the inverse of 57.29578, it would be 1.7e-5 too
    // small, and near a pole (where the numerator is a small difference) the
    // tube would end degrees away from hop 2.
    double phi1 = lat1 * (double)DEG_TO_RAD, phi2 = lat2 * (double)DEG_TO_RAD, s = central;
    // The course has no value with hop 1 on the polar axis or the hops
    // opposite (sin s is 5e-5 at 180 degrees with the program's factor);
    // then the tube keeps heading north along hop 1's meridian.
    float course = 0.0f;
    if (fabs(cos(phi1)) > 1e-6 && fabs(sin(s)) > 1e-4) {
        double ratio = (sin(phi2) - sin(phi1) * cos(s)) / (cos(phi1) * sin(s));
        course = (float)acos(clamp_unit(ratio)) * RAD_TO_DEG;
        if (!std::isfinite(course))
            course = 0.0f;
        if (lies_east(lon1, lon2))
            course = -course;
    }

    ArcPlan plan;
    plan.course = course;
    plan.axis[0] = (float)p1.x;
    plan.axis[1] = (float)p1.y;
    plan.axis[2] = (float)p1.z;
    plan.meridian_turn = lon1 + 90.0f;
    plan.start_degrees = lat1 - 180.0f;
    plan.sigma = sigma;
    return plan;
}

GeoVector arc_path_point(const ArcPlan &plan, float fraction)
{
    double theta = plan.start_degrees * M_PI / 180.0 + TWO_PI * fraction * (plan.sigma / 360.0);
    double p[3] = {ARC_RING_RADIUS * cos(theta), -ARC_RING_RADIUS * sin(theta), 0.0};
    const float y_axis[3] = {0.0f, 1.0f, 0.0f};
    // glRotatef(course, axis) then glRotatef(turn, y): the later call acts first.
    rotate(plan.meridian_turn, y_axis, p);
    rotate(plan.course, plan.axis, p);
    return {p[0], p[1], p[2]};
}

GeoPosition arc_midpoint(double lat1, double lon1, double lat2, double lon2)
{
    GeoVector a = geo_to_xyz(lat1, lon1), b = geo_to_xyz(lat2, lon2);
    double m[3] = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0};
    double length = sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // Opposite hops (to within the rounding of the degree factor) leave a
    // sum without direction.
    if (!(length > 1e-4))
        return {lat1, lon1};
    for (double &c : m)
        c /= length;
    double longitude = vector_longitude(m[0], m[1], m[2]);
    if (longitude == POLE_LONGITUDE)
        longitude = lon1;
    return {vector_latitude(m[0], m[1], m[2]), longitude};
}

TorusPatch torus_patch(float r, float R, int sides, int segments, float sweep, float start, int i,
                       int j)
{
    float theta0 = start + TWO_PI * i * (sweep / 360.0f) / segments;
    float theta1 = start + TWO_PI * (i + 1) * (sweep / 360.0f) / segments;
    float phi0 = TWO_PI * j / sides;
    float phi1 = TWO_PI * (j + 1) / sides;
    const float order[4][2] = {{theta0, phi1}, {theta1, phi1}, {theta1, phi0}, {theta0, phi0}};
    TorusPatch patch;
    for (int k = 0; k < 4; k++) {
        float theta = order[k][0], phi = order[k][1];
        float ring = R + r * cosf(phi);
        patch.vertex[k][0] = ring * cosf(theta);
        patch.vertex[k][1] = -ring * sinf(theta);
        patch.vertex[k][2] = r * sinf(phi);
        patch.normal[k][0] = cosf(phi) * cosf(theta);
        patch.normal[k][1] = -cosf(phi) * sinf(theta);
        patch.normal[k][2] = sinf(phi);
    }
    return patch;
}
