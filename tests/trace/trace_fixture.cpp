#include "trace/trace_fixture.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include "app/main_window.h"
#include "model/host_list.h"
#include "model/trace_state.h"
#include "support/gtk_harness.h"
#include "trace/trace_runner.h"

const char *const RUN_FOREVER = "sleep 600 &\necho $! > \"$DIR/sleeper\"\nwait\n";

std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << "{" << row.index << ", " << row.name << ", " << row.address << "}";
}

std::vector<Row> hop_rows()
{
    std::vector<Row> rows;
    GtkCList *list = GTK_CLIST(hop_list);
    for (int r = 0; r < list->rows; r++) {
        gchar *texts[3] = {nullptr, nullptr, nullptr};
        for (int c = 0; c < 3; c++)
            gtk_clist_get_text(list, r, c, &texts[c]);
        rows.push_back({texts[0], texts[1], texts[2]});
    }
    return rows;
}

std::string progress_text() { return widget_text(progress_button); }

bool process_ended(pid_t pid)
{
    char state = process_state(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

bool process_reaped(pid_t pid) { return process_state(pid) == 0; }

void TraceTest::SetUp()
{
    open_main_window();
    close_extra_windows();
    end_trace();
    line_length = 0;
    reset_host_list();
    gtk_clist_clear(GTK_CLIST(hop_list));
    trace_target[0] = '\0';

    bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    const char *path = getenv("PATH");
    saved_path_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + saved_path_).c_str(), 1);
    char cwd[4096];
    saved_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

void TraceTest::TearDown()
{
    end_trace();
    pid_t pid = read_pid(dir.file("pid"));
    if (pid > 0) // let the child watch reap it before the directory goes
        wait_until([&] { return process_reaped(pid); }, 3000);
    close_extra_windows();
    setenv("PATH", saved_path_.c_str(), 1);
    if (chdir(saved_cwd_.c_str()) != 0) {
    }
}

void TraceTest::write_stand_in(const std::string &body)
{
    std::string script = "#!/bin/sh\nDIR='" + dir.path() +
                         "'\necho $$ > \"$DIR/pid\"\nprintf '%s\\n' \"$@\" > \"$DIR/args\"\n" +
                         body;
    std::string path = bin + "/traceroute";
    ASSERT_TRUE(write_file(path, script));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

void TraceTest::hide_real_traceroute() { setenv("PATH", bin.c_str(), 1); }

void TraceTest::use_real_traceroute() { setenv("PATH", saved_path_.c_str(), 1); }

bool TraceTest::wait_for_trace_end(int timeout_ms)
{
    return wait_until([] { return !trace_stream_open(); }, timeout_ms);
}
