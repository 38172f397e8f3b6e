// Degree texts of the database files: reading and writing positions.
#include "db/degrees.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/blanks.h"
#include "model/fixed_text.h"

namespace {

constexpr int LATITUDE = 0;

// 1 for a letter that makes the value of this axis negative, 0 for one that
// keeps it, -1 for any other character (a letter of the other axis included).
int hemisphere_sign(char c, int axis)
{
    if (axis == LATITUDE) {
        if (c == 'n' || c == 'N')
            return 0;
        if (c == 's' || c == 'S')
            return 1;
    } else {
        if (c == 'e' || c == 'E')
            return 0;
        if (c == 'w' || c == 'W')
            return 1;
    }
    return -1;
}

// The run of digits at text (after white space, as "%f" skips it) as the
// single-precision number "%f" would give, or -1 when no digit is there. Only
// digits are taken: signs, points and exponents are not part of a degree text.
double read_number(const char *text)
{
    while (isspace((unsigned char)*text))
        text++;
    if (!isdigit((unsigned char)*text))
        return -1;
    double number = 0;
    for (; isdigit((unsigned char)*text); text++)
        number = number * 10 + (*text - '0');
    if (number > FLT_MAX)
        number = FLT_MAX;
    return (float)number;
}

// A value from 0 to below 10000 degrees cut to whole degrees, minutes and
// seconds, as format_degrees writes it, in seconds. Every part is at least
// 0, where a conversion to a whole number cuts as floor does (and costs no
// call): the loader asks this for each degree text.
long cut_seconds(double value)
{
    long whole = (long)value;
    double rest = (value - (double)whole) * 60;
    long minute = (long)rest;
    rest = (rest - (double)minute) * 60;
    return whole * 3600 + minute * 60 + (long)rest;
}

// True when value cuts to the whole numbers parts (as cut_seconds cuts it):
// its steps with the numbers put in for the whole parts, each step's
// result compared rather than waited for. The loader asks this for each
// degree text; false tells nothing.
bool cuts_to(double value, const double parts[3])
{
    double rest = (value - parts[0]) * 60, last = (rest - parts[1]) * 60;
    return value >= parts[0] && value < parts[0] + 1 && rest >= parts[1] && rest < parts[1] + 1 &&
           last >= parts[2] && last < parts[2] + 1;
}

// The next double up from a finite value of 0 or more: its bits as a
// number, one up (nextafter toward infinity, without the call).
double next_up(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    bits++;
    memcpy(&value, &bits, sizeof bits);
    return value;
}

} // namespace

// The sum of a text of degrees, minutes and seconds can come out a hair
// below the place it names ("4 4 0n" sums to a value that cuts to 4 3 59).
// A personal file is written again from what was read at every add, so
// such a text would creep a second south or west per rewrite. The value
// is raised by the few units in the last place that make it cut to the
// text it was read from; it stays within a rounding of the sum.
double value_written_as(double value, const double parts[3])
{
    if (parts[0] < 0 || parts[1] < 0 || parts[2] < 0 || parts[0] >= 10000 || parts[1] >= 60 ||
        parts[2] >= 60 || !(value >= 0))
        return value;
    long text = (long)parts[0] * 3600 + (long)parts[1] * 60 + (long)parts[2];
    double raised = value;
    for (int step = 0;; step++) {
        if (cuts_to(raised, parts))
            return raised;
        long cut = cut_seconds(raised);
        if (cut == text)
            return raised;
        if (cut > text || step == 8)
            return value;
        raised = next_up(raised);
    }
}

double parse_degrees(const char *text, int axis)
{
    double value = 0;
    double weight = 1;
    if (text == nullptr)
        return 0;
    const char *position = text;
    // The numbers of the first rounds, -1 where a round had none.
    double parts[3] = {-1, -1, -1};
    for (int round = 0;; round++) {
        double number = read_number(position);
        if (number >= 0)
            value += number * weight;
        if (round < 3)
            parts[round] = number;
        const char *round_start = position;
        if (is_blank(*position))
            while (is_blank(*position))
                position++;
        while (isdigit((unsigned char)*position))
            position++;
        int sign = hemisphere_sign(*position, axis);
        if (sign >= 0) {
            if (round == 2)
                value = value_written_as(value, parts);
            return sign ? -value : value;
        }
        // The end of the text, or a character that is neither blank, digit
        // nor a letter of this axis: the text has no letter, and the value so
        // far stands, north or east.
        if (*position == '\0' || position == round_start)
            return value;
        weight /= 60;
    }
}

char *format_degrees(double value, int axis)
{
    char letter;
    if (axis == LATITUDE)
        letter = value < 0 ? 's' : 'n';
    else
        letter = value < 0 ? 'w' : 'e';
    if (std::isnan(value))
        value = 0;
    value = std::fabs(value);

    int degrees, minutes, seconds;
    // The nearest second: a typed 59.4 is 59 24 0n, although its binary
    // value lies a hair below and a cut would write 59 23 59n. A value read
    // from a degree text is within a rounding of it, so it is written as the
    // same text again.
    long total = value < 10000 ? std::lround(value * 3600) : LONG_MAX;
    if (total >= 10000L * 3600) {
        // Only a mistyped number gets here; the largest text that fits the
        // 12 bytes stands in for it.
        degrees = 9999;
        minutes = 59;
        seconds = 59;
    } else {
        degrees = (int)(total / 3600);
        minutes = (int)(total / 60 % 60);
        seconds = (int)(total % 60);
        // Less than half a second from the equator or the meridian is
        // written as zero, which has no hemisphere of its own: "0 0 0s"
        // would read back as a different text than it was written from.
        if (total == 0)
            letter = axis == LATITUDE ? 'n' : 'e';
    }

    char formatted[40];
    snprintf(formatted, sizeof formatted, "%d %d %d%c", degrees, minutes, seconds, letter);
    char *text = (char *)malloc(12);
    if (text != nullptr)
        copy_text(text, 12, formatted);
    return text;
}
