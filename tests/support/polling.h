// Waiting for a state that another process brings about (a window shown, a
// marker drawn), by asking again after a pause.
#pragma once

#include <functional>

// Asks done, and again after each pause of interval_ms, until it says yes
// or pauses of timeout_ms in all have passed; true when it said yes. Counts
// the pauses, not the time done itself takes (a screenshot, a run of
// xdotool), so that a slow machine asks as often as a fast one. A timeout
// of 0 asks once.
bool poll_until(const std::function<bool()> &done, int timeout_ms, int interval_ms = 100);
