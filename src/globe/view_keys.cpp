#include "globe/view_keys.h"

#include <algorithm>
#include <cmath>

namespace {

double log_limit()
{
    return std::log(ZOOM_LIMIT);
}

void turn_about(Quaternion &q, float x, float y, float z, float degrees)
{
    const float axis[3] = {x, y, z};
    quat_compose(quat_from_axis(axis, degrees * (float)(M_PI / 180.0)), q);
}

} // namespace

void zoom_reset(ViewZoom &zoom)
{
    zoom.steps = 0.0;
}

void zoom_by(ViewZoom &zoom, int steps)
{
    const double most = 2.5 * log_limit();
    zoom.steps += steps * std::log(ZOOM_STEP);
    if (zoom.steps > most)
        zoom.steps = most;
    if (zoom.steps < -most)
        zoom.steps = -most;
}

double view_zoom(const ViewZoom &zoom)
{
    return std::exp(log_limit() * std::tanh(zoom.steps / log_limit()));
}

void zoom_to(ViewZoom &zoom, double size)
{
    const double most = 2.5 * log_limit();
    double share = std::log(size) / log_limit(); // tanh of the steps
    if (!(share > -1.0))
        zoom.steps = -most;
    else if (!(share < 1.0))
        zoom.steps = most;
    else
        zoom.steps = std::clamp(log_limit() * std::atanh(share), -most, most);
}

double view_field_of_view(const ViewZoom &zoom)
{
    if (zoom.steps == 0.0)
        return START_FIELD_OF_VIEW;
    double half = START_FIELD_OF_VIEW / 2.0 * M_PI / 180.0;
    return 2.0 * std::atan(std::tan(half) / view_zoom(zoom)) * 180.0 / M_PI;
}

// A drag from the centre to the right turns about the view's -y axis, one
// upwards about its +x axis.
void turn_view(Trackball &trackball, float right_degrees, float up_degrees)
{
    if (right_degrees != 0.0f)
        turn_about(trackball.orientation, 0.0f, -1.0f, 0.0f, right_degrees);
    if (up_degrees != 0.0f)
        turn_about(trackball.orientation, 1.0f, 0.0f, 0.0f, up_degrees);
    trackball.rotation_changed = 1;
}

Quaternion orientation_facing(double latitude, double longitude)
{
    // From the start view, where latitude 0, longitude 0 faces the viewer:
    // turn the longitude to the centre, then the latitude.
    Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    turn_about(q, 0.0f, -1.0f, 0.0f, (float)-longitude);
    turn_about(q, 1.0f, 0.0f, 0.0f, (float)-latitude);
    quat_normalize(q);
    return q;
}

void view_home(Trackball &trackball, ViewZoom &zoom)
{
    trackball_reset(trackball);
    zoom_reset(zoom);
}
