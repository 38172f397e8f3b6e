// The scene's hop walk: which markers and arcs the hops of a trace become.
// Window-free; the GL layer turns each call into a sphere or a tube.
#pragma once

#include "model/host_list.h"

// Two consecutive hops lie apart when latitude or longitude differ by more.
constexpr float ARC_SPACING_DEGREES = 3.0f;

// A marker is a sphere of this radius (the globe's is 1) whose centre lies
// one diameter further out per level.
constexpr float MARKER_RADIUS = 0.03f;
constexpr float MARKER_STEP = 0.06f;
// The wire spheres around a marker: the outline of an impossible place and
// the selected hop's ring; the ring is the widest thing drawn for a marker.
constexpr float IMPOSSIBLE_OUTLINE_RADIUS = 0.05f;
constexpr float SELECTION_RING_RADIUS = 0.065f;

class HopWalkSink {
public:
    virtual ~HopWalkSink() = default;
    // A marker of hop name at level (0 on the surface, each level one
    // marker diameter higher), coloured by source.
    virtual void marker(int name, float latitude, float longitude, int level, int selected,
                        int source) = 0;
    // A tube from hop 1 to hop 2.
    virtual void arc(float latitude1, float longitude1, float latitude2, float longitude2) = 0;
};

// Walks records 0.. while valid (at most HOST_LIST_SIZE): hops without a
// position stack red at the next located place, or over the midpoint of
// the arc leading to it; hops within ARC_SPACING_DEGREES pile up in a
// column; trailing unlocated hops are stacked only once the trace has ended
// (trace_running 0).
void walk_hops(const HostRecord *records, int trace_running, HopWalkSink &sink);
