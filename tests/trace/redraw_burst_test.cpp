// When the globe is redrawn while hops arrive: hops that come together are
// drawn together, and a trace whose hops come one by one shows each of them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/main_window.h"
#include "globe/scene.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "trace/trace_fixture.h"
#include "trace/trace.h"

namespace {

// The number of hops stored at each redraw since the counting began.
std::vector<int> redraws;

void count_redraw()
{
    redraws.push_back(window_trace().hop_count());
}

class RedrawBurst : public TraceTest {
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        redraws.clear();
        globe_view().redrawn = count_redraw;
    }
    void TearDown() override
    {
        globe_view().redrawn = nullptr;
        TraceTest::TearDown();
    }
};

std::string hop_line(int hop)
{
    char line[96];
    snprintf(line, sizeof line, "%2d  r%d.example.net (10.0.%d.1)  %d.5 ms  1.0 ms\\n", hop, hop,
             hop, hop);
    return line;
}

} // namespace

// Thirty hops in one piece of output, as a finished listing gives them: the
// rows are all there and the globe was drawn a few times, not once a hop.
TEST_F(RedrawBurst, HopsThatArriveTogetherAreDrawnTogether)
{
    std::string listing;
    for (int hop = 1; hop <= 30; hop++)
        listing += hop_line(hop);
    write_stand_in("printf '" + listing + "'\n");
    begin_trace(window_trace(), trace_of_target("far.example"));
    ASSERT_TRUE(wait_for_trace_end());
    ASSERT_TRUE(wait_until([] { return !redraws.empty() && redraws.back() == 30; }));
    pump_events(100);
    EXPECT_EQ(hop_rows().size(), 30u);
    EXPECT_LE(redraws.size(), 3u) << "one redraw per hop";
    EXPECT_EQ(redraws.back(), 30) << "the last redraw shows every hop";
}

// A trace whose hops come one at a time: each row shows, and the globe is
// drawn with that hop, before the next hop's line is written.
TEST_F(RedrawBurst, ASlowTraceShowsEachHopAsItComes)
{
    std::string script;
    for (int hop = 1; hop <= 3; hop++)
        script += "printf '" + hop_line(hop) + "'\nuntil [ -e \"$DIR/go" + std::to_string(hop) +
                  "\" ]; do sleep 0.02; done\n";
    write_stand_in(script);
    begin_trace(window_trace(), trace_of_target("far.example"));
    for (int hop = 1; hop <= 3; hop++) {
        SCOPED_TRACE("hop " + std::to_string(hop));
        ASSERT_TRUE(wait_until([&] { return hop_rows().size() == (size_t)hop; }));
        ASSERT_TRUE(wait_until([&] { return !redraws.empty() && redraws.back() == hop; }));
        EXPECT_EQ(window_trace().trace_running(), 1);
        write_file(dir.file("go" + std::to_string(hop)), "");
    }
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_EQ(hop_rows().size(), 3u);
}
