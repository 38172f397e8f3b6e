// The hop list's best-time column with the real parser and toolkit: a
// listing read as a trace reads it, its times shown as the listing wrote
// them, and the Record info dialog showing the same value.
#include <fcntl.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialog_fixture.h"
#include "dialogs/dialogs.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

namespace {

std::vector<std::string> time_column()
{
    std::vector<std::string> texts;
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    for (int row = 0; row < list->rows; row++) {
        gchar *text = nullptr;
        gtk_clist_get_text(list, row, HOP_TIME_COLUMN, &text);
        texts.push_back(text ? text : "(none)");
    }
    return texts;
}

// The value beside caption in the shown Record info dialog.
std::string record_info_value(const char *caption)
{
    GtkWidget *dialog = record_info_window();
    return dialog ? value_text(dialog, caption) : "(no dialog)";
}

class HopListTimes : public WindowTest {
protected:
    TempDir dir;
};

TEST_F(HopListTimes, BestTimeAsTheListingWroteItAndEmptyWithout)
{
    struct Case {
        const char *kind;
        const char *listing;
        std::vector<std::string> column;
    } cases[] = {
        {"traceroute",
         "traceroute to host.example.org (203.0.113.200), 30 hops max, 60 byte packets\n"
         " 1  router.lan (192.0.2.254)  0.420 ms  0.391 ms\n"
         " 2  * *\n"
         " 3  r3.example.net (198.51.100.33)  9.118 ms r3b.example.net (198.51.100.34)  9.0 ms\n"
         " 4  r4.example.net (198.51.100.40)  *  12 ms\n"
         " 5  host.example.org (203.0.113.200)  172.406 ms !H  172.377 ms !H\n",
         {"0.391", "", "9.0", "12", "172.377"}},
        {"mtr report",
         "Start: 2026-12-23T06:26:21+0000\n"
         "HOST: desk                        Loss%   Snt   Last   Avg  Best  Wrst StDev\n"
         "  1.|-- router.lan                 0.0%    10    0.5   0.5   0.42  0.7   0.1\n"
         "  2.|-- ???                       100.0    10    0.0   0.0   0.0   0.0   0.0\n"
         "  3.|-- rtr1.roma.example.it       0.0%    10   41.5  41.5  41.4  41.7   0.1\n",
         {"0.42", "", "41.4"}},
        {"tracepath",
         " 1?: [LOCALHOST]                      pmtu 1500\n"
         " 1:  router.lan (192.0.2.254)   0.042ms\n"
         " 2:  no reply\n"
         " 3:  rtr1.roma.example.it (203.0.113.80)   41.512ms reached\n",
         {"0.042", "", "41.512"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(read_listing_as_trace(dir, c.listing));
        EXPECT_STREQ(gtk_clist_get_column_title(GTK_CLIST(the_window().hop_list), HOP_TIME_COLUMN),
                     "Best ms");
        EXPECT_EQ(time_column(), c.column);
    }

    // Record info shows the value of the list with its unit; a silent hop
    // has none.
    ASSERT_TRUE(read_listing_as_trace(dir, cases[0].listing));
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    EXPECT_EQ(record_info_value("Best time:"), "0.391 ms");
    EXPECT_EQ(record_info_value("Ping time:"), "0 ms") << "the whole milliseconds stay";
    gtk_clist_select_row(GTK_CLIST(the_window().hop_list), 1, 0);
    settle_display();
    EXPECT_EQ(record_info_value("Best time:"), "N/a");
    record_info_dialog(window_trace(), window_sources(), 1);
}

} // namespace
