#include "globe/mesh.h"

#include <algorithm>
#include <cmath>

#include "locate/geo_math.h"

namespace {

int globe_lod = DEFAULT_GLOBE_LOD;

// clang-format off
#define N_POLE {0.0f, 1.0f, 0.0f}
#define S_POLE {0.0f, -1.0f, 0.0f}
#define U0 {0.0f, 0.5f, 0.866025f}
#define U72 {0.823639f, 0.5f, 0.267617f}
#define U144 {0.509037f, 0.5f, -0.700629f}
#define UM144 {-0.509037f, 0.5f, -0.700629f}
#define UM72 {-0.823639f, 0.5f, 0.267617f}
#define L36 {0.509037f, -0.5f, 0.700629f}
#define L108 {0.823639f, -0.5f, -0.267617f}
#define L180 {0.0f, -0.5f, -0.866025f}
#define LM108 {-0.823639f, -0.5f, -0.267617f}
#define LM36 {-0.509037f, -0.5f, 0.700629f}
// clang-format on

} // namespace

const float GLOBE_FACES[GLOBE_FACE_COUNT][3][3] = {
    {UM144, N_POLE, U144}, {UM72, N_POLE, UM144}, {U0, N_POLE, UM72},    {U72, N_POLE, U0},
    {U144, N_POLE, U72},   {UM144, L180, LM108},  {LM108, UM72, UM144},  {UM72, LM108, LM36},
    {LM36, U0, UM72},      {U0, LM36, L36},       {L36, U72, U0},        {U72, L36, L108},
    {L108, U144, U72},     {U144, L108, L180},    {L180, UM144, U144},   {L36, S_POLE, L108},
    {LM36, S_POLE, L36},   {LM108, S_POLE, LM36}, {L180, S_POLE, LM108}, {L108, S_POLE, L180},
};

GeoVector geo_to_xyz(double latitude, double longitude)
{
    double phi = latitude * DEGREE_TO_RADIAN, lambda = longitude * DEGREE_TO_RADIAN;
    return {cos(phi) * sin(lambda), sin(phi), cos(phi) * cos(lambda)};
}

double vector_latitude(double, double y, double)
{
    // Clamped: a unit vector rounded a hair past the pole must not give NaN.
    double s2 = 1.0 - y * y;
    return atan2(y, sqrt(s2 > 0.0 ? s2 : 0.0)) * RADIAN_TO_DEGREE;
}

double vector_longitude(double x, double y, double z)
{
    if (y >= 1.0 || y <= -1.0)
        return POLE_LONGITUDE;
    double s = sqrt(1.0 - y * y);
    return atan2(x / s, z / s) * RADIAN_TO_DEGREE;
}

void set_globe_lod(int lod)
{
    globe_lod = lod < 0 ? 0 : lod > MAX_GLOBE_LOD ? MAX_GLOBE_LOD : lod;
}

int get_globe_lod()
{
    return globe_lod;
}

long globe_triangle_count(int lod)
{
    return 20L << (2 * lod);
}

GlobeVertex globe_vertex(float x, float y, float z, double &carried)
{
    GlobeVertex out;
    float length2 = x * x + y * y + z * z;
    if (length2 != 0.0f) {
        float scale = 1.0f / sqrtf(length2);
        x *= scale;
        y *= scale;
        z *= scale;
    }
    out.v[0] = x;
    out.v[1] = y;
    out.v[2] = z;

    double longitude = vector_longitude(x, y, z);
    double latitude = vector_latitude(x, y, z);
    if (longitude == POLE_LONGITUDE) {
        // The pole sits midway between its face's two ring vertices, 72
        // degrees apart; the first of them was the strip's first vertex.
        longitude = latitude > 0 ? carried - 36.0 : carried + 36.0;
    } else if (carried != NO_PREVIOUS_LONGITUDE) {
        double d = longitude - carried;
        if (d > 100.0)
            longitude -= 360.0;
        else if (d < -100.0)
            longitude += 360.0;
    }
    carried = longitude;
    out.s = (float)(longitude / 360.0 + 0.5);
    out.t = (float)(latitude / 180.0 + 0.5);
    return out;
}

std::vector<GlobeChunk> globe_chunks(int lod)
{
    if (lod < 0)
        lod = 0;
    if (lod > MAX_GLOBE_LOD)
        lod = MAX_GLOBE_LOD;
    int n = 1 << lod;
    std::vector<GlobeChunk> chunks;
    GlobeRow row;
    for (int face = 0; face < GLOBE_FACE_COUNT; face++)
        for (int r = 0; r < n; r++) {
            generate_globe_row(n, face, r, row);
            int triangles = (int)row.vertices.size() - 2;
            for (int t = 0; t < triangles; t += GLOBE_CHUNK_TRIANGLES) {
                int count = std::min(GLOBE_CHUNK_TRIANGLES, triangles - t) + 2;
                GlobeChunk chunk;
                double centre[3] = {0, 0, 0};
                for (int k = t; k < t + count; k++)
                    for (int c = 0; c < 3; c++)
                        centre[c] += row.vertices[k].v[c] / count;
                double radius = 0;
                for (int k = t; k < t + count; k++) {
                    const float *v = row.vertices[k].v;
                    double d = sqrt((v[0] - centre[0]) * (v[0] - centre[0]) +
                                    (v[1] - centre[1]) * (v[1] - centre[1]) +
                                    (v[2] - centre[2]) * (v[2] - centre[2]));
                    radius = std::max(radius, d);
                }
                for (int c = 0; c < 3; c++)
                    chunk.centre[c] = (float)centre[c];
                // Slack for the float rounding of centre and vertices.
                chunk.radius = (float)(radius * 1.001 + 1e-5);
                chunk.face = (short)face;
                chunk.row = (short)r;
                chunk.first = (short)t;
                chunk.count = (short)count;
                chunks.push_back(chunk);
            }
        }
    return chunks;
}

bool sphere_may_be_visible(const double m[16], const float centre[3], float radius)
{
    // Clip-volume planes from the rows of the matrix: w +- x, w +- y, w +- z.
    double row[4][4];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            row[r][c] = m[c * 4 + r];
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            double plane[4];
            for (int c = 0; c < 4; c++)
                plane[c] = row[3][c] + sign * row[axis][c];
            double length = sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            double distance =
                plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
            if (distance < -radius * length * 1.0001 - 1e-9)
                return false;
        }
    return true;
}

SphereMesh sphere_mesh(float radius, int slices, int stacks)
{
    const double pi = 3.14159265358979323846;
    // Around the axis (slice i) and down from +z (stack j), as the quadric
    // computes them: a ring's last vertex is its first.
    std::vector<float> around_sin(slices + 1), around_cos(slices + 1);
    for (int i = 0; i < slices; i++) {
        float angle = (float)(2 * pi * i / slices);
        around_sin[i] = sinf(angle);
        around_cos[i] = cosf(angle);
    }
    around_sin[slices] = around_sin[0];
    around_cos[slices] = around_cos[0];
    std::vector<float> ring(stacks + 1), height(stacks + 1);
    for (int j = 0; j <= stacks; j++) {
        float angle = (float)(pi * j / stacks);
        ring[j] = radius * sinf(angle);
        height[j] = radius * cosf(angle);
    }
    ring[0] = ring[stacks] = 0;

    SphereMesh mesh;
    auto vertex = [&](float x, float y, float z) { mesh.xyz.insert(mesh.xyz.end(), {x, y, z}); };
    auto on_ring = [&](int j, int i) {
        vertex(ring[j] * around_sin[i], ring[j] * around_cos[i], height[j]);
    };
    auto piece = [&](bool fan, int first) {
        mesh.pieces.push_back({fan, first, (int)mesh.xyz.size() / 3 - first});
    };
    int first = 0;
    vertex(0, 0, radius);
    for (int i = slices; i >= 0; i--)
        on_ring(1, i);
    piece(true, first);
    first = (int)mesh.xyz.size() / 3;
    vertex(0, 0, -radius);
    for (int i = 0; i <= slices; i++)
        on_ring(stacks - 1, i);
    piece(true, first);
    for (int j = 1; j < stacks - 1; j++) {
        first = (int)mesh.xyz.size() / 3;
        for (int i = 0; i <= slices; i++) {
            on_ring(j + 1, i);
            on_ring(j, i);
        }
        piece(false, first);
    }
    return mesh;
}
