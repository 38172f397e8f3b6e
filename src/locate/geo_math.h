// The degree factors and the distances of the route.
#pragma once

#include <cstdint>

// The program's own factors between degrees and radians for the points it
// draws (the globe, the markers, the arcs): not pi/180 and 180/pi in full,
// and not each other's inverse. Distances are measured with pi/180 in full.
constexpr double DEGREE_TO_RADIAN = 0.017453;
constexpr double RADIAN_TO_DEGREE = 57.29578;

// The radius of the one sphere every distance the program shows is measured
// on (the route length, the distance from the first hop, the plausibility
// bound's): 6378.137 km, the equator's.
constexpr double EARTH_RADIUS_KM = 6378.137;

// A position a hop can stand at: both degrees finite, the latitude within
// -90 ... 90 and the longitude within -180 ... 180. Every source checks its
// positions with it, so a damaged or hostile file (a "nan", an "inf", a
// latitude of 200) places no hop.
bool on_earth(double latitude, double longitude);

// Great-circle distance in km between two positions in degrees on that
// sphere (haversine, well-conditioned for near and far points alike).
double great_circle_km(double latitude1, double longitude1, double latitude2, double longitude2);

// Route length in whole metres from record 0 through record n (n <= 0: 0)
// of list, HOST_LIST_SIZE records shaped like the host list: the sum of the
// legs' great_circle_km from each placed hop (hop_is_placed) to the next,
// each to the nearest metre. Hops without a place of their own (silent,
// unknown, off the earth) add nothing, wherever they stand in the route.
struct HostRecord;
int32_t path_distance(const HostRecord *list, int n);
