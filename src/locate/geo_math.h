// Degree texts and the route length.
#pragma once

#include <cstdint>

double parse_degrees(const char *text, int axis);

// The degree text "%d %d %d%c" of value: a new 12-byte text that the caller
// releases with free().
char *format_degrees(double value, int axis);

// Route length in whole metres from record 0 through record n.
int32_t path_distance(int n);
