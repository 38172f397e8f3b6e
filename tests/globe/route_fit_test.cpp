// Fitting the view to a route ("f"), window-free: the middle of the placed
// hops faces the user and every one of them is in view.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "globe/camera.h"
#include "globe/hop_walk.h"
#include "globe/mesh.h"
#include "globe/route_fit.h"
#include "globe/view_keys.h"
#include "locate/geo_math.h"
#include "locate/resolver.h"
#include "support/listed_hop.h"

namespace {

struct Place {
    double latitude, longitude;
    int source;
};

std::vector<HostRecord> route(const std::vector<Place> &places)
{
    std::vector<HostRecord> records(HOST_LIST_SIZE);
    for (size_t i = 0; i < places.size(); i++)
        records[i] = placed_hop(places[i].latitude, places[i].longitude, places[i].source);
    return records;
}

// Great-circle angle in degrees between two places.
double angle(double lat1, double lon1, double lat2, double lon2)
{
    GeoVector a = geo_to_xyz(lat1, lon1), b = geo_to_xyz(lat2, lon2);
    double c = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * 180.0 / M_PI;
}

constexpr int G = SOURCE_BUILTIN, RED = SOURCE_NONE, Y = SOURCE_SUFFIX;

TEST(RouteFit, TheMiddleFacesTheUserAndEveryPlacedHopIsInView)
{
    struct Case {
        const char *what;
        std::vector<Place> hops;
        bool all_in_front;          // every placed hop on the face turned to the user
        double latitude, longitude; // expected middle; NAN: not checked
        double zoom;                // expected zoom; NAN: the fitted share is checked
    } cases[] = {
        {"Amsterdam, Chicago, Honolulu",
         {{52.37, 4.89, Y}, {52.37, 4.89, G}, {41.88, -87.63, G}, {21.31, -157.86, G}},
         true,
         NAN,
         NAN,
         NAN},
        {"two places either side of the equator", {{40, 10, G}, {-40, 10, G}}, true, 0, 10, NAN},
        {"across the date line", {{0, 170, G}, {0, -150, G}}, true, 0, -170, NAN},
        {"a hop without a place does not count",
         {{30, 20, G}, {0, 0, RED}, {-30, 20, G}},
         true,
         0,
         20,
         NAN},
        {"one place: as large as the globe gets",
         {{59.33, 18.07, G}},
         true,
         59.33,
         18.07,
         ZOOM_LIMIT},
        {"one city: as large as the globe gets",
         {{59.33, 18.07, G}, {59.4, 18.1, G}},
         true,
         NAN,
         NAN,
         ZOOM_LIMIT},
        {"round the world: some beyond the rim",
         {{0, 0, G}, {0, 120, G}, {0, -120, G}},
         false,
         NAN,
         NAN,
         NAN},
        {"opposite points", {{0, 0, G}, {0, 180, G}}, false, NAN, NAN, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HostRecord> records = route(c.hops);
        RouteView view = fit_route(records.data());
        ASSERT_TRUE(view.placed);
        ASSERT_TRUE(std::isfinite(view.latitude) && std::isfinite(view.longitude) &&
                    std::isfinite(view.zoom));
        EXPECT_GE(view.zoom, 1 / ZOOM_LIMIT);
        EXPECT_LE(view.zoom, ZOOM_LIMIT);
        if (!std::isnan(c.latitude)) {
            EXPECT_NEAR(view.latitude, c.latitude, 0.05);
            EXPECT_NEAR(remainder(view.longitude - c.longitude, 360.0), 0, 0.05);
        }
        if (!std::isnan(c.zoom)) {
            EXPECT_NEAR(view.zoom, c.zoom, 1e-6);
        }

        double widest = 0, nearest_middle = 1e9, farthest_middle = 0;
        bool all_in_front = true;
        for (const Place &hop : c.hops) {
            if (hop.source == SOURCE_NONE)
                continue;
            GeoVector p = geo_to_xyz(hop.latitude, hop.longitude);
            double x, y;
            bool front;
            project_in_view(view.latitude, view.longitude, view.zoom, p.x, p.y, p.z, &x, &y,
                            &front);
            all_in_front &= front;
            widest = std::fmax(widest, std::fmax(std::fabs(x), std::fabs(y)));
            double from_middle = angle(view.latitude, view.longitude, hop.latitude, hop.longitude);
            nearest_middle = std::fmin(nearest_middle, from_middle);
            farthest_middle = std::fmax(farthest_middle, from_middle);
        }
        EXPECT_EQ(all_in_front, c.all_in_front);
        EXPECT_LE(widest, ROUTE_FIT_SHARE + 1e-9) << "a hop outside the view";
        if (std::isnan(c.zoom)) {
            // The markers' edges, beyond their centres, reach the share
            // (EveryMarkerDrawnIsInView).
            EXPECT_GT(widest, ROUTE_FIT_SHARE - 0.2) << "zoomed no further than it fits";
        }
        if (c.all_in_front && c.hops.size() == 2) {
            EXPECT_NEAR(nearest_middle, farthest_middle, 0.1) << "the middle between them";
        }
    }

    // The middle of Amsterdam, Chicago and Honolulu lies as far from
    // Amsterdam as from Honolulu, the two farthest apart.
    std::vector<HostRecord> records = route(cases[0].hops);
    RouteView view = fit_route(records.data());
    EXPECT_NEAR(angle(view.latitude, view.longitude, 52.37, 4.89),
                angle(view.latitude, view.longitude, 21.31, -157.86), 0.1);

    // Nothing placed: nothing to fit.
    records = route({{0, 0, RED}, {5, 5, RED}});
    EXPECT_FALSE(fit_route(records.data()).placed);
    records = route({});
    EXPECT_FALSE(fit_route(records.data()).placed);
}

// Every marker the scene draws for a route, the stacks of silent hops and
// their ring included, lies whole within the fitted share of the view, and
// the outermost one reaches it: a tall stack over the last hop at the rim
// of the route, a stack over an arc's midpoint, a column before the first
// placed hop. While the trace runs its trailing silent hops are not
// stacked yet and do not count.
class MarkerReach : public HopWalkSink {
public:
    MarkerReach(const RouteView &view) : view_(view) {}
    void marker(int, float latitude, float longitude, int level, int, int) override
    {
        GeoVector d = geo_to_xyz(latitude, longitude);
        double r = 1.0 + MARKER_STEP * level;
        double x, y;
        bool front;
        project_in_view(view_.latitude, view_.longitude, view_.zoom, d.x * r, d.y * r, d.z * r, &x,
                        &y, &front);
        // The ring's edge, seen from no nearer than the globe's front.
        double edge = SELECTION_RING_RADIUS / (CAMERA_DISTANCE - r) /
                      std::tan(START_FIELD_OF_VIEW / 2 * M_PI / 180) * view_.zoom;
        widest = std::fmax(widest, std::fmax(std::fabs(x), std::fabs(y)) + edge);
        count++;
    }
    void arc(float, float, float, float) override {}
    double widest = 0;
    int count = 0;

private:
    RouteView view_;
};

TEST(RouteFit, EveryMarkerDrawnIsInView)
{
    std::vector<Place> stack_at_end = {{59.33, 18.07, Y}, {-33.87, 151.21, Y}};
    for (int i = 0; i < 14; i++)
        stack_at_end.push_back({-33.87, 151.21, RED});
    std::vector<Place> over_midpoint = {{40, -30, G}};
    for (int i = 0; i < 8; i++)
        over_midpoint.push_back({40, -30, RED});
    over_midpoint.push_back({40, 30, G});
    std::vector<Place> column_first = {
        {0, 0, RED}, {0, 0, RED}, {0, 0, RED}, {10, 40, G}, {20, 45, G}};
    struct Case {
        const char *what;
        std::vector<Place> hops;
        int running;
    } cases[] = {
        {"a stack of silent hops over the last placed hop", stack_at_end, 0},
        {"the same while the trace runs", stack_at_end, 1},
        {"silent hops over an arc's midpoint", over_midpoint, 0},
        {"a column before the first placed hop", column_first, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HostRecord> records = route(c.hops);
        RouteView view = fit_route(records.data(), c.running);
        ASSERT_TRUE(view.placed);
        MarkerReach reach(view);
        walk_hops(records.data(), c.running, reach);
        ASSERT_GT(reach.count, 0);
        // The edge reckoned here is the widest a ring gets anywhere at its
        // height, a little more than the fit reckons where it stands.
        EXPECT_LE(reach.widest, ROUTE_FIT_SHARE + 0.03) << "a marker beyond the margin";
        if (view.zoom > 1 / ZOOM_LIMIT + 1e-9 && view.zoom < ZOOM_LIMIT - 1e-9) {
            EXPECT_GT(reach.widest, ROUTE_FIT_SHARE - 0.02) << "zoomed no further than it fits";
        }
    }
    // The stack over Sydney makes the view smaller than the hops alone do.
    std::vector<HostRecord> records = route(stack_at_end);
    EXPECT_LT(fit_route(records.data(), 0).zoom, fit_route(records.data(), 1).zoom);
}

// The zoom set by a fit is the one the view shows, and the keys go on from it.
TEST(RouteFit, ZoomToSetsTheViewsSize)
{
    ViewZoom zoom;
    for (double size : {0.5, 1.0, 1.7, 2.9}) {
        zoom_to(zoom, size);
        EXPECT_NEAR(view_zoom(zoom), size, 1e-9);
    }
    // Beyond the bounds: as near them as the zoom keys get.
    zoom_to(zoom, 100);
    EXPECT_GT(view_zoom(zoom), 0.95 * ZOOM_LIMIT);
    EXPECT_LT(view_zoom(zoom), ZOOM_LIMIT);
    zoom_to(zoom, 0.001);
    EXPECT_LT(view_zoom(zoom), 1.05 / ZOOM_LIMIT);
    EXPECT_GT(view_zoom(zoom), 1 / ZOOM_LIMIT);
    zoom_to(zoom, 1.7);
    zoom_by(zoom, 1);
    EXPECT_GT(view_zoom(zoom), 1.7);
}

} // namespace
