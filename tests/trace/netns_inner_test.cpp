// Run by trace_netns_test inside the first namespace of its route: the real
// traceroute through two routers, read into the real hop list.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "support/gtk_harness.h"
#include "trace/host_list.h"
#include "trace/netns_route.h"
#include "trace/trace_fixture.h"
#include "trace/trace_runner.h"
#include "trace/trace_state.h"

TEST(NetnsRoute, EveryHopIsARow)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    strcpy(trace_target, NETNS_TARGET);
    start_trace(0);
    ASSERT_TRUE(wait_until([] { return !trace_stream_open(); }, 30000));

    std::vector<Row> expected;
    for (int i = 0; i < NETNS_HOP_COUNT; i++)
        expected.push_back({std::to_string(i), NETNS_HOPS[i].name, NETNS_HOPS[i].address});
    EXPECT_EQ(hop_rows(), expected);
    EXPECT_EQ(hop_count(), NETNS_HOP_COUNT);
    for (int i = 0; i < NETNS_HOP_COUNT; i++) {
        EXPECT_STREQ(host_list[i].name, NETNS_HOPS[i].name);
        EXPECT_STREQ(host_list[i].address, NETNS_HOPS[i].address);
    }
    EXPECT_EQ(trace_running, 0);
    EXPECT_EQ(progress_text(), " ");
}
