// File > Open listing... and Save listing... in the real toolkit: a route
// saved and opened again, refused files, and the menu's choosers and keys.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/time_limit.h"
#include "dialogs/listing_dialogs.h"
#include "trace/trace_fixture.h"
#include "trace/trace_listing.h"
#include "trace/trace.h"

namespace {

const std::string EXAMPLE = HOPGLOBE_SOURCE_DIR "/examples/stockholm-london-newyork.txt";

class ListingFile : public TraceTest {
protected:
    // Traces www.example.com with a stand-in that prints the example
    // listing, and waits for the trace to end; false when it does not.
    bool trace_example()
    {
        write_stand_in("cat '" + EXAMPLE + "'\n");
        begin_trace(window_trace(), trace_of_target("www.example.com"));
        return wait_for_trace_end();
    }
};

// What a hop is, without the list's selection.
struct Hop {
    std::string name, address, info;
    int ping_ms, info_source, valid;
    double latitude, longitude;
    bool operator==(const Hop &o) const
    {
        return name == o.name && address == o.address && info == o.info && ping_ms == o.ping_ms &&
               info_source == o.info_source && valid == o.valid && latitude == o.latitude &&
               longitude == o.longitude;
    }
};
std::ostream &operator<<(std::ostream &out, const Hop &h)
{
    return out << h.name << " " << h.address << " " << h.ping_ms << " ms " << h.latitude << ","
               << h.longitude << " source " << h.info_source;
}

std::vector<Hop> hops()
{
    std::vector<Hop> all;
    for (const HostRecord &r : window_trace().host_records())
        all.push_back({r.name, r.address, r.info, r.ping_ms, r.info_source, r.valid, r.latitude,
                       r.longitude});
    return all;
}

// Presses Ctrl+key in the main window and waits for the one file chooser it
// opens; null (the test failed) when none opens.
GtkWidget *chooser_of_key(guint key)
{
    EXPECT_TRUE(
        gtk_accel_groups_activate(G_OBJECT(the_window().main_window), key, GDK_CONTROL_MASK));
    if (!wait_until([] { return shown_file_choosers().size() == 1; })) {
        ADD_FAILURE() << "no file chooser opened";
        return nullptr;
    }
    return shown_file_choosers()[0];
}

// Waits until the chooser holds path as its file.
bool chooses(GtkWidget *chooser, const std::string &path)
{
    return wait_until([&] {
        gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        bool ready = name && path == name;
        g_free(name);
        return ready;
    });
}

// Save writes the very bytes the trace read (the stars, the header and a
// last line without its newline included); opening the file gives the same
// rows and records, its last line read too, and so does a running trace
// ended by the open.
TEST_F(ListingFile, SavedRouteOpensAsTheSameRoute)
{
    std::string listing = read_file(EXAMPLE) + " 10  last.example.com (203.0.113.90)  107.5 ms";
    ASSERT_TRUE(write_file(dir.file("fed.txt"), listing));
    write_stand_in("cat \"$DIR/fed.txt\"\n");
    begin_trace(window_trace(), trace_of_target("www.example.com"));
    ASSERT_TRUE(wait_for_trace_end());
    std::vector<Row> rows = hop_rows();
    std::vector<Hop> records = hops();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.back(), (Row{"9", "last.example.com", "203.0.113.90"}));
    EXPECT_EQ(window_trace().trace_listing(), listing);

    save_listing_file(window_trace(), dir.file("saved.txt").c_str());
    EXPECT_EQ(read_file(dir.file("saved.txt")), listing) << "not byte for byte what was read";

    // A trace that never ends is running when the file is opened.
    write_stand_in(std::string("echo ' 1  other.example (10.9.9.9)  1 ms'\n") + RUN_FOREVER);
    window_trace().reset_host_list();
    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
    window_trace().start_trace(0);
    ASSERT_TRUE(wait_until([] { return hop_rows().size() == 1; }));
    open_listing_file(window_trace(), dir.file("saved.txt").c_str());
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_EQ(hop_rows(), rows);
    EXPECT_EQ(hops(), records);
    EXPECT_EQ(window_trace().trace_listing(), listing);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_FALSE(shows_box_with("listing"));
}

// Saving while the trace runs writes what has arrived so far, and the trace
// goes on.
TEST_F(ListingFile, SavingDuringATraceSavesWhatArrived)
{
    write_stand_in(std::string("printf 'traceroute to slow.example (10.0.0.9), 30 hops max\\n"
                               " 1  gw.example.net (10.0.0.1)  1.250 ms *\\n 2  mid'\n") +
                   RUN_FOREVER);
    begin_trace(window_trace(), trace_of_target("slow.example"));
    ASSERT_TRUE(wait_until(
        [] { return hop_rows().size() == 1 && window_trace().line_buffer().line_length() == 7; }));
    save_listing_file(window_trace(), dir.file("so-far.txt").c_str());
    EXPECT_EQ(read_file(dir.file("so-far.txt")),
              "traceroute to slow.example (10.0.0.9), 30 hops max\n"
              " 1  gw.example.net (10.0.0.1)  1.250 ms *\n 2  mid");
    EXPECT_TRUE(window_trace().trace_stream_open());
    EXPECT_EQ(window_trace().trace_running(), 1);

    save_listing_file(window_trace(), dir.file("no-such-dir/x.txt").c_str());
    EXPECT_TRUE(shows_box_with("Could not write"));
    EXPECT_TRUE(window_trace().trace_stream_open()) << "a failed save leaves the trace alone";
}

// Save listing over an existing file on a full disk: the file used to be
// emptied before it was written, so the old listing was lost and a fragment
// left. Now the old file stays whole, no temporary file is left, and the
// box names the reason. A tmpfs of 64 KiB in a private mount namespace,
// filled up, is the full disk.
TEST_F(ListingFile, SaveOntoAFullDiskKeepsTheOldFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs";
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here: " << strerror(errno);
    TempDir disk;
    ASSERT_EQ(mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
    const std::string old_listing = read_file(EXAMPLE);
    ASSERT_TRUE(write_file(disk.file("route.txt"), old_listing));
    {
        int filler = open(disk.file("filler").c_str(), O_WRONLY | O_CREAT, 0644);
        std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
    }
    // The trace has read a listing larger than the room left.
    std::string listing = old_listing;
    while (listing.size() < 16384)
        listing += old_listing;
    ASSERT_TRUE(write_file(dir.file("large.txt"), listing));
    begin_trace(window_trace(),
                trace_of_listing(open(dir.file("large.txt").c_str(), O_RDONLY), "large.txt"));
    ASSERT_TRUE(wait_for_trace_end());
    ASSERT_EQ(window_trace().trace_listing(), listing);

    save_listing_file(window_trace(), disk.file("route.txt").c_str());
    EXPECT_EQ(read_file(disk.file("route.txt")), old_listing) << "the old listing was lost";
    EXPECT_TRUE(
        shows_box_with("Could not write " + disk.file("route.txt") + ": " + strerror(ENOSPC)))
        << testing::PrintToString(message_box_texts());
    DIR *listing_dir = opendir(disk.path().c_str());
    std::vector<std::string> left;
    while (dirent *entry = readdir(listing_dir))
        if (entry->d_name[0] != '.')
            left.push_back(entry->d_name);
    closedir(listing_dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "route.txt"}));
    umount2(disk.path().c_str(), MNT_DETACH);
}

// A file without any hop line is refused with a box and the route stays;
// so is a file that cannot be read.
// The warning about the user's own site came anew at every trace: after
// 500 Open listings 509 boxes were open. A repeated notice now replaces the
// open one (whose "Set my place..." button takes the latest site), and a
// notice of another kind still gets a box of its own.
TEST_F(ListingFile, RepeatedNoticeReplacesTheOpenOne)
{
    const std::string warning = "You should enter better\ndata for your site!";
    auto boxes_with = [](const std::string &text) {
        int count = 0;
        for (const std::string &shown : message_box_texts())
            count += shown == text;
        return count;
    };
    for (int i = 0; i < 20; i++) {
        std::string listing = " 1  unknown-" + std::to_string(i) + ".invalid (192.0.2." +
                              std::to_string(i + 1) + ")  1.0 ms\n";
        ASSERT_TRUE(write_file(dir.file("site.txt"), listing));
        open_listing_file(window_trace(), dir.file("site.txt").c_str());
        ASSERT_TRUE(wait_for_trace_end());
        ASSERT_TRUE(wait_until([&] { return boxes_with(warning) >= 1; }));
    }
    EXPECT_EQ(boxes_with(warning), 1) << testing::PrintToString(message_box_texts());
    save_listing_file(window_trace(), dir.file("no-such-dir/x.txt").c_str());
    ASSERT_TRUE(wait_until([] { return shows_box_with("Could not write"); }));
    EXPECT_EQ(boxes_with(warning), 1);

    // The one box has one "Set my place..." button, for the last trace's site.
    GtkWidget *box = nullptr;
    for (GtkWidget *w : dialogs_titled(nullptr))
        if (find_widget(w,
                        [&](GtkWidget *l) { return GTK_IS_LABEL(l) && widget_text(l) == warning; }))
            box = w;
    ASSERT_NE(box, nullptr);
    int buttons = 0;
    GList *actions = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(box)->action_area));
    for (GList *b = actions; b; b = b->next)
        buttons += widget_text(GTK_WIDGET(b->data)) == "Set my place...";
    g_list_free(actions);
    EXPECT_EQ(buttons, 1);
    gtk_button_clicked(GTK_BUTTON(find_button(box, "Set my place...")));
    EXPECT_TRUE(wait_until([] {
        for (GtkWidget *w : shown_windows())
            if (find_widget(w, [](GtkWidget *e) {
                    return GTK_IS_ENTRY(e) &&
                           strcmp(gtk_entry_get_text(GTK_ENTRY(e)), "unknown-19.invalid") == 0;
                }))
                return true;
        return false;
    })) << "the button's site is not the last trace's";
}

// Open listing of /dev/zero aborted the program (the whole "file" read into
// memory until std::bad_alloc), one of a FIFO held the window for good, one
// of a directory read an error as an empty file. Each is refused with a box
// at once, and the route on show stays.
TEST_F(ListingFile, OnlyRegularFilesAreOpened)
{
    TimeLimit limit(60);
    ASSERT_TRUE(write_file(dir.file("route.txt"), read_file(EXAMPLE)));
    open_listing_file(window_trace(), dir.file("route.txt").c_str());
    ASSERT_TRUE(wait_for_trace_end());
    std::vector<Row> rows = hop_rows();
    ASSERT_EQ(rows.size(), 9u);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    for (std::string path : {std::string("/dev/zero"), dir.file("fifo"), dir.file("folder")}) {
        SCOPED_TRACE(path);
        open_listing_file(window_trace(), path.c_str());
        EXPECT_TRUE(wait_until([&] {
            return shows_box_with(path +
                                  " is no regular file: only a saved listing can be opened.");
        })) << testing::PrintToString(message_box_texts());
        EXPECT_FALSE(window_trace().trace_stream_open());
        EXPECT_EQ(hop_rows(), rows);
    }
}

// A listing without end: standard input from `yes` grew the program by
// 60 MB/s for as long as it ran, and a listing file of many megabytes was
// kept whole. A trace reads and keeps LISTING_LIMIT bytes, then ends with a
// notice; the hops read before stay.
TEST_F(ListingFile, ListingsAreReadUpToTheirLimit)
{
    TimeLimit limit(60);
    // A file: a route, then lines that are no hops far past the limit.
    std::string route = read_file(EXAMPLE);
    std::string big = route;
    while (big.size() < 3 * LISTING_LIMIT)
        big += "text\n";
    ASSERT_TRUE(write_file(dir.file("big.txt"), big));
    open_listing_file(window_trace(), dir.file("big.txt").c_str());
    ASSERT_TRUE(wait_for_trace_end());
    EXPECT_EQ(window_trace().trace_listing().size(), LISTING_LIMIT);
    EXPECT_EQ(window_trace().trace_listing(), big.substr(0, LISTING_LIMIT));
    EXPECT_EQ(hop_rows().size(), 9u);
    const std::string notice = "The listing is longer than 1024 KiB: only its first 1024 KiB "
                               "were read.";
    EXPECT_TRUE(wait_until([&] { return shows_box_with(notice); }));

    // Standard input that never ends.
    int saved_stdin = dup(0);
    FILE *endless = popen("exec yes text", "r");
    ASSERT_NE(endless, nullptr);
    dup2(fileno(endless), 0);
    window_trace().start_trace(1);
    ASSERT_TRUE(wait_for_trace_end(20000)) << "the trace reads on without end";
    EXPECT_EQ(window_trace().trace_listing().size(), LISTING_LIMIT);
    EXPECT_TRUE(wait_until([&] { return shows_box_with(notice); }));
    dup2(saved_stdin, 0);
    close(saved_stdin);
    pclose(endless);
}

TEST_F(ListingFile, FileWithoutHopsIsRefused)
{
    ASSERT_TRUE(trace_example());
    std::vector<Row> rows = hop_rows();
    std::vector<Hop> records = hops();
    std::string listing = window_trace().trace_listing();

    ASSERT_TRUE(write_file(dir.file("letter.txt"), "Hello,\nthe route is slow.\nRegards\n"));
    open_listing_file(window_trace(), dir.file("letter.txt").c_str());
    EXPECT_TRUE(shows_box_with("letter.txt is not a traceroute listing"))
        << testing::PrintToString(message_box_texts());
    EXPECT_FALSE(window_trace().trace_stream_open());
    close_extra_windows();

    // A picture chosen by mistake: its lines begin with digits, as hop lines
    // do, but hold bytes no listing holds.
    const char picture[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n"
                           "5\x0c\xc3\x18\0\0\0(I%\xef\x01\xf6\n"
                           "4\0\0\0\xd4\xc1\xaa\x95\xcb\x15\n";
    ASSERT_TRUE(write_file(dir.file("route.png"), std::string(picture, sizeof picture - 1)));
    open_listing_file(window_trace(), dir.file("route.png").c_str());
    EXPECT_TRUE(shows_box_with("route.png is not a traceroute listing"))
        << testing::PrintToString(message_box_texts());
    close_extra_windows();

    open_listing_file(window_trace(), dir.file("missing.txt").c_str());
    EXPECT_TRUE(shows_box_with("Could not read"));
    close_extra_windows();

    EXPECT_EQ(hop_rows(), rows);
    EXPECT_EQ(hops(), records);
    EXPECT_EQ(window_trace().trace_listing(), listing);
}

// The menu items open choosers on the main window, Ctrl+O and Ctrl+S too;
// choosing a file in them opens or saves it.
TEST_F(ListingFile, ChoosersFromTheMenuAndTheKeys)
{
    ASSERT_TRUE(trace_example());

    GtkWidget *save = chooser_of_key(GDK_s);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(save)), GTK_WINDOW(the_window().main_window));
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(save)), GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(save), dir.path().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(save), "route.txt");
    ASSERT_TRUE(chooses(save, dir.file("route.txt")));
    gtk_dialog_response(GTK_DIALOG(save), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(wait_until([] { return shown_file_choosers().empty(); }));
    EXPECT_EQ(read_file(dir.file("route.txt")), read_file(EXAMPLE));

    window_trace().reset_host_list();
    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
    GtkWidget *open = chooser_of_key(GDK_o);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(open)), GTK_WINDOW(the_window().main_window));
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(open)), GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(open), dir.file("route.txt").c_str());
    ASSERT_TRUE(chooses(open, dir.file("route.txt")));
    gtk_dialog_response(GTK_DIALOG(open), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(
        wait_until([] { return hop_rows().size() == 9 && !window_trace().trace_stream_open(); }));
    EXPECT_EQ(hop_rows()[8], (Row{"8", "www.example.com", "203.0.113.80"}));

    // Cancel changes nothing.
    ASSERT_NE(chooser_of_key(GDK_o), nullptr);
    gtk_dialog_response(GTK_DIALOG(shown_file_choosers()[0]), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(wait_until([] { return shown_file_choosers().empty(); }));
    EXPECT_EQ(hop_rows().size(), 9u);
}

// Both choosers start in the working directory, so a name typed alone in the
// save chooser is saved there; the name offered is the listing's own.
TEST_F(ListingFile, ChoosersStartInTheWorkingDirectory)
{
    ASSERT_TRUE(trace_example());

    GtkWidget *save = chooser_of_key(GDK_s);
    ASSERT_NE(save, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(save), "typed.txt");
    EXPECT_TRUE(chooses(save, dir.file("typed.txt"))) << "a name typed alone has no folder";
    gtk_dialog_response(GTK_DIALOG(save), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(wait_until([] { return shown_file_choosers().empty(); }));
    EXPECT_EQ(read_file(dir.file("typed.txt")), read_file(EXAMPLE));

    // The name offered for a listing opened from a file is that file's.
    open_listing_file(window_trace(), dir.file("typed.txt").c_str());
    ASSERT_TRUE(
        wait_until([] { return hop_rows().size() == 9 && !window_trace().trace_stream_open(); }));
    ASSERT_NE(chooser_of_key(GDK_s), nullptr);
    EXPECT_TRUE(chooses(shown_file_choosers()[0], dir.file("typed.txt")));
    gtk_dialog_response(GTK_DIALOG(shown_file_choosers()[0]), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(wait_until([] { return shown_file_choosers().empty(); }));

    GtkWidget *open = chooser_of_key(GDK_o);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(wait_until([&] {
        gchar *folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(open));
        bool here = folder && dir.path() == folder;
        g_free(folder);
        return here;
    }));
    gtk_dialog_response(GTK_DIALOG(open), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(wait_until([] { return shown_file_choosers().empty(); }));
}

} // namespace
