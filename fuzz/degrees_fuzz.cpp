// Degree texts: parse_degrees of any text, format_degrees of any value, and
// the round trip that every write and read of a database file makes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/degrees.h"
#include "fuzz_input.h"

namespace {

// A text that format_degrees made: "%d %d %d%c", within its 12 bytes.
std::string checked_format(double value, int axis)
{
    char *text = format_degrees(value, axis);
    if (text == nullptr)
        fuzz_failure("format_degrees gave no text");
    size_t length = strnlen(text, 12);
    std::string result(text, length);
    free(text);
    int degrees, minutes, seconds;
    char letter;
    if (length >= 12 ||
        sscanf(result.c_str(), "%d %d %d%c", &degrees, &minutes, &seconds, &letter) != 4 ||
        degrees < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
        !strchr(axis == 0 ? "ns" : "ew", letter))
        fuzz_failure("format_degrees", result);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    for (int axis = 0; axis < 2; axis++) {
        double value = parse_degrees(text.c_str(), axis);
        if (std::isnan(value))
            fuzz_failure("parse_degrees gave NaN", text);
        // Writing what was read, reading it back and writing it again must
        // give the same line: a personal file rewritten at every add must
        // not let its positions creep.
        std::string written = checked_format(value, axis);
        double again = parse_degrees(written.c_str(), axis);
        std::string rewritten = checked_format(again, axis);
        // A value a hair below zero is written "0 0 0s", which reads as
        // -0 and is written "0 0 0n": the same place.
        if (rewritten != written && parse_degrees(rewritten.c_str(), axis) != again)
            fuzz_failure("degree round trip", written + " -> " + rewritten);
    }
    // Any double, NaN and infinities included, as the dialogs can hand over.
    if (size >= sizeof(double)) {
        double value;
        memcpy(&value, data, sizeof value);
        checked_format(value, 0);
        checked_format(value, 1);
    }
    return 0;
}
