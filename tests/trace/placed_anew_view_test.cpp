// A hop placed anew by a later hop, in the main window: the stand-in
// traceroute prints its hops one at a time, Record info shows the first hop
// while the second arrives, and follows it to its final place; the globe is
// drawn once for the burst. The real toolkit under the X server in DISPLAY.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialog_fixture.h"
#include "globe/scene.h"
#include "locate/location_sources.h"
#include "locate/name_hints.h"
#include "support/gtk_harness.h"
#include "support/printed.h"
#include "trace/trace.h"
#include "trace/trace_fixture.h"

namespace {

const char DICTIONARY[] = "# hopglobe place hints 1\n"
                          "kingston\tn\t18.00\t-76.79\tJM\t01\tKingston\t937700\n"
                          "kingston\tn\t51.41\t-0.30\tGB\tENG\tKingston upon Thames\t43000\n"
                          "lhr\ta\t51.47\t-0.46\tGB\tENG\tLondon\t2000000\n";

std::vector<int> redraws; // the number of hops at each redraw

void count_redraw()
{
    redraws.push_back(window_trace().hop_count());
}

class PlacedAnew : public TraceTest {
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        ASSERT_TRUE(write_file(dir.file(PLACE_HINTS_FILE), DICTIONARY));
        printed([&] {
            window_sources().place_hints = open_place_hints(dir.file(PLACE_HINTS_FILE).c_str());
        });
        ASSERT_EQ(place_hint_count(window_sources().place_hints.get()), 3);
        redraws.clear();
        globe_view().redrawn = count_redraw;
    }
    void TearDown() override
    {
        globe_view().redrawn = nullptr;
        close_extra_windows();
        window_sources().place_hints.reset();
        TraceTest::TearDown();
    }
};

TEST_F(PlacedAnew, RecordInfoAndTheGlobeShowTheFinalPlace)
{
    write_stand_in("printf ' 1  ge-2.kingston.beta.net (203.0.113.70)  60.0 ms  60.2 ms\\n'\n"
                   "until [ -e \"$DIR/go\" ]; do sleep 0.02; done\n"
                   "printf ' 2  ae-1.lhr.beta.net (203.0.113.71)  61.0 ms  61.1 ms\\n'\n"
                   "until [ -e \"$DIR/end\" ]; do sleep 0.02; done\n");
    begin_trace(window_trace(), trace_of_target("far.example"));
    ASSERT_TRUE(wait_until([] { return hop_rows().size() == 1; }));
    click_row(0, true);
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value_text(dialog, "Info:"), "Kingston, JM");

    // The second hop is the same operator's, in London: the first was in
    // England after all.
    ASSERT_TRUE(wait_until([] { return !redraws.empty(); }));
    redraws.clear();
    write_file(dir.file("go"), "");
    ASSERT_TRUE(wait_until([] { return hop_rows().size() == 2; }));
    ASSERT_TRUE(wait_until([&] {
        return value_text(dialog, "Info:") == "Kingston upon Thames, GB";
    })) << value_text(dialog, "Info:");
    EXPECT_EQ(value_text(dialog, "Latitude:"), "51.410000");
    EXPECT_NE(value_text(dialog, "Accuracy:").find("\"kingston\" → Kingston upon Thames, GB."),
              std::string::npos)
        << value_text(dialog, "Accuracy:");
    ASSERT_TRUE(wait_until([] { return !redraws.empty() && redraws.back() == 2; }));
    pump_events(100);
    EXPECT_EQ(std::count(redraws.begin(), redraws.end(), 2), 1)
        << "the new hop and the hop placed anew are drawn together";
    write_file(dir.file("end"), "");
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_DOUBLE_EQ(window_trace().hop_record(0).latitude, 51.41);
}

} // namespace
