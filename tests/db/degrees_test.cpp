// Degree texts as the database files hold them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/degrees.h"

namespace {

std::string formatted(double value, int axis)
{
    char *text = format_degrees(value, axis);
    std::string result = text ? text : "(null)";
    free(text);
    return result;
}

} // namespace

TEST(ParseDegrees, ReadsTheTextsOfTheFiles)
{
    struct Case {
        const char *text;
        int axis;
        double expected;
    } cases[] = {
        {"57 42 30n", 0, 57 + 42 / 60.0 + 30 / 3600.0},
        {"57 42 30N", 0, 57 + 42 / 60.0 + 30 / 3600.0},
        {"57 42 30 n", 0, 57 + 42 / 60.0 + 30 / 3600.0},
        {"33 55 47s", 0, -(33 + 55 / 60.0 + 47 / 3600.0)},
        {"11 58 0w", 1, -(11 + 58 / 60.0)},
        {"11 58 0E", 1, 11 + 58 / 60.0},
        {"57n", 0, 57},
        {"57 30 0 30n", 0, 57 + 30 / 60.0 + 30 / 216000.0},
        {"0 0 0e", 1, 0},
        {"179 59 59w", 1, -(179 + 59 / 60.0 + 59 / 3600.0)},
        {"59\t19\n47n", 0, 59 + 19 / 60.0 + 47 / 3600.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(parse_degrees(c.text, c.axis), c.expected, 1e-9) << c.text;
}

// Texts the files should not hold: the reading must end, and gives what it
// read so far.
TEST(ParseDegrees, EndsOnTextsWithoutTheirLetter)
{
    struct Case {
        const char *text;
        int axis;
        double expected;
    } cases[] = {
        {"", 0, 0},
        {"57 42", 0, 57.7},
        {"57 42 30e", 0, 57 + 42 / 60.0 + 30 / 3600.0}, // a longitude letter in a latitude
        {"57.5n", 0, 57},
        {"-57n", 0, 0},
        {"57 x 30n", 0, 57},
        {"nan", 1, 0},
        {"1e5n", 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(parse_degrees(c.text, c.axis), c.expected, 1e-9) << c.text;
}

TEST(FormatDegrees, WritesTheNearestSecond)
{
    struct Case {
        double value;
        int axis;
        const char *expected;
    } cases[] = {
        {59.33, 0, "59 19 48n"},
        {59.4, 0, "59 24 0n"}, // typed; its binary value lies a hair below
        {45.4166, 0, "45 25 0n"},
        {57.7, 0, "57 42 0n"},
        {-33.93, 0, "33 55 48s"},
        {18.08, 1, "18 4 48e"},
        {-179.999, 1, "179 59 56w"},
        {0, 0, "0 0 0n"},
        {0, 1, "0 0 0e"},
        {-0.5, 0, "0 30 0s"},
        // Less than half a second south or west of zero is zero, which is
        // written in the northern or eastern form ("0 0 0s" read back as
        // "0 0 0n", so the text changed at the next rewrite).
        {-0.4 / 3600, 0, "0 0 0n"},
        {-0.9 / 3600, 1, "0 0 1w"},
        {-0.0, 0, "0 0 0n"},
        {-1.4 / 3600, 0, "0 0 1s"},
        {59 + 59 / 60.0 + 59.7 / 3600, 0, "60 0 0n"},
        {-90, 0, "90 0 0s"},
        {12.0, 1, "12 0 0e"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatted(c.value, c.axis), c.expected) << c.value;
}

TEST(FormatDegrees, StaysWithinTwelveBytesForAnyValue)
{
    EXPECT_EQ(formatted(9999.5, 0), "9999 30 0n");
    EXPECT_EQ(formatted(123456789.0, 1), "9999 59 59e");
    EXPECT_EQ(formatted(-1e300, 1), "9999 59 59w");
    EXPECT_EQ(formatted(1.0 / 0.0, 0), "9999 59 59n");
    EXPECT_EQ(formatted(0.0 / 0.0, 1), "0 0 0e");
}

TEST(FormatDegrees, ReadingBackIsWithinHalfASecond)
{
    for (double value : {59.33, -33.93, 18.08, -179.999, 45.4166, 0.0001, 89.99999}) {
        for (int axis = 0; axis < 2; axis++) {
            double back = parse_degrees(formatted(value, axis).c_str(), axis);
            EXPECT_LE(std::abs(std::abs(value) - std::abs(back)), 0.5 / 3600.0 + 1e-12) << value;
        }
    }
}

// A personal file is written again from what was read at every add: a text
// the program wrote must read back to a value that writes the same text, or
// its positions creep a second per rewrite ("4 4 0n" once became "4 3 59n").
TEST(FormatDegrees, WhatWasReadIsWrittenAsItStood)
{
    int changed = 0;
    std::string first;
    for (int degrees : {0, 4, 59, 89, 90, 179, 180, 9999})
        for (int minutes = 0; minutes < 60; minutes++)
            for (int seconds = 0; seconds < 60; seconds++)
                for (int axis = 0; axis < 2; axis++) {
                    if (degrees + minutes + seconds == 0)
                        continue; // "0 0 0w" reads as -0, written "0 0 0e"
                    char text[40];
                    snprintf(text, sizeof text, "%d %d %d%c", degrees, minutes, seconds,
                             axis ? 'w' : 'n');
                    std::string again = formatted(parse_degrees(text, axis), axis);
                    if (again != text && changed++ == 0)
                        first = std::string(text) + " -> " + again;
                }
    EXPECT_EQ(changed, 0) << "first: " << first;
}
