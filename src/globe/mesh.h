// The geodesic globe: geographic convention, vertex rules and strip order.
// Window-free; the GL layer only hands the generated vertices to OpenGL.
#pragma once

#include <vector>

// Space convention of the whole globe view: unit sphere, +y the north pole,
// +z latitude 0 / longitude 0 (towards the viewer before any rotation), +x
// latitude 0 / longitude 90 east. Degrees, north and east positive.
struct GeoVector {
    double x, y, z;
};

struct GeoPosition {
    double latitude, longitude;
};

// Neither is a real longitude: the first marks a vector on the polar axis,
// the second the carried longitude of a strip before its first vertex.
constexpr double POLE_LONGITUDE = 5000.0;
constexpr double NO_PREVIOUS_LONGITUDE = 4000.0;

constexpr int GLOBE_FACE_COUNT = 20;
constexpr int DEFAULT_GLOBE_LOD = 3;
constexpr int MAX_GLOBE_LOD = 8;

// The base icosahedron (poles and two rings at +-30 degrees), each face as
// (left, apex, right); with this order every triangle of the subdivision is
// counter-clockwise seen from outside.
extern const float GLOBE_FACES[GLOBE_FACE_COUNT][3][3];

// Point on the unit sphere; degrees to radians by DEGREE_TO_RADIAN.
GeoVector geo_to_xyz(double latitude, double longitude);
// Latitude of a unit vector (only y is read), in degrees.
double vector_latitude(double x, double y, double z);
// Longitude of a unit vector in -180..180 degrees, POLE_LONGITUDE on the
// polar axis (|y| >= 1, which also covers rounding slightly past the pole).
double vector_longitude(double x, double y, double z);

// The level of detail used by the next redraw, kept in 0..MAX_GLOBE_LOD:
// out-of-range values are clamped (a shift count of 31 or a negative one
// gives no subdivision at all).
void set_globe_lod(int lod);
int get_globe_lod();

// Triangles of the globe at a level: 20 * 4^lod.
long globe_triangle_count(int lod);

// One emitted vertex: v is both the position and the normal.
struct GlobeVertex {
    float v[3];
    float s, t;
};

// Normalises (x, y, z) and gives it texture coordinates; carried is the
// strip's longitude, read and updated (poles take the carried longitude
// -+36, longitudes continue past +-180 instead of jumping by 360).
GlobeVertex globe_vertex(float x, float y, float z, double &carried);

// A sink that keeps the vertices of the last row generated into it.
struct GlobeRow {
    std::vector<GlobeVertex> vertices;
    void begin_strip() { vertices.clear(); }
    void vertex(const GlobeVertex &v) { vertices.push_back(v); }
    void end_strip() {}
};

// Generates row r (0..n-1, n = 2^lod) of face as one triangle strip of
// 2r + 3 vertices: sink.begin_strip(), sink.vertex(GlobeVertex) per vertex,
// sink.end_strip().
template <class Sink> void generate_globe_row(int n, int face, int r, Sink &sink)
{
    const float *left = GLOBE_FACES[face][0];
    const float *apex = GLOBE_FACES[face][1];
    const float *right = GLOBE_FACES[face][2];
    float t0 = (float)r / n, t1 = (float)(r + 1) / n;
    float l0[3], l1[3], r0[3], r1[3];
    for (int c = 0; c < 3; c++) {
        l0[c] = apex[c] + t0 * (left[c] - apex[c]);
        l1[c] = apex[c] + t1 * (left[c] - apex[c]);
        r0[c] = apex[c] + t0 * (right[c] - apex[c]);
        r1[c] = apex[c] + t1 * (right[c] - apex[c]);
    }
    double carried = NO_PREVIOUS_LONGITUDE;
    sink.begin_strip();
    sink.vertex(globe_vertex(l1[0], l1[1], l1[2], carried));
    sink.vertex(globe_vertex(l0[0], l0[1], l0[2], carried));
    for (int k = 1; k <= r; k++) {
        float far_part = (float)k / (r + 1), near_part = (float)k / r;
        sink.vertex(globe_vertex(l1[0] + far_part * (r1[0] - l1[0]),
                                 l1[1] + far_part * (r1[1] - l1[1]),
                                 l1[2] + far_part * (r1[2] - l1[2]), carried));
        sink.vertex(globe_vertex(l0[0] + near_part * (r0[0] - l0[0]),
                                 l0[1] + near_part * (r0[1] - l0[1]),
                                 l0[2] + near_part * (r0[2] - l0[2]), carried));
    }
    sink.vertex(globe_vertex(r1[0], r1[1], r1[2], carried));
    sink.end_strip();
}

// The whole globe at a level (clamped to 0..MAX_GLOBE_LOD), faces in table
// order, rows from the apex outwards.
template <class Sink> void generate_globe(int lod, Sink &sink)
{
    if (lod < 0)
        lod = 0;
    if (lod > MAX_GLOBE_LOD)
        lod = MAX_GLOBE_LOD;
    int n = 1 << lod;
    for (int face = 0; face < GLOBE_FACE_COUNT; face++)
        for (int r = 0; r < n; r++)
            generate_globe_row(n, face, r, sink);
}

// A piece of one strip for picking: at most GLOBE_CHUNK_TRIANGLES of its
// triangles, vertices first .. first + count - 1 of row `row` of `face`,
// inside the sphere (centre, radius). Pieces start at even vertices, so
// each keeps the winding its triangles have in the whole strip.
constexpr int GLOBE_CHUNK_TRIANGLES = 16;

struct GlobeChunk {
    float centre[3];
    float radius;
    short face, row, first, count;
};

// Every triangle of the globe at a level in exactly one chunk.
std::vector<GlobeChunk> globe_chunks(int lod);

// False only when the sphere lies wholly outside the clip volume of
// `matrix` (projection x model-view, column-major as OpenGL keeps it).
bool sphere_may_be_visible(const double matrix[16], const float centre[3], float radius);

// A marker's sphere about the origin as gluSphere(quadric, radius, slices,
// stacks) draws it filled, with normals and no texture: a triangle fan
// round each pole (+z first, then -z) and a quad strip per stack between
// them, the same vertices in the same order. A selection pass emits it
// from this array, so that it hits exactly what the drawn marker covers.
struct SpherePiece {
    bool fan; // a triangle fan, else a quad strip
    int first, count;
};

struct SphereMesh {
    std::vector<float> xyz; // 3 floats a vertex
    std::vector<SpherePiece> pieces;
};

// slices >= 3 and stacks >= 2.
SphereMesh sphere_mesh(float radius, int slices, int stacks);
