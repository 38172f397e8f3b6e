// The route length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locate/geo_math.h"
#include "locate/resolver.h"
#include "model/host_list.h"

namespace {

// The route the distances are measured along.
HostList route;

void place_hop(int index, double latitude, double longitude, int32_t source = SOURCE_BUILTIN)
{
    HostRecord &record = route[index];
    record.valid = 1;
    record.latitude = latitude;
    record.longitude = longitude;
    record.info_source = source;
}

void clear_route()
{
    for (HostRecord &record : route)
        record = HostRecord();
}

} // namespace

TEST(PathDistance, MeasuresTheRouteAlongTheHops)
{
    clear_route();
    place_hop(0, 59.33, 18.08); // Stockholm
    place_hop(1, 51.5, -0.17);  // London
    place_hop(2, 40.42, -74.0); // newyork
    EXPECT_EQ(path_distance(route, 0), 0);
    int32_t first_leg = path_distance(route, 1);
    EXPECT_GT(first_leg, 1420000);
    EXPECT_LT(first_leg, 1450000);
    EXPECT_EQ(path_distance(route, 2) / 1000, 7031);
}

// Legs to the metre, on the sphere every distance shown is measured on.
TEST(PathDistance, LegsToTheMetre)
{
    struct Case {
        double from_latitude, from_longitude, to_latitude, to_longitude;
        int32_t metres;
    } cases[] = {
        {40.42, -74.0, 35.67, 139.75, 10889937},   // newyork - Tokyo
        {55.75, 37.7, 38.53, -77.02, 7868439},     // Moscow - Washington
        {21.32, -157.83, -33.92, 151.17, 8184783}, // Honolulu - Sydney
    };
    for (const Case &c : cases) {
        clear_route();
        place_hop(0, c.from_latitude, c.from_longitude);
        place_hop(1, c.to_latitude, c.to_longitude);
        EXPECT_EQ(path_distance(route, 1), c.metres) << c.from_latitude << " " << c.from_longitude;
    }
}

TEST(PathDistance, HopsAtOnePlaceAddNothing)
{
    clear_route();
    place_hop(0, 57.7, 11.97);
    place_hop(1, 57.7, 11.97);
    place_hop(2, 59.33, 18.08);
    place_hop(3, 59.33, 18.08); // a hop that borrowed the one before
    EXPECT_EQ(path_distance(route, 1), 0);
    EXPECT_EQ(path_distance(route, 3), path_distance(route, 2));
    EXPECT_GT(path_distance(route, 2), 0);
    // A short leg adds its own length, to the metre.
    place_hop(1, 57.7, 11.98);
    EXPECT_EQ(path_distance(route, 1), 595);
}

TEST(PathDistance, OppositePointsAndTheEndOfTheList)
{
    clear_route();
    place_hop(0, 0, 0);
    place_hop(1, 0, 180);
    int32_t half = path_distance(route, 1);
    EXPECT_NEAR(half, 40075017 / 2, 20);
    EXPECT_EQ(path_distance(route, -1), 0);
    EXPECT_EQ(path_distance(route, HOST_LIST_SIZE + 5), path_distance(route, HOST_LIST_SIZE - 1));
}

// A hop that no source knows has no place, whatever its record holds: the
// route runs from the placed hop before it to the placed one after it, and
// begins at the first placed hop (a first hop at a private address that
// nothing places made the route start in the Gulf of Guinea, at 0 N 0 E).
TEST(PathDistance, HopsWithoutAPlaceAddNothing)
{
    struct Case {
        const char *what;
        int unplaced; // the record that no source knows, at 0 N 0 E
    } cases[] = {
        {"first hop unknown", 0},
        {"hop between two places unknown", 2},
    };
    for (const Case &c : cases) {
        clear_route();
        int next = 0;
        for (int i = 0; i < 4; i++) {
            if (i == c.unplaced) {
                place_hop(i, 0, 0, SOURCE_NONE);
                continue;
            }
            const double places[][2] = {{59.33, 18.08}, {51.5, -0.17}, {40.42, -74.0}};
            place_hop(i, places[next][0], places[next][1]);
            next++;
        }
        EXPECT_EQ(path_distance(route, 3) / 1000, 7031) << c.what;
        EXPECT_EQ(path_distance(route, c.unplaced), c.unplaced == 0 ? 0 : path_distance(route, 1))
            << c.what;
    }
}
