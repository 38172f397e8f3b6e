#include "trace/trace_fixture.h"

#include <gtk/gtk.h>

#include "app/main_window.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "trace/trace.h"

std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << "{" << row.index << ", " << row.name << ", " << row.address << "}";
}

std::vector<Row> hop_rows()
{
    std::vector<Row> rows;
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    for (int r = 0; r < list->rows; r++) {
        gchar *texts[3] = {nullptr, nullptr, nullptr};
        for (int c = 0; c < 3; c++)
            gtk_clist_get_text(list, r, c, &texts[c]);
        rows.push_back({texts[0], texts[1], texts[2]});
    }
    return rows;
}

std::string progress_text()
{
    return widget_text(the_window().progress_button);
}

void TraceTest::SetUp()
{
    open_main_window();
    close_extra_windows();
    window_trace().end_trace();
    window_trace().reset_host_list();
    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
    StandInTest::SetUp();
}

void TraceTest::TearDown()
{
    window_trace().end_trace();
    pid_t pid = read_pid(dir.file("pid"));
    if (pid > 0) // let the child watch reap it before the directory goes
        wait_until([&] { return process_reaped(pid); }, 3000);
    close_extra_windows();
    StandInTest::TearDown();
}

bool TraceTest::wait_for_trace_end(int timeout_ms)
{
    return wait_until([] { return !window_trace().trace_stream_open(); }, timeout_ms);
}
