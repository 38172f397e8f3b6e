// The core's hooks for tests that run it without a window: what it tells is
// recorded instead of shown.
#include "support/hook_recorder.h"

std::vector<std::string> recorded_notices;
std::vector<std::pair<HopChange, int>> recorded_hop_changes;

namespace {

void record_notice(const char *text)
{
    recorded_notices.push_back(text);
}

void record_hops_changed(HopChange change, int index)
{
    recorded_hop_changes.emplace_back(change, index);
}

} // namespace

void record_core_hooks()
{
    core_hooks.notice = record_notice;
    core_hooks.hops_changed = record_hops_changed;
    recorded_notices.clear();
    recorded_hop_changes.clear();
}
