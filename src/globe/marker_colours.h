// The colours of the hops' markers by where their places came from, and the
// colour key that names each with what it says (for Help > Colours...).
// Window-free: the scene takes its materials from here.
#pragma once

// One colour of the key.
struct MarkerColour {
    float rgba[4];
    const char *name;    // untranslated catalogue key ("Green")
    const char *meaning; // untranslated catalogue key: what a marker of it says
};

// The key's rows, in the order it shows them: the surest places first.
constexpr int MARKER_COLOUR_COUNT = 6;
extern const MarkerColour marker_colours[MARKER_COLOUR_COUNT];

// The row of the markers of a hop placed by source (an InfoSource); red,
// no place, for a code out of range.
const MarkerColour &marker_colour(int source);

// The marks drawn around a marker, which the key names after the colours:
// the outline of a hop whose place its round-trip time rules out, and the
// ring and glow of the selected hop (white, which no marker colour is).
enum MarkerMarkKind { MARK_IMPOSSIBLE, MARK_SELECTED, MARKER_MARK_COUNT };
extern const MarkerColour marker_marks[MARKER_MARK_COUNT];
