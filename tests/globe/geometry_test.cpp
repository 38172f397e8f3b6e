// Window-free geometry of the globe view: mesh, coordinates, arcs,
// trackball and the hop walk's markers.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "globe/arcs.h"
#include "globe/hop_walk.h"
#include "globe/mesh.h"
#include "globe/trackball.h"
#include "locate/resolver.h"
#include "support/listed_hop.h"

namespace {

struct Strip {
    int face;
    std::vector<GlobeVertex> vertices;
};

struct CollectingSink {
    std::vector<Strip> strips;
    int face = 0;
    void begin_strip() { strips.push_back({face, {}}); }
    void vertex(const GlobeVertex &v) { strips.back().vertices.push_back(v); }
    void end_strip() {}
};

std::vector<Strip> globe_strips(int lod)
{
    CollectingSink sink;
    int n = 1 << lod;
    for (int face = 0; face < GLOBE_FACE_COUNT; face++) {
        sink.face = face;
        for (int r = 0; r < n; r++)
            generate_globe_row(n, face, r, sink);
    }
    return sink.strips;
}

double dot(const float *a, const float *b)
{
    return (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2];
}

// Orientation of triangle abc seen from outside: > 0 counter-clockwise.
double outside_winding(const float *a, const float *b, const float *c)
{
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double centre[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
    return n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
}

} // namespace

TEST(GlobeMesh, EveryLevelHasTwentyTimesFourToTheLevelOutwardTrianglesOnTheUnitSphere)
{
    for (int lod : {0, 1, 3, 6}) {
        SCOPED_TRACE("level " + std::to_string(lod));
        std::vector<Strip> strips = globe_strips(lod);
        long triangles = 0;
        int inward = 0, off_sphere = 0;
        for (const Strip &strip : strips) {
            const auto &v = strip.vertices;
            triangles += (long)v.size() - 2;
            for (const GlobeVertex &g : v)
                if (fabs(dot(g.v, g.v) - 1.0) > 1e-5)
                    off_sphere++;
            // A strip alternates its winding; every triangle must face out.
            for (size_t k = 2; k < v.size(); k++) {
                double w = k % 2 == 0 ? outside_winding(v[k - 2].v, v[k - 1].v, v[k].v)
                                      : outside_winding(v[k - 1].v, v[k - 2].v, v[k].v);
                if (!(w > 0))
                    inward++;
            }
        }
        EXPECT_EQ(strips.size(), (size_t)(20 << lod));
        EXPECT_EQ(triangles, globe_triangle_count(lod));
        EXPECT_EQ(triangles, 20L << (2 * lod));
        EXPECT_EQ(inward, 0);
        EXPECT_EQ(off_sphere, 0);
    }
    EXPECT_EQ(globe_triangle_count(8), 1310720);
}

TEST(GlobeMesh, LevelZeroIsTheBaseIcosahedronWithPolesAtNinetyDegrees)
{
    std::vector<Strip> strips = globe_strips(0);
    ASSERT_EQ(strips.size(), 20u);
    for (int face = 0; face < 20; face++) {
        const auto &v = strips[face].vertices;
        ASSERT_EQ(v.size(), 3u);
        // Emitted as left, apex, right.
        for (int corner = 0; corner < 3; corner++) {
            int source = corner == 0 ? 0 : corner == 1 ? 1 : 2;
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(v[corner].v[c], GLOBE_FACES[face][source][c], 1e-5);
        }
        bool north = face < 5, south = face >= 15;
        if (north || south) {
            EXPECT_FLOAT_EQ(v[1].v[1], north ? 1.0f : -1.0f);
            EXPECT_NEAR(v[1].t, north ? 1.0 : 0.0, 1e-6);
        }
    }
}

TEST(GlobeMesh, RaisingTheLevelKeepsTheVerticesOfLowerLevels)
{
    std::set<std::tuple<long, long, long>> finer;
    auto key = [](const float *v) {
        return std::make_tuple(lround(v[0] * 1e4), lround(v[1] * 1e4), lround(v[2] * 1e4));
    };
    for (const Strip &s : globe_strips(3))
        for (const GlobeVertex &g : s.vertices)
            finer.insert(key(g.v));
    int missing = 0;
    for (const Strip &s : globe_strips(2))
        for (const GlobeVertex &g : s.vertices)
            missing += finer.count(key(g.v)) == 0;
    EXPECT_EQ(missing, 0);
}

TEST(GlobeMesh, FaceZeroCrossesTheDateLineWithoutATextureJump)
{
    // Row 0 of face 0: U-144, the north pole, U144 shifted to -216 degrees.
    std::vector<Strip> level0 = globe_strips(0);
    const auto &row0 = level0[0].vertices;
    EXPECT_NEAR(row0[0].s, 0.1, 1e-4);
    EXPECT_NEAR(row0[1].s, 0.0, 1e-4);
    EXPECT_NEAR(row0[2].s, -0.1, 1e-4);
    for (int lod : {0, 2, 4}) {
        SCOPED_TRACE("level " + std::to_string(lod));
        double widest = 0;
        for (const Strip &s : globe_strips(lod)) {
            if (s.face != 0)
                continue;
            for (size_t k = 1; k < s.vertices.size(); k++)
                widest = std::max(widest, (double)fabs(s.vertices[k].s - s.vertices[k - 1].s));
        }
        // Neighbours in a strip are at most 72 degrees (0.2 in s) apart; a
        // jump across the map would be about 0.8.
        EXPECT_LE(widest, 0.21);
    }
}

TEST(GlobeMesh, PoleVerticesTakeTheMiddleOfTheirFace)
{
    std::vector<Strip> strips = globe_strips(0);
    EXPECT_NEAR(strips[3].vertices[1].s, 0.6, 1e-4);  // north pole, 72 - 36
    EXPECT_NEAR(strips[15].vertices[1].s, 0.7, 1e-4); // south pole, 36 + 36
    double carried = 72.0;
    GlobeVertex north = globe_vertex(0.0f, 2.0f, 0.0f, carried);
    EXPECT_DOUBLE_EQ(carried, 36.0);
    EXPECT_FLOAT_EQ(north.v[1], 1.0f);
}

TEST(GlobeMesh, PickChunksCoverEveryTriangleOnceInsideTheirSpheres)
{
    for (int lod : {0, 3, 5}) {
        SCOPED_TRACE("level " + std::to_string(lod));
        std::vector<Strip> strips = globe_strips(lod);
        int n = 1 << lod;
        long triangles = 0;
        int outside = 0, odd_start = 0, gaps = 0;
        int next_first = 0, last_face = -1, last_row = -1;
        for (const GlobeChunk &c : globe_chunks(lod)) {
            triangles += c.count - 2;
            odd_start += c.first % 2;
            if (c.face != last_face || c.row != last_row)
                next_first = 0;
            gaps += c.first != next_first;
            next_first = c.first + c.count - 2;
            last_face = c.face;
            last_row = c.row;
            const auto &v = strips[c.face * n + c.row].vertices;
            for (int k = c.first; k < c.first + c.count; k++) {
                double d = 0;
                for (int a = 0; a < 3; a++)
                    d += (v[k].v[a] - c.centre[a]) * (v[k].v[a] - c.centre[a]);
                outside += sqrt(d) > c.radius;
            }
        }
        EXPECT_EQ(triangles, globe_triangle_count(lod));
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(odd_start, 0);
        EXPECT_EQ(gaps, 0);
    }
    // Identity clip matrix: the volume is the cube -1..1.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float inside[3] = {0.5f, 0.5f, 0.5f}, beyond[3] = {1.5f, 0, 0}, far[3] = {0, -3, 0};
    EXPECT_TRUE(sphere_may_be_visible(identity, inside, 0.1f));
    EXPECT_TRUE(sphere_may_be_visible(identity, beyond, 0.6f));
    EXPECT_FALSE(sphere_may_be_visible(identity, beyond, 0.4f));
    EXPECT_FALSE(sphere_may_be_visible(identity, far, 1.5f));
}

TEST(GlobeCoordinates, ConventionAndRoundTrips)
{
    struct Axis {
        double latitude, longitude, x, y, z;
    } axes[] = {{0, 0, 0, 0, 1},    {0, 90, 1, 0, 0},   {90, 0, 0, 1, 0},
                {-90, 0, 0, -1, 0}, {0, -90, -1, 0, 0}, {0, 180, 0, 0, -1}};
    for (const Axis &a : axes) {
        GeoVector v = geo_to_xyz(a.latitude, a.longitude);
        EXPECT_NEAR(v.x, a.x, 1e-4);
        EXPECT_NEAR(v.y, a.y, 1e-4);
        EXPECT_NEAR(v.z, a.z, 1e-4);
    }
    const double places[][2] = {{0, 0},        {51.5, -0.1},  {-33.9, 151.2},
                                {40.7, -74.0}, {64.1, -21.9}, {-54.8, -68.3},
                                {1.3, 103.8},  {89.0, 179.0}, {-89.0, -179.0}};
    for (const auto &p : places) {
        GeoVector v = geo_to_xyz(p[0], p[1]);
        // The two degree factors are not exact inverses (0.999993).
        EXPECT_NEAR(vector_latitude(v.x, v.y, v.z), p[0], 5e-3);
        EXPECT_NEAR(vector_longitude(v.x, v.y, v.z), p[1], 5e-3);
    }
    EXPECT_EQ(vector_longitude(0, 1, 0), POLE_LONGITUDE);
    EXPECT_EQ(vector_longitude(0, -1, 0), POLE_LONGITUDE);
    // Rounded a hair past the pole: still a pole, never NaN.
    EXPECT_EQ(vector_longitude(0, 1.0000001, 0), POLE_LONGITUDE);
    EXPECT_FALSE(std::isnan(vector_latitude(0, 1.0000001, 0)));
}

TEST(GlobeLevel, StaysWithinTheDrawableRange)
{
    const int cases[][2] = {{3, 3}, {0, 0}, {8, 8}, {-1, 0}, {31, 8}, {9, 8}};
    for (const auto &c : cases) {
        set_globe_lod(c[0]);
        EXPECT_EQ(get_globe_lod(), c[1]) << "set " << c[0];
    }
    set_globe_lod(DEFAULT_GLOBE_LOD);
}

TEST(HopArcs, SegmentsFollowTheSweep)
{
    const std::pair<float, int> cases[] = {{0.0f, 2},  {4.0f, 2},   {5.99f, 2},  {6.0f, 3},
                                           {20.0f, 5}, {90.0f, 17}, {180.0f, 32}};
    for (auto [sweep, segments] : cases)
        EXPECT_EQ(arc_segment_count(sweep), segments) << sweep;
}

TEST(HopArcs, EastWestRule)
{
    struct Case {
        float lon1, lon2;
        bool east;
    } cases[] = {{0, 90, true},    {90, 0, false},    {170, -170, true}, {-170, 170, false},
                 {10, -175, true}, {10, -165, false}, {-10, 165, true},  {-10, 175, false},
                 {0, -90, false},  {-90, -80, true},  {0, 0, false}};
    for (const Case &c : cases)
        EXPECT_EQ(lies_east(c.lon1, c.lon2), c.east) << c.lon1 << " -> " << c.lon2;
}

TEST(HopArcs, TubeRunsFromTheFirstHopToTheSecond)
{
    struct Case {
        float lat1, lon1, lat2, lon2;
    } cases[] = {
        {0, 0, 0, 90},
        {0, 90, 0, 0},
        {0, 170, 0, -170},
        {0, -170, 0, 170},
        {0, 0, 4, 0},
        {51.5f, -0.1f, 40.7f, -74.0f},
        {40.7f, -74.0f, 51.5f, -0.1f},
        {-33.9f, 151.2f, 1.3f, 103.8f},
        {35.7f, 139.7f, 37.8f, -122.4f},
        {10, 20, -60, -30},
        {-60, -30, 10, 20},
        // Near a pole the course is a small difference over a small cosine:
        // the central angle must not lose precision on its way in.
        {-85, -15, 15, 165},
        {89.9f, 0, 40, 10},
        {-89, 60, -40, -100},
        {85, -180, -20, -180},
    };
    for (const Case &c : cases) {
        double r = M_PI / 180.0;
        double sigma = acos(sin(c.lat1 * r) * sin(c.lat2 * r) +
                            cos(c.lat1 * r) * cos(c.lat2 * r) * cos((c.lon2 - c.lon1) * r)) /
                       r;
        SCOPED_TRACE(std::to_string(c.lat1) + "," + std::to_string(c.lon1) + " -> " +
                     std::to_string(c.lat2) + "," + std::to_string(c.lon2));
        ArcPlan plan = plan_hop_arc(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(plan.sigma, sigma, 0.05);
        GeoVector a = geo_to_xyz(c.lat1, c.lon1), b = geo_to_xyz(c.lat2, c.lon2);
        GeoVector start = arc_path_point(plan, 0.0f), end = arc_path_point(plan, 1.0f);
        GeoVector middle = arc_path_point(plan, 0.5f);
        double tolerance = 1.015 * 0.002; // about a tenth of a degree
        EXPECT_NEAR(start.x, 1.015 * a.x, tolerance);
        EXPECT_NEAR(start.y, 1.015 * a.y, tolerance);
        EXPECT_NEAR(start.z, 1.015 * a.z, tolerance);
        EXPECT_NEAR(end.x, 1.015 * b.x, tolerance);
        EXPECT_NEAR(end.y, 1.015 * b.y, tolerance);
        EXPECT_NEAR(end.z, 1.015 * b.z, tolerance);
        EXPECT_NEAR(sqrt(middle.x * middle.x + middle.y * middle.y + middle.z * middle.z), 1.015,
                    1e-4);
    }
    // Across the date line the short way: the middle lies at 180 degrees.
    GeoVector m = arc_path_point(plan_hop_arc(0, 170, 0, -170), 0.5f);
    EXPECT_NEAR(fabs(vector_longitude(m.x / 1.015, m.y / 1.015, m.z / 1.015)), 180.0, 0.5);
    EXPECT_EQ(arc_segment_count(plan_hop_arc(0, 170, 0, -170).sigma), 5);
    // The degree factor 0.017453 leaves a quarter circle at 89.9985 degrees,
    // one segment short of the 17 of a full 90.
    EXPECT_NEAR(plan_hop_arc(0, 0, 0, 90).sigma, 90.0, 2e-3);
    EXPECT_EQ(arc_segment_count(plan_hop_arc(0, 0, 0, 90).sigma), 16);
}

TEST(HopArcs, CourseWithoutValueStaysFinite)
{
    const float cases[][4] = {{90, 0, 40, 10},     {-90, 30, 0, 0},    {90, 0, 90, 10},
                              {90, 50, -20, -100}, {-90, 0, -40, 120}, {0, 0, 0, 180},
                              {20, 30, -20, -150}, {0, 90, 0, -90}};
    for (const auto &c : cases) {
        ArcPlan plan = plan_hop_arc(c[0], c[1], c[2], c[3]);
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + " -> " +
                     std::to_string(c[2]) + "," + std::to_string(c[3]));
        for (float value : {plan.course, plan.axis[0], plan.axis[1], plan.axis[2],
                            plan.meridian_turn, plan.start_degrees, plan.sigma})
            EXPECT_TRUE(std::isfinite(value));
        GeoVector end = arc_path_point(plan, 1.0f), b = geo_to_xyz(c[2], c[3]);
        // Opposite hops: along hop 1's meridian, still ending at hop 2. From
        // a pole: still ending at hop 2, whatever longitude the pole has.
        EXPECT_NEAR(end.x, 1.015 * b.x, 0.01);
        EXPECT_NEAR(end.y, 1.015 * b.y, 0.01);
        EXPECT_NEAR(end.z, 1.015 * b.z, 0.01);
    }
}

TEST(HopArcs, MidpointOfTheArc)
{
    GeoPosition m = arc_midpoint(0, 0, 0, 90);
    EXPECT_NEAR(m.latitude, 0, 1e-3);
    EXPECT_NEAR(m.longitude, 45, 1e-2);
    m = arc_midpoint(10, 170, 10, -170);
    EXPECT_NEAR(m.longitude, 180, 0.01);
    for (auto opposite :
         {std::make_tuple(20.0, 30.0, -20.0, -150.0), std::make_tuple(0.0, 0.0, 0.0, 180.0)}) {
        auto [lat1, lon1, lat2, lon2] = opposite;
        m = arc_midpoint(lat1, lon1, lat2, lon2);
        EXPECT_EQ(m.latitude, lat1);
        EXPECT_EQ(m.longitude, lon1);
    }
}

TEST(HopArcs, TorusPatchesFaceOutOfTheTube)
{
    int inward = 0;
    for (int i = 0; i < 17; i++)
        for (int j = 0; j < 4; j++) {
            TorusPatch p = torus_patch(0.015f, 1.015f, 4, 17, 90.0f, -3.1415926f, i, j);
            double u[3], v[3], n[3];
            for (int c = 0; c < 3; c++) {
                u[c] = p.vertex[1][c] - p.vertex[0][c];
                v[c] = p.vertex[2][c] - p.vertex[0][c];
            }
            n[0] = u[1] * v[2] - u[2] * v[1];
            n[1] = u[2] * v[0] - u[0] * v[2];
            n[2] = u[0] * v[1] - u[1] * v[0];
            double out = 0;
            for (int k = 0; k < 4; k++)
                for (int c = 0; c < 3; c++)
                    out += n[c] * p.normal[k][c];
            inward += !(out > 0);
        }
    EXPECT_EQ(inward, 0);
}

TEST(Trackball, QuarterWidthDragTurnsTheFrontRightByAbout39Degrees)
{
    Trackball trackball;
    trackball.last_x = 225;
    trackball.last_y = 225;
    ASSERT_TRUE(trackball_drag_to(trackball, 225 + 450 / 4, 225, 450, 450));
    float m[16];
    quat_to_matrix(trackball.orientation, m);
    // The front point (0, 0, 1) goes to column 2 of the matrix.
    double angle = atan2(m[8], m[10]) * 180.0 / M_PI;
    EXPECT_NEAR(angle, 39.0, 1.0);
    EXPECT_NEAR(m[9], 0.0, 1e-6);
    EXPECT_EQ(trackball.last_x, 225 + 112);
    EXPECT_EQ(trackball.rotation_changed, 1);

    // Press and release without moving changes nothing.
    Quaternion before = trackball.orientation;
    EXPECT_FALSE(trackball_drag_to(trackball, trackball.last_x, trackball.last_y, 450, 450));
    EXPECT_EQ(memcmp(&before, &trackball.orientation, sizeof before), 0);

    // Beyond the edge of the area the sheet still turns the globe.
    trackball_reset(trackball);
    trackball.last_x = 500;
    trackball.last_y = 225;
    ASSERT_TRUE(trackball_drag_to(trackball, 600, 225, 450, 450));
    EXPECT_LT(trackball.orientation.w, 0.9999f);
    trackball_reset(trackball);
}

TEST(Trackball, SheetDepthSphereInsideHyperbolaOutside)
{
    EXPECT_FLOAT_EQ(sheet_depth(0.8f, 0, 0), 0.8f);
    EXPECT_NEAR(sheet_depth(0.8f, 0.5f, 0), sqrt(0.64 - 0.25), 1e-6);
    EXPECT_NEAR(sheet_depth(0.8f, 1.0f, 0), 0.32, 1e-6);
    EXPECT_NEAR(sheet_depth(0.8f, 0, -2.0f), 0.16, 1e-6);
    Quaternion identity = trackball_spin(0.3f, 0.2f, 0.3f, 0.2f);
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x, 0.0f);
}

TEST(Trackball, OrientationStaysUnitAfterManyCompositions)
{
    Trackball trackball;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % 450);
    };
    double worst = 0;
    trackball.last_x = 225;
    trackball.last_y = 225;
    for (int step = 0; step < 20000; step++) {
        trackball_drag_to(trackball, next(), next(), 450, 450);
        const Quaternion &q = trackball.orientation;
        double length = sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        worst = std::max(worst, fabs(length - 1.0));
    }
    EXPECT_LT(worst, 1e-4);
    trackball_reset(trackball);
}

// ---- The hop walk ----

namespace {

class RecordingSink : public HopWalkSink {
public:
    std::vector<std::string> calls;
    void marker(int name, float lat, float lon, int level, int selected, int source) override
    {
        char text[120];
        snprintf(text, sizeof text, "m%d %.1f,%.1f L%d%s s%d", name, lat, lon, level,
                 selected ? " glow" : "", source);
        calls.push_back(text);
    }
    void arc(float lat1, float lon1, float lat2, float lon2) override
    {
        char text[120];
        snprintf(text, sizeof text, "arc %.1f,%.1f-%.1f,%.1f", lat1, lon1, lat2, lon2);
        calls.push_back(text);
    }
};

struct Hop {
    double latitude, longitude;
    int source;
    int selected = 0;
};

std::vector<std::string> walk(const std::vector<Hop> &hops, int running)
{
    static HostList records;
    memset(records, 0, sizeof records);
    for (size_t i = 0; i < hops.size(); i++) {
        records[i] = placed_hop(hops[i].latitude, hops[i].longitude, hops[i].source);
        records[i].selected = hops[i].selected;
    }
    RecordingSink sink;
    walk_hops(records, running, sink);
    return sink.calls;
}

using Calls = std::vector<std::string>;
constexpr int NONE = SOURCE_NONE, SITE = SOURCE_SITE, SUFFIX = SOURCE_SUFFIX;

} // namespace

TEST(HopWalk, StackingRules)
{
    struct Case {
        const char *what;
        std::vector<Hop> hops;
        int running;
        Calls expected;
    } cases[] = {
        {"empty list", {}, 0, {}},
        {"column before the first located hop",
         {{0, 0, NONE}, {0, 0, NONE}, {50, 10, SITE}},
         1,
         {"m0 50.0,10.0 L0 s0", "m1 50.0,10.0 L1 s0", "m2 50.0,10.0 L2 s7"}},
        {"five degrees apart: an arc, both on the surface",
         {{50, 10, SITE}, {50, 15, SUFFIX}},
         1,
         {"m0 50.0,10.0 L0 s7", "m1 50.0,15.0 L0 s1", "arc 50.0,10.0-50.0,15.0"}},
        {"same place piles up",
         {{50, 10, SITE}, {51, 11, SITE}, {50, 10, SITE}},
         1,
         {"m0 50.0,10.0 L0 s7", "m1 51.0,11.0 L0 s7", "m1 51.0,11.0 L1 s7", "m2 50.0,10.0 L0 s7",
          "m2 50.0,10.0 L2 s7"}},
        {"exactly three degrees is the same place",
         {{50, 10, SITE}, {53, 13, SITE}},
         1,
         {"m0 50.0,10.0 L0 s7", "m1 53.0,13.0 L0 s7", "m1 53.0,13.0 L1 s7"}},
        {"silent hop between two cities sits over the arc's midpoint",
         {{0, 0, SITE}, {0, 0, NONE}, {0, 90, SITE}},
         1,
         {"m0 0.0,0.0 L0 s7", "m1 0.0,0.0 L0 s0", "m2 0.0,90.0 L0 s7", "arc 0.0,0.0-0.0,90.0",
          "m1 0.0,45.0 L1 s0"}},
        {"silent hop before a hop in the same place stacks there",
         {{50, 10, SITE}, {50, 10, NONE}, {50, 11, SITE}},
         1,
         {"m0 50.0,10.0 L0 s7", "m1 50.0,10.0 L0 s0", "m2 50.0,11.0 L0 s7", "m1 50.0,11.0 L1 s0",
          "m2 50.0,11.0 L2 s7"}},
        {"trailing silent hops wait while the trace runs",
         {{50, 10, SITE}, {50, 10, NONE}, {50, 10, NONE}},
         1,
         {"m0 50.0,10.0 L0 s7", "m1 50.0,10.0 L0 s0", "m2 50.0,10.0 L0 s0"}},
        {"trailing silent hops stack once the trace has ended",
         {{50, 10, SITE}, {50, 10, NONE}, {50, 10, NONE}},
         0,
         {"m0 50.0,10.0 L0 s7", "m1 50.0,10.0 L0 s0", "m2 50.0,10.0 L0 s0", "m1 50.0,10.0 L1 s0",
          "m2 50.0,10.0 L2 s0"}},
        {"the selection follows the hop into every marker",
         {{0, 0, NONE, 1}, {20, 30, SITE}, {20, 30, NONE, 0}, {40, 30, SITE}},
         0,
         {"m0 20.0,30.0 L0 glow s0", "m1 20.0,30.0 L1 s7", "m2 20.0,30.0 L0 s0",
          "m3 40.0,30.0 L0 s7", "arc 20.0,30.0-40.0,30.0", "m2 30.0,30.0 L1 s0"}},
        {"a hop without a position never stacks before one is seen",
         {{0, 0, NONE}, {0, 0, NONE}},
         0,
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walk(c.hops, c.running), c.expected) << c.what;
}

TEST(HopWalk, StopsAtTheFirstInvalidRecordAndAtThirtyHops)
{
    static HostList records;
    memset(records, 0, sizeof records);
    for (int i = 0; i < HOST_LIST_SIZE; i++) {
        records[i].valid = i == 2 ? 0 : 1;
        records[i].latitude = 10.0 * i;
        records[i].info_source = SITE;
    }
    RecordingSink sink;
    walk_hops(records, 0, sink);
    EXPECT_EQ(sink.calls, (Calls{"m0 0.0,0.0 L0 s7", "m1 10.0,0.0 L0 s7", "arc 0.0,0.0-10.0,0.0"}));
    records[2].valid = 1;
    sink.calls.clear();
    walk_hops(records, 0, sink);
    EXPECT_EQ(sink.calls.size(), 1u + 2u * 29u);
}
