// The core's hooks for tests that run it without a window: what it tells is
// recorded instead of shown.
#include "support/hook_recorder.h"

std::vector<std::string> recorded_notices;
std::vector<std::pair<HopChange, int>> recorded_hop_changes;
std::vector<int> recorded_running;

namespace {

void record_notice(void *, const char *text)
{
    recorded_notices.push_back(text);
}

void record_hops_changed(void *, const Trace &, HopChange change, int index)
{
    recorded_hop_changes.emplace_back(change, index);
}

void record_running(void *, const Trace &, int running)
{
    recorded_running.push_back(running);
}

} // namespace

CoreHooks recorder_hooks()
{
    CoreHooks hooks;
    hooks.notice = record_notice;
    hooks.hops_changed = record_hops_changed;
    hooks.trace_running = record_running;
    return hooks;
}

void clear_recorded_hooks()
{
    recorded_notices.clear();
    recorded_hop_changes.clear();
    recorded_running.clear();
}
