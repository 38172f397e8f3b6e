// Every dialog of the program stands on the main window.
#include <string>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "widgets/message_box.h"
#include "dialogs/dialogs.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "dialogs/listing_dialogs.h"
#include "dialogs/new_trace_dialog.h"
#include "trace/trace.h"

namespace {

TEST(DialogParent, EveryDialogIsTransientForTheMainWindow)
{
    open_main_window();
    window_trace().reset_host_list();
    HostRecord first = {};
    first.valid = 1;
    window_trace().store_hop(0, first);
    struct {
        const char *what;
        void (*open)();
    } dialogs[] = {
        {"message box", [] { message_box("a notice"); }},
        {"About box", [] { about_box(window_sources()); }},
        {"New trace", [] { new_trace_dialog(nullptr, &window_trace()); }},
        {"Record info", [] { record_info_dialog(window_trace(), window_sources(), 0); }},
        {"Add host", [] { add_host_dialog(window_sources()); }},
        {"Add net", [] { add_net_dialog(window_sources()); }},
        {"Add keyword", [] { add_keyword_dialog(window_sources()); }},
        {"Open listing", [] { open_listing_dialog(window_trace(), nullptr); }},
        {"Save listing", [] { save_listing_dialog(window_trace(), nullptr); }},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.what);
        close_extra_windows();
        d.open();
        settle_display();
        std::vector<GtkWidget *> shown = shown_windows(the_window().main_window);
        ASSERT_FALSE(shown.empty());
        for (GtkWidget *window : shown)
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(window)),
                      GTK_WINDOW(the_window().main_window));
    }
    close_extra_windows();
    window_trace().reset_host_list();
}

} // namespace
