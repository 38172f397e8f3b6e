// The listings of the kinds traceroute's own reader did not know, read as
// --stdio reads them (standard input is the listing, and the trace starts as
// start-up starts it) with the real toolkit: the hop list's rows, the host
// list's records, the Record info dialog and the route report agree with
// each other and with the rows the fixture must give
// (tests/trace/listings/NAME.rows: name, address, ms, AS, responders).
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialog_fixture.h"
#include "dialogs/dialogs.h"
#include "model/host_list.h"
#include "report/route_report.h"
#include "support/gtk_harness.h"
#include "support/process.h"
#include "trace/trace.h"

namespace {

const std::string FIXTURES = HOPGLOBE_SOURCE_DIR "/tests/trace/listings/";

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

std::string cell(int row, int column)
{
    gchar *text = nullptr;
    gtk_clist_get_text(GTK_CLIST(the_window().hop_list), row, column, &text);
    return text ? text : "(none)";
}

class StdioKinds : public WindowTest, public testing::WithParamInterface<const char *> {};

TEST_P(StdioKinds, RowsRecordsAndRecordInfoAgree)
{
    PersonalHome home;
    std::string name = GetParam();
    std::vector<std::string> expected = split(read_file(FIXTURES + name + ".rows"), '\n');
    if (!expected.empty() && expected.back().empty())
        expected.pop_back();
    ASSERT_FALSE(expected.empty());

    StandardInput input(StandardInput::File{FIXTURES + name + ".txt"});
    ASSERT_TRUE(input.opened());
    begin_trace(window_trace(), trace_of_listing(0, nullptr)); // as start-up does for --stdio
    bool ended = wait_until(
        [] { return !window_trace().trace_running() && !window_trace().trace_stream_open(); });
    input.restore();
    ASSERT_TRUE(ended);
    settle_display();

    ASSERT_EQ(window_trace().hop_count(), (int)expected.size());
    ASSERT_EQ(GTK_CLIST(the_window().hop_list)->rows, (int)expected.size());
    Route route = collect_route(window_trace().host_records(), "", 0);
    ASSERT_EQ(route.hops.size(), expected.size());
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < (int)expected.size(); i++) {
        std::vector<std::string> want = split(expected[i], '\t');
        ASSERT_EQ(want.size(), 5u) << expected[i];
        SCOPED_TRACE("hop " + std::to_string(i) + ": " + expected[i]);
        const HostRecord &record = window_trace().hop_record(i);
        EXPECT_EQ(record.name, want[0]);
        EXPECT_EQ(record.address, want[1]);
        EXPECT_EQ(std::to_string(record.ping_ms), want[2]);
        EXPECT_EQ(std::to_string(record.listing.as_number), want[3]);
        EXPECT_EQ(record.listing.responders, want[4]);

        EXPECT_EQ(cell(i, 0), std::to_string(i));
        EXPECT_EQ(cell(i, 1), record.name);
        EXPECT_EQ(cell(i, 2), record.address);
        EXPECT_EQ(cell(i, 3), record.listing.best_time);

        const RouteHop &hop = route.hops[i];
        EXPECT_EQ(hop.hop, i + 1);
        EXPECT_EQ(hop.name, record.name);
        EXPECT_EQ(hop.address, record.address);
        EXPECT_EQ(hop.ms, record.listing.best_time);
        EXPECT_EQ(hop.answered, record.answered);

        gtk_clist_select_row(GTK_CLIST(the_window().hop_list), i, 0);
        settle_display();
        ASSERT_EQ(record_info_window(), dialog);
        EXPECT_EQ(heading_text(dialog), "Database record for host nr " + std::to_string(i));
        EXPECT_EQ(value_text(dialog, "Hostname:"), record.name);
        EXPECT_EQ(value_text(dialog, "IP address:"), record.address);
        EXPECT_EQ(value_text(dialog, "Ping time:"), want[2] + " ms");
        EXPECT_EQ(value_text(dialog, "AS in listing:"), want[3] == "0" ? "N/a" : "AS" + want[3]);
        EXPECT_EQ(value_text(dialog, "Other responders:"), want[4].empty() ? "N/a" : want[4]);
    }
}

std::string test_name(const testing::TestParamInfo<const char *> &info)
{
    std::string name = info.param;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(NewKinds, StdioKinds,
                         testing::Values("tracert", "tracert-d", "macos-a", "cisco-ios",
                                         "mtr-screen"),
                         test_name);
// A Markdown-linked paste, a localised tracert, a tracert pasted into one
// line, tracepath with its pmtu lines, RIPE Atlas, a phone app's CSV, and
// NextTrace, whose names come on the line after their hops: each row shows
// its hop's final texts.
INSTANTIATE_TEST_SUITE_P(PastedAndOtherTools, StdioKinds,
                         testing::Values("paste-markdown-links", "tracert-zh",
                                         "paste-one-line-tracert", "tracepath-pmtu",
                                         "atlas-examine", "csv-app", "nexttrace-names",
                                         "paste-code-comments", "tracepath-pmtu-last",
                                         "csv-columns"),
                         test_name);

} // namespace
