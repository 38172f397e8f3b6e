// The colour key: each place's source has a colour of it, and the key names
// every colour a marker can have, each once.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "globe/marker_colours.h"
#include "locate/resolver.h"

namespace {

const MarkerColour &red()
{
    return marker_colour(SOURCE_NONE);
}

TEST(MarkerColours, EverySourceHasItsColourInTheKey)
{
    std::set<const MarkerColour *> used;
    for (int source = SOURCE_NONE; source < SOURCE_COUNT; source++) {
        SCOPED_TRACE(source);
        const MarkerColour &row = marker_colour(source);
        ASSERT_GE(&row, &marker_colours[0]);
        ASSERT_LT(&row, &marker_colours[MARKER_COLOUR_COUNT]);
        // Only a hop without a place is red: a new source must say its colour.
        EXPECT_EQ(&row == &red(), source == SOURCE_NONE);
        used.insert(&row);
    }
    EXPECT_EQ(used.size(), (size_t)MARKER_COLOUR_COUNT) << "a colour of the key no marker has";
    EXPECT_EQ(&marker_colour(-1), &red());
    EXPECT_EQ(&marker_colour(SOURCE_COUNT), &red());
    // Each colour once, each named and explained.
    for (int i = 0; i < MARKER_COLOUR_COUNT; i++) {
        EXPECT_GT(strlen(marker_colours[i].name), 0u);
        EXPECT_GT(strlen(marker_colours[i].meaning), 0u);
        for (int j = 0; j < i; j++)
            EXPECT_NE(memcmp(marker_colours[i].rgba, marker_colours[j].rgba, sizeof(float) * 3), 0)
                << marker_colours[i].name << " and " << marker_colours[j].name;
    }
}

} // namespace
