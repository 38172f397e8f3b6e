// Zoom bounds and key turns of the globe view, window-free.
#include <cmath>

#include <gtest/gtest.h>

#include "globe/mesh.h"
#include "globe/trackball.h"
#include "globe/view_keys.h"

namespace {

// The view's state, as the globe view holds it.
Trackball trackball;
ViewZoom zoom;

// Where the view's rotation puts a point of the globe (the matrix as
// glMultMatrixf reads it: column after column).
GeoVector rotated(const GeoVector &p)
{
    float m[16];
    quat_to_matrix(trackball.orientation, m);
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
            m[2] * p.x + m[6] * p.y + m[10] * p.z};
}

TEST(ViewZoom, SmoothlyBoundedBetweenAThirdAndThreeTimes)
{
    zoom_reset(zoom);
    EXPECT_EQ(view_zoom(zoom), 1.0);
    EXPECT_EQ(view_field_of_view(zoom), START_FIELD_OF_VIEW);

    zoom_by(zoom, 1);
    EXPECT_NEAR(view_zoom(zoom), ZOOM_STEP, 0.01) << "one step near the start size";
    // Each step's factor is at most the one before.
    double previous = view_zoom(zoom), previous_step = log(view_zoom(zoom));
    for (int i = 0; i < 60; i++) {
        zoom_by(zoom, 1);
        double step = log(view_zoom(zoom) / previous);
        EXPECT_GE(step, 0.0);
        EXPECT_LE(step, previous_step + 1e-9) << "steps shrink towards the bound";
        EXPECT_LT(view_zoom(zoom), ZOOM_LIMIT);
        previous_step = step;
        previous = view_zoom(zoom);
    }
    EXPECT_GT(view_zoom(zoom), 0.95 * ZOOM_LIMIT) << "about three times";
    zoom_by(zoom, -1);
    EXPECT_LT(view_zoom(zoom), previous) << "the way back starts at once";

    for (int i = 0; i < 200; i++)
        zoom_by(zoom, -1);
    EXPECT_GT(view_zoom(zoom), 1.0 / ZOOM_LIMIT);
    EXPECT_LT(view_zoom(zoom), 1.05 / ZOOM_LIMIT);

    // The field of view gives that size: tan(fov / 2) shrinks with the zoom.
    double start = tan(START_FIELD_OF_VIEW / 2 * M_PI / 180);
    EXPECT_NEAR(tan(view_field_of_view(zoom) / 2 * M_PI / 180) * view_zoom(zoom), start, 1e-9);
    zoom_reset(zoom);
    EXPECT_EQ(view_field_of_view(zoom), START_FIELD_OF_VIEW);
}

TEST(ViewTurn, ArrowsTurnAsADragWould)
{
    view_home(trackball, zoom);
    GeoVector front = geo_to_xyz(0, 0);
    turn_view(trackball, TURN_STEP_DEGREES, 0);
    GeoVector p = rotated(front);
    EXPECT_NEAR(p.x, sin(TURN_STEP_DEGREES * M_PI / 180), 1e-5) << "the near side moves right";
    EXPECT_NEAR(p.y, 0, 1e-6);
    turn_view(trackball, -TURN_STEP_DEGREES, 0);
    p = rotated(front);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.z, 1, 1e-6);

    turn_view(trackball, 0, TURN_STEP_DEGREES);
    p = rotated(front);
    EXPECT_NEAR(p.y, sin(TURN_STEP_DEGREES * M_PI / 180), 1e-5) << "up moves it up";
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_EQ(trackball.rotation_changed, 1);

    zoom_by(zoom, 5);
    view_home(trackball, zoom);
    EXPECT_EQ(view_zoom(zoom), 1.0);
    EXPECT_EQ(trackball.orientation.w, 1.0f);
    EXPECT_EQ(trackball.orientation.x, 0.0f);
}

TEST(ViewTurn, FacingAPointBringsItToTheCentreWithNorthUp)
{
    const double places[][2] = {{0, 0},   {59.33, 18.07}, {-33.9, 151.2}, {40.7, -74.0},
                                {0, 180}, {89.0, 10.0},   {-89.0, -170},  {21.3, -157.8}};
    for (const auto &place : places) {
        SCOPED_TRACE(std::to_string(place[0]) + ", " + std::to_string(place[1]));
        trackball.orientation = orientation_facing(place[0], place[1]);
        GeoVector p = rotated(geo_to_xyz(place[0], place[1]));
        EXPECT_NEAR(p.x, 0, 1e-4);
        EXPECT_NEAR(p.y, 0, 1e-4);
        EXPECT_NEAR(p.z, 1, 1e-4);
        GeoVector north = rotated({0, 1, 0});
        EXPECT_NEAR(north.x, 0, 1e-4) << "north stays straight up";
        EXPECT_GE(north.y, 0);
    }
    view_home(trackball, zoom);
}

} // namespace
