// Degree texts and the route length.
#pragma once

#include <cstdint>

// The program's own factors between degrees and radians for the points it
// draws (the globe, the markers, the arcs): not pi/180 and 180/pi in full,
// and not each other's inverse. Distances are measured with pi/180 in full.
constexpr double DEGREE_TO_RADIAN = 0.017453;
constexpr double RADIAN_TO_DEGREE = 57.29578;

// The value in degrees of a degree text such as "57 42 30n" (axis 0) or
// "11 58 0w" (axis 1): whole numbers weighted 1, 1/60, 1/3600 ..., negative
// for s and w. A text without a letter of the axis ends at its first other
// character (or its end) and gives the value read so far, positive.
double parse_degrees(const char *text, int axis);

// The value of a text of exactly three numbers (parts: degrees, minutes,
// seconds) whose weighted sum is value, as parse_degrees gives it: raised by
// the few units in the last place that make format_degrees write the same
// numbers again.
double value_written_as(double value, const double parts[3]);

// The degree text "%d %d %d%c" of value, to the nearest second: a new
// 12-byte text that the caller releases with free(), null without memory.
// Values of 10000 degrees and more are written as 9999 59 59.
char *format_degrees(double value, int axis);

// The radius of the one sphere every distance the program shows is measured
// on (the route length, the distance from the first hop, the plausibility
// bound's): 6378.137 km, the equator's.
constexpr double EARTH_RADIUS_KM = 6378.137;

// Great-circle distance in km between two positions in degrees on that
// sphere (haversine, well-conditioned for near and far points alike).
double great_circle_km(double latitude1, double longitude1, double latitude2, double longitude2);

// Route length in whole metres from record 0 through record n (n <= 0: 0):
// the sum of its legs' great_circle_km, each to the nearest metre.
int32_t path_distance(int n);
// The same over list, HOST_LIST_SIZE records shaped like the host list.
struct HostRecord;
int32_t path_distance_of(const HostRecord *list, int n);
