#include "globe/trackball.h"

#include <cmath>

static int compose_count = 0;

void trackball_reset(Trackball &trackball)
{
    trackball.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    trackball.rotation_changed = 1;
}

float sheet_depth(float r, float x, float y)
{
    float d = sqrtf(x * x + y * y);
    if (d < r * 0.7071067811865476f)
        return sqrtf(r * r - d * d);
    float t = r / 1.4142135623730951f;
    return t * t / d;
}

Quaternion quat_from_axis(const float axis[3], float angle)
{
    float length = sqrtf(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float s = sinf(angle / 2.0f) / length;
    return {axis[0] * s, axis[1] * s, axis[2] * s, cosf(angle / 2.0f)};
}

Quaternion trackball_spin(float p1x, float p1y, float p2x, float p2y)
{
    if (p1x == p2x && p1y == p2y)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float p1[3] = {p1x, p1y, sheet_depth(TRACKBALL_RADIUS, p1x, p1y)};
    float p2[3] = {p2x, p2y, sheet_depth(TRACKBALL_RADIUS, p2x, p2y)};
    float axis[3] = {p2[1] * p1[2] - p2[2] * p1[1], p2[2] * p1[0] - p2[0] * p1[2],
                     p2[0] * p1[1] - p2[1] * p1[0]};
    float dx = p1[0] - p2[0], dy = p1[1] - p2[1], dz = p1[2] - p2[2];
    float t = sqrtf(dx * dx + dy * dy + dz * dz) / (2.0f * TRACKBALL_RADIUS);
    if (t > 1.0f)
        t = 1.0f;
    if (t < -1.0f)
        t = -1.0f;
    return quat_from_axis(axis, 2.0f * asinf(t));
}

void quat_normalize(Quaternion &q)
{
    float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f))
        return;
    q.x /= length;
    q.y /= length;
    q.z /= length;
    q.w /= length;
}

void quat_compose(const Quaternion &q1, Quaternion &current)
{
    const Quaternion q2 = current;
    Quaternion out;
    // xyz = q1.xyz q2.w + q2.xyz q1.w + q2.xyz x q1.xyz
    out.x = q1.x * q2.w + q2.x * q1.w + (q2.y * q1.z - q2.z * q1.y);
    out.y = q1.y * q2.w + q2.y * q1.w + (q2.z * q1.x - q2.x * q1.z);
    out.z = q1.z * q2.w + q2.z * q1.w + (q2.x * q1.y - q2.y * q1.x);
    out.w = q1.w * q2.w - (q1.x * q2.x + q1.y * q2.y + q1.z * q2.z);
    if (++compose_count > RENORMALIZE_COUNT) {
        compose_count = 0;
        quat_normalize(out);
    }
    current = out;
}

void quat_to_matrix(const Quaternion &q, float m[16])
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (z * x + y * w);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y + z * w);
    m[5] = 1.0f - 2.0f * (z * z + x * x);
    m[6] = 2.0f * (y * z - x * w);
    m[7] = 0.0f;
    m[8] = 2.0f * (z * x - y * w);
    m[9] = 2.0f * (y * z + x * w);
    m[10] = 1.0f - 2.0f * (y * y + x * x);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

float normalised_x(int px, int width)
{
    if (width <= 0)
        return 0.0f;
    return (float)(2 * px - width) / (float)width;
}

float normalised_y(int py, int height)
{
    if (height <= 0)
        return 0.0f;
    return (float)(height - 2 * py) / (float)height;
}

bool trackball_drag_to(Trackball &trackball, int x, int y, int width, int height)
{
    if (x == trackball.last_x && y == trackball.last_y)
        return false;
    Quaternion spin = trackball_spin(normalised_x(trackball.last_x, width),
                                     normalised_y(trackball.last_y, height), normalised_x(x, width),
                                     normalised_y(y, height));
    quat_compose(spin, trackball.orientation);
    trackball.last_x = x;
    trackball.last_y = y;
    trackball.rotation_changed = 1;
    return true;
}
