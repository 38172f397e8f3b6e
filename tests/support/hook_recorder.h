// What the core told during a window-free test, recorded by the hooks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/core_hooks.h"

extern std::vector<std::string> recorded_notices; // texts of the notice hook
// (change, index) of every call of the hops_changed hook, in order.
extern std::vector<std::pair<HopChange, int>> recorded_hop_changes;
// Every call of the window_trace().trace_running() hook, in order.
extern std::vector<int> recorded_running;

// Hooks that record into the lists above.
CoreHooks recorder_hooks();

// Fills the dialogs' hook table (core_hooks) with the recorder and empties
// the record.
void clear_recorded_hooks();
