// A trace's host list: what each operation changes and what it tells.
#include <cstdio>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/host_list.h"
#include "support/hook_recorder.h"
#include "trace/trace.h"

namespace {

using Told = std::vector<std::pair<HopChange, int>>;

HostRecord hop(const char *name, double latitude)
{
    HostRecord record = {};
    record.valid = 1;
    record.latitude = latitude;
    snprintf(record.name, sizeof record.name, "%s", name);
    return record;
}

class HostListTest : public testing::Test {
protected:
    void SetUp() override { clear_recorded_hooks(); }
    Trace trace{recorder_hooks()};
};

// Every change tells the hooks once, itself; a change outside the list
// changes and tells nothing.
TEST_F(HostListTest, EachOperationTellsItsChangeOnce)
{
    HostList route = {};
    route[0] = hop("a.example", 1);
    route[1] = hop("b.example", 2);
    route[2] = hop("c.example", 3);
    struct {
        const char *what;
        void (*change)(Trace &t, const HostRecord *route);
        Told told;
        int hops; // hop_count afterwards
    } cases[] = {
        {"store",
         [](Trace &t, const HostRecord *r) { t.store_hop(0, r[0]); },
         {{HOP_STORED, 0}},
         1},
        {"store outside",
         [](Trace &t, const HostRecord *r) { t.store_hop(HOST_LIST_SIZE, r[0]); },
         {},
         1},
        {"store together",
         [](Trace &t, const HostRecord *r) { t.store_hops(r, 1, 2); },
         {{HOP_STORED, 2}},
         3},
        {"move",
         [](Trace &t, const HostRecord *) { t.move_hop(1, 50, 60, 8); },
         {{HOP_MOVED, 1}},
         3},
        {"move outside", [](Trace &t, const HostRecord *) { t.move_hop(-1, 50, 60, 8); }, {}, 3},
        {"select", [](Trace &t, const HostRecord *) { t.select_hop(2); }, {{HOP_SELECTED, 2}}, 3},
        {"select none",
         [](Trace &t, const HostRecord *) { t.select_hop(-1); },
         {{HOP_SELECTED, -1}},
         3},
        {"clear",
         [](Trace &t, const HostRecord *) { t.reset_host_list(); },
         {{HOPS_CLEARED, -1}},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        recorded_hop_changes.clear();
        c.change(trace, route);
        EXPECT_EQ(recorded_hop_changes, c.told);
        EXPECT_EQ(trace.hop_count(), c.hops);
    }
}

TEST_F(HostListTest, MovingChangesOnlyThePosition)
{
    trace.store_hop(0, hop("a.example", 1));
    trace.move_hop(0, 52.25, 4.5, 8);
    const HostRecord &moved = trace.hop_record(0);
    EXPECT_EQ(moved.latitude, 52.25);
    EXPECT_EQ(moved.longitude, 4.5);
    EXPECT_EQ(moved.info_source, 8);
    EXPECT_STREQ(moved.name, "a.example");
    EXPECT_EQ(moved.valid, 1);
}

// At most one hop is selected, only selecting changes the mark (storing a
// hop again keeps it), and a reset clears it.
TEST_F(HostListTest, OneHopIsSelectedAtMost)
{
    HostList route = {};
    for (int i = 0; i < 6; i++)
        route[i] = hop("r.example", i);
    trace.store_hops(route, 0, 5);
    EXPECT_EQ(trace.selected_hop(), -1);
    trace.select_hop(3);
    trace.select_hop(5);
    int marked = 0;
    for (const HostRecord &r : trace.host_records())
        marked += r.selected;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(trace.selected_hop(), 5);

    trace.store_hop(5, route[5]); // the copy has no mark
    trace.store_hop(4, hop("other.example", 9));
    EXPECT_EQ(trace.selected_hop(), 5);
    trace.select_hop(HOST_LIST_SIZE);
    EXPECT_EQ(trace.selected_hop(), -1);
    trace.select_hop(0);
    trace.reset_host_list();
    EXPECT_EQ(trace.selected_hop(), -1);
}

TEST_F(HostListTest, ReadingOutsideTheListGivesAnEmptyRecord)
{
    trace.store_hop(0, hop("a.example", 1));
    for (int index : {-1, HOST_LIST_SIZE, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(trace.hop_record(index).valid, 0);
        EXPECT_STREQ(trace.hop_record(index).name, "");
    }
    EXPECT_STREQ(trace.hop_record(0).name, "a.example");
}

// Two traces keep two lists, and each hook call brings back the data its
// table was filled with and names the trace whose hops changed.
TEST(TraceHooks, EachTraceTellsItsOwnDataAndItself)
{
    struct Heard {
        std::vector<std::pair<const Trace *, HopChange>> changes;
    } heard_a, heard_b;
    CoreHooks hooks;
    hooks.hops_changed = [](void *data, const Trace &trace, HopChange change, int) {
        static_cast<Heard *>(data)->changes.emplace_back(&trace, change);
    };
    hooks.data = &heard_a;
    Trace a(hooks);
    hooks.data = &heard_b;
    Trace b(hooks);

    a.store_hop(0, hop("a.example", 1));
    b.store_hop(0, hop("b.example", 2));
    b.store_hop(1, hop("c.example", 3));
    a.reset_host_list();

    using Heard2 = std::vector<std::pair<const Trace *, HopChange>>;
    EXPECT_EQ(heard_a.changes, (Heard2{{&a, HOP_STORED}, {&a, HOPS_CLEARED}}));
    EXPECT_EQ(heard_b.changes, (Heard2{{&b, HOP_STORED}, {&b, HOP_STORED}}));
    EXPECT_EQ(a.hop_count(), 0);
    EXPECT_EQ(b.hop_count(), 2);
    EXPECT_STREQ(b.hop_record(0).name, "b.example");
}

} // namespace
