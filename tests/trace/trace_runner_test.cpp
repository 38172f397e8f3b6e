// The runner and the parser with the real toolkit: a stand-in traceroute for
// timings the real one cannot be made to show, the real one to loopback.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "app/main_window.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/time_limit.h"
#include "trace/trace_fixture.h"
#include "trace/trace.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since)
        .count();
}

void start_trace_to(const char *target)
{
    begin_trace(window_trace(), trace_of_target(target));
}

// Boxes of the trace engine itself (the resolver may warn about the site).
bool no_trace_message()
{
    for (const std::string &shown : message_box_texts())
        if (shown.rfind("hopglobe: ", 0) == 0)
            return false;
    return true;
}

bool has_message(const std::string &text)
{
    for (const std::string &shown : message_box_texts())
        if (shown == text)
            return true;
    return false;
}

void record_label_text(GObject *label, GParamSpec *, gpointer texts)
{
    static_cast<std::vector<std::string> *>(texts)->push_back(gtk_label_get_text(GTK_LABEL(label)));
}

using TraceRunner = TraceTest;

// The first hop is slow: start_trace returns at once, the indicator moves
// while the window waits, and the listing ends as rows of the hop list.
TEST_F(TraceRunner, SlowFirstHopThenAFinishedListing)
{
    write_stand_in("echo 'probe diagnostics' >&2\n"
                   "echo 'traceroute to far.example (10.0.9.9), 30 hops max, 60 byte packets'\n"
                   "until [ -e \"$DIR/go\" ]; do sleep 0.05; done\n"
                   "echo ' 1  gw.example.net (10.0.0.1)  0.512 ms  0.463 ms'\n"
                   "echo ' 2  * *'\n"
                   "echo ' 3  * core.example.net (10.0.3.1)  23.117 ms'\n"
                   "echo ' 4  far.example (10.0.9.9)  30.998 ms !H  31.020 ms !H'\n");
    const char *target = "far.example; touch shell-ran $(touch shell-ran)";
    // Every text the indicator shows, in order.
    std::vector<std::string> pictures;
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(the_window().progress_button));
    gulong watch =
        g_signal_connect(label, "notify::label", G_CALLBACK(record_label_text), &pictures);
    Clock::time_point before = Clock::now();
    start_trace_to(target);
    EXPECT_LT(elapsed_ms(before), 200) << "start_trace must not wait for output";
    EXPECT_EQ(window_trace().trace_running(), 1);

    // The first hop comes once the indicator has gone round once.
    EXPECT_TRUE(wait_until([&] { return pictures.size() >= 5; }));
    EXPECT_TRUE(hop_rows().empty());
    write_file(dir.file("go"), "");
    ASSERT_TRUE(wait_for_trace_end());
    std::vector<std::string> cycle = {" O ", "O  ", " O ", "  O", " O "};
    ASSERT_GT(pictures.size(), cycle.size()) << "the indicator moved too little";
    EXPECT_EQ(std::vector<std::string>(pictures.begin(), pictures.begin() + cycle.size()), cycle);
    EXPECT_EQ(pictures.back(), " ");
    g_signal_handler_disconnect(label, watch);

    EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "gw.example.net", "10.0.0.1"},
                                            {"1", "No response", "No response"},
                                            {"2", "core.example.net", "10.0.3.1"},
                                            {"3", "far.example", "10.0.9.9"}}));
    EXPECT_EQ(window_trace().hop_record(2).ping_ms, 23);
    EXPECT_EQ(window_trace().hop_record(3).ping_ms, 30);
    EXPECT_EQ(window_trace().hop_count(), 4);
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_TRUE(no_trace_message());

    EXPECT_EQ(read_file(dir.file("args")), std::string("-q\n2\n-w\n20\n--\n") + target + "\n");
    EXPECT_FALSE(file_exists(dir.file("shell-ran"))) << "the target went through a shell";
    EXPECT_EQ(read_file(dir.file("tracelog")), "probe diagnostics\n");
    pid_t pid = read_pid(dir.file("pid"));
    EXPECT_TRUE(wait_until([&] { return process_reaped(pid); }, 3000)) << "zombie left";
}

// Output stops in the middle of a line and the command never ends: the
// complete line shows at once, the partial one waits, the window goes on
// working, and Quit returns at once and leaves no process behind.
TEST_F(TraceRunner, QuitDuringANeverEndingTrace)
{
    write_stand_in(
        std::string("printf ' 1  gw.example.net (10.0.0.1)  1.250 ms  1.101 ms\\n 2  mid'\n") +
        RUN_FOREVER);
    start_trace_to("stuck.example");
    ASSERT_TRUE(wait_until([] { return hop_rows().size() == 1; }));
    ASSERT_TRUE(wait_until([&] { return read_pid(dir.file("sleeper")) > 0; }));
    pump_events(300);
    EXPECT_EQ(hop_rows().size(), 1u);
    EXPECT_EQ(window_trace().line_buffer().line_length(), 7)
        << "the partial line is kept for its rest";
    EXPECT_EQ(window_trace().trace_running(), 1);
    std::string shown = progress_text();
    EXPECT_TRUE(wait_until([&] { return progress_text() != shown; }, 1000))
        << "the indicator stopped while the command runs";

    g_idle_add(
        [](gpointer window) -> gboolean {
            quit_program(nullptr, window);
            return FALSE;
        },
        the_window().main_window);
    Clock::time_point before = Clock::now();
    gtk_main();
    EXPECT_LT(elapsed_ms(before), 500) << "Quit waited for the command";
    EXPECT_FALSE(window_trace().trace_stream_open());
    EXPECT_EQ(window_trace().trace_running(), 0);

    pid_t shell = read_pid(dir.file("pid"));
    pid_t sleeper = read_pid(dir.file("sleeper"));
    EXPECT_TRUE(wait_until([&] { return process_reaped(shell); }, 3000)) << "command left";
    EXPECT_TRUE(wait_until([&] { return process_ended(sleeper); }, 3000))
        << "the command's own child left running";
}

// The File menu's item labelled label, or null.
GtkWidget *file_menu_item(const char *label)
{
    GtkWidget *bar =
        find_widget(the_window().main_window, [](GtkWidget *w) { return GTK_IS_MENU_BAR(w); });
    GList *titles = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles->data));
    g_list_free(titles);
    GtkWidget *found = nullptr;
    GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList *item = items; item; item = item->next)
        if (widget_text(GTK_WIDGET(item->data)) == label)
            found = GTK_WIDGET(item->data);
    g_list_free(items);
    return found;
}

// File > Stop trace, and Escape with the hop list holding the keyboard, end
// a running trace as a new trace would: the command and its child are gone
// even when they ignore SIGTERM, the rows so far stay, the indicator stops.
TEST_F(TraceRunner, StopTraceKeepsTheRows)
{
    for (const char *how : {"File > Stop trace", "Escape"}) {
        SCOPED_TRACE(how);
        unlink(dir.file("sleeper").c_str());
        write_stand_in(std::string("printf ' 1  gw.example.net (10.0.0.1)  1.250 ms\\n 2  mid'\n") +
                       RUN_FOREVER_DEAF);
        begin_trace(window_trace(), trace_of_target("stuck.example"));
        ASSERT_TRUE(wait_until(
            [&] { return hop_rows().size() == 1 && read_pid(dir.file("sleeper")) > 0; }));
        pid_t shell = read_pid(dir.file("pid"));
        pid_t sleeper = read_pid(dir.file("sleeper"));
        if (strcmp(how, "Escape") == 0) {
            gtk_window_present(GTK_WINDOW(the_window().main_window));
            gdk_window_focus(the_window().main_window->window, GDK_CURRENT_TIME);
            ASSERT_TRUE(wait_until([] {
                return gtk_window_has_toplevel_focus(GTK_WINDOW(the_window().main_window));
            }));
            gtk_widget_grab_focus(the_window().hop_list);
            ASSERT_TRUE(
                gtk_test_widget_send_key(the_window().hop_list, GDK_Escape, GdkModifierType(0)));
        } else {
            GtkWidget *item = file_menu_item("Stop trace");
            ASSERT_NE(item, nullptr);
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
        }
        EXPECT_TRUE(wait_for_trace_end(1000));
        EXPECT_EQ(window_trace().trace_running(), 0);
        EXPECT_TRUE(wait_until([] { return progress_text() == " "; }));
        EXPECT_TRUE(
            wait_until([&] { return process_reaped(shell) && process_ended(sleeper); }, 3000))
            << "the command or its child goes on";
        settle_display();
        EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "gw.example.net", "10.0.0.1"}}));
        EXPECT_EQ(window_trace().hop_count(), 1);
        EXPECT_TRUE(no_trace_message());
    }
}

// Lines that end the trace while the command still runs: the command is
// terminated and reaped, and nothing after the line is read.
TEST_F(TraceRunner, LinesThatEndARunningTrace)
{
    struct Case {
        const char *what;
        std::string output;
        size_t rows;
        const char *message; // null: none
    };
    std::string thirty_one;
    for (int hop = 1; hop <= 31; hop++) {
        char line[80];
        snprintf(line, sizeof line, "%2d  r%d.example.net (10.0.%d.1)  %d.5 ms  1.0 ms\\n", hop,
                 hop, hop, hop);
        thirty_one += line;
    }
    const Case cases[] = {
        {"unknown host report",
         " 1  gw (10.0.0.1)  1.0 ms\\nwhere.example: unknown host\\n 2  gw2 (10.0.0.2)  1.0 ms\\n",
         1, "hopglobe: unknown host where.example"},
        {"thirtieth hop", thirty_one, 30, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window_trace().reset_host_list();
        gtk_clist_clear(GTK_CLIST(the_window().hop_list));
        unlink(dir.file("sleeper").c_str());
        write_stand_in("printf '" + c.output + "'\n" + RUN_FOREVER);
        start_trace_to("where.example");
        ASSERT_TRUE(wait_for_trace_end());
        settle_display();
        EXPECT_EQ(hop_rows().size(), c.rows);
        EXPECT_EQ(window_trace().hop_count(), (int)c.rows);
        EXPECT_EQ(window_trace().trace_running(), 0);
        EXPECT_EQ(progress_text(), " ");
        if (c.message) {
            EXPECT_TRUE(has_message(c.message));
        } else {
            EXPECT_TRUE(no_trace_message());
        }
        pid_t shell = read_pid(dir.file("pid"));
        EXPECT_TRUE(wait_until([&] { return process_reaped(shell); }, 3000));
        wait_until([&] { return read_pid(dir.file("sleeper")) > 0; }, 1000);
        pid_t sleeper = read_pid(dir.file("sleeper"));
        if (sleeper > 0) {
            EXPECT_TRUE(wait_until([&] { return process_ended(sleeper); }, 3000));
        }
        close_extra_windows();
    }
    std::vector<Row> rows = hop_rows();
    EXPECT_EQ(rows.back(), (Row{"29", "r30.example.net", "10.0.30.1"}));
    settle_display();
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    EXPECT_EQ(gtk_clist_row_is_visible(list, 29), GTK_VISIBILITY_FULL) << "not scrolled to";
    EXPECT_EQ(gtk_clist_row_is_visible(list, 0), GTK_VISIBILITY_NONE);
}

// No output at all means traceroute did not know the target. A target that
// begins with "-" reaches the command after "--", as a target.
TEST_F(TraceRunner, OutputEndingBeforeItsFirstCharacter)
{
    write_stand_in("echo \"$6: Name or service not known\" >&2\nexit 2\n");
    start_trace_to("-n");
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_TRUE(wait_until([] { return has_message("hopglobe: unknown host -n"); }));
    EXPECT_TRUE(hop_rows().empty());
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_EQ(read_file(dir.file("args")), "-q\n2\n-w\n20\n--\n-n\n");
    EXPECT_EQ(read_file(dir.file("tracelog")), "-n: Name or service not known\n");
}

TEST_F(TraceRunner, CommandThatCannotBeStarted)
{
    hide_real_traceroute();
    start_trace_to("127.0.0.1");
    EXPECT_FALSE(window_trace().trace_stream_open());
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    // Not installed at all: the box says which Debian package has it.
    EXPECT_TRUE(wait_until([] {
        return has_message("hopglobe: Couldn't open pipe to traceroute!\n"
                           "The traceroute command is not installed. On Debian it comes\n"
                           "in the package \"traceroute\": apt-get install traceroute");
    }));
}

// Without a writable "tracelog" the trace still runs, its errors discarded.
TEST_F(TraceRunner, TracelogThatCannotBeCreated)
{
    ASSERT_EQ(mkdir(dir.file("tracelog").c_str(), 0755), 0);
    write_stand_in("echo 'to the log' >&2\necho ' 1  gw.example.net (10.0.0.1)  1.0 ms'\n");
    start_trace_to("gw.example.net");
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "gw.example.net", "10.0.0.1"}}));
    EXPECT_TRUE(no_trace_message());
}

// A "tracelog" that is no regular file is not used: a symbolic link is not
// followed (its target keeps its contents), a FIFO never blocks, whether or
// not something reads it, and the trace runs with its errors discarded.
TEST_F(TraceRunner, TracelogThatIsNoRegularFile)
{
    TimeLimit limit(120);
    write_file(dir.file("victim"), "keep me\n");
    write_stand_in("echo 'to the log' >&2\necho ' 1  gw.example.net (10.0.0.1)  1.0 ms'\n");
    int reader = -1;
    for (const char *kind : {"link", "fifo", "fifo with a reader"}) {
        SCOPED_TRACE(kind);
        unlink(dir.file("tracelog").c_str());
        if (strcmp(kind, "link") == 0)
            ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("tracelog").c_str()), 0);
        else
            ASSERT_EQ(mkfifo(dir.file("tracelog").c_str(), 0600), 0);
        if (strcmp(kind, "fifo with a reader") == 0)
            reader = open(dir.file("tracelog").c_str(), O_RDONLY | O_NONBLOCK);
        window_trace().reset_host_list();
        gtk_clist_clear(GTK_CLIST(the_window().hop_list));
        start_trace_to("gw.example.net");
        ASSERT_TRUE(wait_for_trace_end());
        EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "gw.example.net", "10.0.0.1"}}));
        EXPECT_TRUE(no_trace_message());
    }
    EXPECT_EQ(read_file(dir.file("victim")), "keep me\n");
    char got[64];
    EXPECT_LE(read(reader, got, sizeof got), 0) << "traceroute's errors went into the FIFO";
    close(reader);
}

// A "tracelog" that is not the user's own, in a shared sticky directory:
// another user's world-writable file was emptied and got the trace's errors
// (the target's name with them), a file others may write too. Each is left
// as it was, a line says the log is not used, and the trace runs.
TEST_F(TraceRunner, TracelogThatIsNotTheUsersOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    TimeLimit limit(120);
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    write_stand_in("echo 'secret.example: to the log' >&2\n"
                   "echo ' 1  gw.example.net (10.0.0.1)  1.0 ms'\n");
    struct Case {
        const char *fault;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"another user's world-writable file", 4242, 0666},
        {"another user's file", 4242, 0644},
        {"a world-writable file of the user's", 0, 0606},
        {"a group-writable file of the user's", 0, 0660},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        unlink(dir.file("tracelog").c_str());
        ASSERT_TRUE(write_file(dir.file("tracelog"), "planted\n"));
        ASSERT_EQ(chown(dir.file("tracelog").c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(dir.file("tracelog").c_str(), c.mode), 0);
        window_trace().reset_host_list();
        gtk_clist_clear(GTK_CLIST(the_window().hop_list));
        fflush(stdout);
        testing::internal::CaptureStdout();
        start_trace_to("gw.example.net");
        bool ended = wait_for_trace_end();
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", "gw.example.net", "10.0.0.1"}}));
        EXPECT_EQ(read_file(dir.file("tracelog")), "planted\n");
        EXPECT_NE(out.find("Can't open the trace log"), std::string::npos) << out;
    }
}

// --stdio: a finished listing on standard input, then an empty one.
TEST_F(TraceRunner, ListingsOnStandardInput)
{
    StandardInput input(
        StandardInput::File{HOPGLOBE_SOURCE_DIR "/examples/stockholm-london-newyork.txt"});
    ASSERT_TRUE(input.opened());
    window_trace().start_trace(1);
    ASSERT_TRUE(wait_for_trace_end());
    std::vector<Row> rows = hop_rows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1], (Row{"1", "Stockholm-bras1.isp.example.se", "198.51.100.9"}));
    EXPECT_EQ(rows[3], (Row{"3", "No response", "No response"}));
    EXPECT_EQ(rows[6], (Row{"6", "newyork-core1.carrier.example.net", "198.51.100.130"}));
    EXPECT_EQ(rows[8], (Row{"8", "www.example.com", "203.0.113.80"}));
    EXPECT_EQ(progress_text(), " ");
    EXPECT_GE(fcntl(0, F_GETFD), 0) << "standard input left closed";

    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, 0);
    close(empty);
    begin_trace(window_trace(), trace_of_listing(0, "")); // no target's name
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_TRUE(wait_until([] {
        return has_message(
            "Standard input is not a traceroute listing: no line in it describes a hop.");
    }));
    EXPECT_FALSE(has_message("hopglobe: unknown host "));
    EXPECT_TRUE(hop_rows().empty());
}

TEST_F(TraceRunner, RealTracerouteToLoopback)
{
    use_real_traceroute();
    char name[NI_MAXHOST] = "127.0.0.1";
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    getnameinfo((sockaddr *)&loopback, sizeof loopback, name, sizeof name, nullptr, 0, 0);

    start_trace_to("127.0.0.1");
    ASSERT_TRUE(wait_for_trace_end(20000));
    EXPECT_EQ(hop_rows(), (std::vector<Row>{{"0", name, "127.0.0.1"}}));
    EXPECT_EQ(window_trace().hop_record(0).valid, 1);
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_TRUE(file_exists(dir.file("tracelog")));
}

} // namespace
