// The round-trip check of hop positions, window-free.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locate/plausibility.h"
#include "locate/route_summary.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/listed_hop.h"

namespace {

struct Place {
    double latitude, longitude;
    int source;
    int ping_ms;
};

void fill(HostRecord *list, const std::vector<Place> &hops)
{
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        list[i] = HostRecord();
    for (size_t i = 0; i < hops.size(); i++) {
        list[i] = placed_hop(hops[i].latitude, hops[i].longitude, hops[i].source);
        list[i].ping_ms = hops[i].ping_ms;
    }
}

constexpr Place STOCKHOLM = {59.33, 18.07, SOURCE_PERSONAL, 1};
// 1500 km (100 km per ms of 10 ms, plus the margin) east of 0, 0 along the
// equator, in whole kilometres as the check counts them.
const double AT_LIMIT = 1500.5 / EARTH_RADIUS_KM * 180.0 / M_PI;

struct Case {
    const char *what;
    std::vector<Place> hops;
    int index;
    bool impossible;
};

const Case cases[] = {
    {"near and in time: London 31 ms after Stockholm",
     {STOCKHOLM, {51.5, -0.13, SOURCE_PERSONAL, 31}},
     1,
     false},
    {"London 5 ms after Stockholm", {STOCKHOLM, {51.5, -0.13, SOURCE_PERSONAL, 5}}, 1, true},
    {"New York 20 ms after Stockholm", {STOCKHOLM, {40.71, -74.0, SOURCE_SUFFIX, 20}}, 1, true},
    {"New York 100 ms after Stockholm", {STOCKHOLM, {40.71, -74.0, SOURCE_SITE, 100}}, 1, false},
    {"within the margin without distance to go",
     {STOCKHOLM, {59.9, 10.75, SOURCE_PERSONAL, 1}},
     1,
     false},
    {"no time", {STOCKHOLM, {-33.9, 151.2, SOURCE_PERSONAL, 0}}, 1, false},
    {"silent hop far away", {STOCKHOLM, {-33.9, 151.2, SOURCE_NONE, 3}}, 1, false},
    {"the first located hop itself",
     {{0, 0, SOURCE_NONE, 0}, {-33.9, 151.2, SOURCE_SITE, 2}, {-33.9, 151.2, SOURCE_SITE, 3}},
     1,
     false},
    {"measured from the first located hop, not from hop 0",
     {{0, 0, SOURCE_NONE, 0}, STOCKHOLM, {40.71, -74.0, SOURCE_SITE, 20}},
     2,
     true},
    {"before any located hop", {{0, 0, SOURCE_NONE, 5}, STOCKHOLM}, 0, false},
    {"exactly at the limit",
     {{0, 0, SOURCE_PERSONAL, 1}, {0, AT_LIMIT, SOURCE_PERSONAL, 10}},
     1,
     false},
    {"a kilometre past the limit",
     {{0, 0, SOURCE_PERSONAL, 1},
      {0, AT_LIMIT + 1.0 / EARTH_RADIUS_KM * 180.0 / M_PI, SOURCE_PERSONAL, 10}},
     1,
     true},
    {"no hop located at all", {{0, 0, SOURCE_NONE, 1}, {10, 10, SOURCE_NONE, 1}}, 1, false},
    {"past the end of the trace", {STOCKHOLM}, 5, false},
};

TEST(Plausibility, Table)
{
    HostList list;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill(list, c.hops);
        Plausibility check = check_plausibility(list, c.index);
        EXPECT_EQ(check.impossible, c.impossible)
            << check.distance_km << " km, reach " << check.reach_km << " km";
        EXPECT_EQ(plausibility_text(check).empty(), !c.impossible);
    }
    EXPECT_FALSE(check_plausibility(list, -1).impossible);
    EXPECT_FALSE(check_plausibility(list, HOST_LIST_SIZE).impossible);
}

TEST(Plausibility, FiguresAndText)
{
    HostList list;
    fill(list, {STOCKHOLM, {40.71, -74.0, SOURCE_SITE, 20}});
    Plausibility check = check_plausibility(list, 1);
    EXPECT_EQ(check.from_index, 0);
    EXPECT_NEAR(check.distance_km, 6325, 10); // Stockholm - New York
    EXPECT_EQ(check.reach_km, 2500);
    EXPECT_EQ(check.ping_ms, 20);
    std::string text = plausibility_text(check);
    EXPECT_EQ(text, "Impossible position: " + std::to_string((long)floor(check.distance_km)) +
                        " km from hop 0, but in 20 ms light in fibre reaches only 2500 km.");

    // Record info shows this distance and the great-circle distance of the
    // route's summary side by side: one sphere gives one figure.
    EXPECT_EQ(check.distance_km, summarise_route(list, 1).great_circle_km);

    EXPECT_NEAR(great_circle_km(0, 0, 0, 180), M_PI * EARTH_RADIUS_KM, 1e-6);
    EXPECT_NEAR(great_circle_km(10, 20, 10, 20), 0, 1e-9);
    EXPECT_NEAR(great_circle_km(90, 0, -90, 0), M_PI * EARTH_RADIUS_KM, 1e-6);
}

} // namespace
