#include <string>

#include <gtest/gtest.h>

#include "model/fixed_text.h"

namespace {

TEST(CopyText, CutsToTheFieldAndAlwaysTerminates)
{
    struct Case {
        const char *src;
        std::string expected; // what a 6-byte field holds
        int fitted;
    };
    const Case cases[] = {
        {"", "", 1},
        {"abcde", "abcde", 1},
        {"abcdef", "abcde", 0},
        {"abcdefghijklmnop", "abcde", 0},
        {nullptr, "", 1},
        // "aböcd": the cut at 5 bytes falls after the whole of the two-byte ö.
        {"ab\xc3\xb6"
         "cd",
         "ab\xc3\xb6"
         "c",
         0},
        // "abcdö": the ö would be split, so it is left out with the rest.
        {"abcd\xc3\xb6", "abcd", 0},
        // A four-byte character cut after its first byte.
        {"abcd\xf0\x9f\x8c\x8d", "abcd", 0},
    };
    for (const Case &c : cases) {
        char field[6];
        memset(field, 'x', sizeof field);
        EXPECT_EQ(copy_text(field, c.src), c.fitted) << (c.src ? c.src : "(null)");
        EXPECT_EQ(std::string(field), c.expected);
    }
}

TEST(CopyText, NeverWritesPastTheField)
{
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    copy_text(buffer, 4, "a long text");
    EXPECT_EQ(std::string(buffer, 4), std::string("a l\0", 4));
    EXPECT_EQ(std::string(buffer + 4, 4), "####");
    EXPECT_EQ(copy_text(buffer, 0, "x"), 0);
    EXPECT_EQ(buffer[0], 'a');
}

} // namespace
