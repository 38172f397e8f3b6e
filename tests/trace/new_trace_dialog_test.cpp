// The New trace dialog with the real toolkit and a stand-in traceroute.
#include <algorithm>
#include <cstring>

#include <gtk/gtk.h>

#include "app/main_window.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "dialogs/new_trace_dialog.h"
#include "trace/trace_fixture.h"
#include "trace/trace.h"

namespace {

// A stand-in whose hop names carry the target, so rows show which trace
// they came from, and which then runs until it is ended.
const char *const NAMED_HOPS =
    "printf ' 1  first-%s.example (10.0.0.1)  1.0 ms\\n 2  second-%s.example (10.0.0.2)  2.0 ms\\n' "
    "\"$6\" \"$6\"\n";

class NewTraceDialog : public TraceTest {
protected:
    // The one New trace dialog on screen, or null.
    GtkWidget *only_dialog()
    {
        std::vector<GtkWidget *> dialogs = dialogs_titled("New trace");
        return dialogs.size() == 1 ? dialogs[0] : nullptr;
    }
    GtkWidget *entry_of(GtkWidget *dialog)
    {
        return find_widget(dialog, [](GtkWidget *w) { return GTK_IS_ENTRY(w); });
    }
    // Opens a dialog, types text and confirms with OK (or Return).
    void confirm(const char *text, bool with_return = false)
    {
        new_trace_dialog(nullptr, &window_trace());
        settle_display();
        GtkWidget *dialog = dialogs_titled("New trace").back();
        gtk_entry_set_text(GTK_ENTRY(entry_of(dialog)), text);
        if (with_return)
            gtk_widget_activate(entry_of(dialog));
        else
            gtk_button_clicked(GTK_BUTTON(find_button(dialog, "OK")));
        settle_display();
    }
    void run_named_trace(const char *target)
    {
        confirm(target);
        ASSERT_TRUE(wait_until([] { return hop_rows().size() == 2; }));
    }
};

TEST_F(NewTraceDialog, Layout)
{
    new_trace_dialog(nullptr, &window_trace());
    settle_display();
    GtkWidget *dialog = only_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(find_widget(dialog,
                          [](GtkWidget *w) {
                              return GTK_IS_LABEL(w) &&
                                     widget_text(w) == "Enter target for new trace:";
                          }),
              nullptr);
    GtkWidget *entry = entry_of(dialog);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "");
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog)), entry);
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(entry)), NEW_TRACE_MAX_TARGET);
    GtkWidget *ok = find_button(dialog, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(GTK_WIDGET_HAS_DEFAULT(ok));
    ASSERT_NE(find_button(dialog, "Cancel"), nullptr);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(dialog)));

    // Opened again it is a second, independent dialog.
    new_trace_dialog(nullptr, &window_trace());
    settle_display();
    EXPECT_EQ(dialogs_titled("New trace").size(), 2u);
}

// OK and Return with a target of two characters or more: the target reaches
// traceroute unchanged and the rows come in.
TEST_F(NewTraceDialog, AcceptedTargets)
{
    write_stand_in(NAMED_HOPS);
    struct Case {
        const char *target;
        bool with_return;
    } cases[] = {{"ab", false}, {"two.example", true}, {"-q", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        confirm(c.target, c.with_return);
        EXPECT_TRUE(dialogs_titled("New trace").empty()) << "the dialog stays open";
        ASSERT_TRUE(wait_for_trace_end());
        EXPECT_STREQ(window_trace().trace_target(), c.target);
        EXPECT_EQ(read_file(dir.file("args")),
                  std::string("-q\n2\n-w\n20\n--\n") + c.target + "\n");
        EXPECT_EQ(hop_rows().size(), 2u);
        EXPECT_EQ(hop_rows()[0].name, std::string("first-") + c.target + ".example");
    }
}

// Too short a target, or Cancel: a running trace and its rows go on
// untouched; a short target brings up a fresh dialog instead.
TEST_F(NewTraceDialog, RefusedTargetsAndCancelChangeNothing)
{
    write_stand_in(std::string(NAMED_HOPS) + RUN_FOREVER);
    run_named_trace("first");
    pid_t command = read_pid(dir.file("pid"));

    for (const char *target : {"", "x", "\xc3\xa5"}) { // "å" is one character
        SCOPED_TRACE(target);
        confirm(target);
        GtkWidget *fresh = only_dialog();
        ASSERT_NE(fresh, nullptr) << "no fresh dialog";
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry_of(fresh))), "");
        gtk_widget_destroy(fresh);
        settle_display();
    }
    // 99 characters fit the entry but not window_trace().trace_target(): refused whole, with
    // a box, since a cut name would be another host.
    std::string wide;
    for (int i = 0; i < 60; i++)
        wide += "\xc3\xa5";
    confirm(wide.c_str());
    EXPECT_TRUE(dialogs_titled("New trace").empty());
    std::vector<std::string> boxes = message_box_texts();
    EXPECT_NE(
        std::find(boxes.begin(), boxes.end(), "The target is too long (at most 99 characters)."),
        boxes.end());

    new_trace_dialog(nullptr, &window_trace());
    settle_display();
    GtkWidget *dialog = only_dialog();
    gtk_entry_set_text(GTK_ENTRY(entry_of(dialog)), "ignored.example");
    gtk_button_clicked(GTK_BUTTON(find_button(dialog, "Cancel")));
    settle_display();

    EXPECT_TRUE(dialogs_titled("New trace").empty());
    EXPECT_TRUE(window_trace().trace_stream_open());
    EXPECT_EQ(window_trace().trace_running(), 1);
    EXPECT_STREQ(window_trace().trace_target(), "first");
    EXPECT_EQ(read_pid(dir.file("pid")), command);
    EXPECT_FALSE(process_ended(command));
    EXPECT_EQ(hop_rows().size(), 2u);
    EXPECT_EQ(window_trace().hop_count(), 2);
}

// A new trace while one runs: the old command ends, the lists empty, and
// only the new trace's rows appear, even after a partial old line.
TEST_F(NewTraceDialog, NewTraceReplacesARunningOne)
{
    write_stand_in(std::string(NAMED_HOPS) + "printf ' 3  partial-old'\n" + RUN_FOREVER);
    run_named_trace("old");
    pid_t old_command = read_pid(dir.file("pid"));
    ASSERT_TRUE(wait_until([] { return window_trace().line_buffer().line_length() > 0; }));
    HostRecord stray = window_trace().hop_record(4);
    stray.ping_ms = 4; // a stray field the reset must clear
    window_trace().store_hop(4, stray);

    write_stand_in(NAMED_HOPS); // the next trace finishes by itself
    confirm("new");
    EXPECT_TRUE(wait_until([&] { return process_reaped(old_command); }, 3000))
        << "the old command goes on";
    ASSERT_TRUE(wait_for_trace_end());
    settle_display();
    EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "first-new.example", "10.0.0.1"},
                                            {"1", "second-new.example", "10.0.0.2"}}));
    EXPECT_EQ(window_trace().hop_count(), 2);
    EXPECT_EQ(window_trace().hop_record(4).ping_ms, 0) << "the host list was not reset";
    EXPECT_EQ(window_trace().trace_running(), 0);
}

} // namespace
