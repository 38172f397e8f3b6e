// Degree texts: a position's latitude or longitude as the database files
// hold it, "57 42 30n".
#pragma once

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
