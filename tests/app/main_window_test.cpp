// The main window with the real toolkit: its widget tree, texts, sizes and
// menus, the About box, message boxes, and Quit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtkgl/gtkglarea.h>

#include "app/hop_list.h"
#include "app/main_window.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "widgets/message_box.h"
#include "support/gtk_harness.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"
#include "trace/trace.h"

namespace {

const std::string VERSION_LINE = std::string("Hopglobe version ") + HOPGLOBE_VERSION;

std::vector<GtkWidget *> children(GtkWidget *container)
{
    std::vector<GtkWidget *> result;
    GList *list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList *l = list; l; l = l->next)
        result.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return result;
}

struct Packing {
    gboolean expand, fill;
    guint padding;
};

Packing packing(GtkWidget *box, GtkWidget *child)
{
    Packing p;
    GtkPackType type;
    gtk_box_query_child_packing(GTK_BOX(box), child, &p.expand, &p.fill, &p.padding, &type);
    return p;
}

void expect_requested_size(GtkWidget *widget, int width, int height)
{
    int w = 0, h = 0;
    gtk_widget_get_size_request(widget, &w, &h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
}

// The labels of a menu's items, "" for a separator.
std::vector<std::string> menu_labels(GtkWidget *title_item)
{
    std::vector<std::string> labels;
    GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title_item));
    for (GtkWidget *item : children(menu))
        labels.push_back(widget_text(item));
    return labels;
}

class MainWindow : public testing::Test {
protected:
    void SetUp() override { open_main_window(); }
    void TearDown() override { close_extra_windows(); }
};

TEST_F(MainWindow, WidgetTreeTitlesAndSizes)
{
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(the_window().main_window)), VERSION_LINE);
    expect_requested_size(the_window().main_window, 450, 640);

    std::vector<GtkWidget *> outer = children(the_window().main_window);
    ASSERT_EQ(outer.size(), 1u);
    GtkWidget *vbox = outer[0];
    ASSERT_TRUE(GTK_IS_VBOX(vbox));
    EXPECT_FALSE(gtk_box_get_homogeneous(GTK_BOX(vbox)));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(vbox)), 0);
    std::vector<GtkWidget *> rows = children(vbox);
    // The status line follows the menu bar and the paned widget.
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_TRUE(GTK_IS_MENU_BAR(rows[0]));
    ASSERT_TRUE(GTK_IS_VPANED(rows[1]));
    EXPECT_EQ(rows[2], the_window().status_label);
    EXPECT_FALSE(packing(vbox, rows[2]).expand);
    EXPECT_FALSE(packing(vbox, rows[0]).expand);
    EXPECT_FALSE(packing(vbox, rows[0]).fill);
    EXPECT_TRUE(packing(vbox, rows[1]).expand);
    EXPECT_TRUE(packing(vbox, rows[1]).fill);

    GtkWidget *paned = rows[1];
    EXPECT_EQ(gtk_paned_get_child1(GTK_PANED(paned)), the_window().globe_area);
    ASSERT_TRUE(GTK_IS_GL_AREA(the_window().globe_area));
    expect_requested_size(the_window().globe_area, 450, 450);
    // Exposure and the buttons; pointer motion while button 1 is held, as
    // hints (the drag); the wheel and the keys besides (the globe's zoom
    // and turn keys); any pointer motion and leaving, which the markers'
    // tooltips follow.
    EXPECT_EQ(gtk_widget_get_events(the_window().globe_area),
              GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                  GDK_BUTTON1_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK | GDK_SCROLL_MASK |
                  GDK_KEY_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    EXPECT_EQ(the_window().globe_area->allocation.width, 450);
    EXPECT_EQ(the_window().globe_area->allocation.height, 450);
    EXPECT_EQ(the_window().main_window->allocation.height, 640) << "the status line grew it";

    GtkWidget *notebook = gtk_paned_get_child2(GTK_PANED(paned));
    ASSERT_TRUE(GTK_IS_NOTEBOOK(notebook));
    EXPECT_EQ(gtk_notebook_get_tab_pos(GTK_NOTEBOOK(notebook)), GTK_POS_TOP);
    ASSERT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)), 1);
    GtkWidget *page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0);
    EXPECT_EQ(widget_text(gtk_notebook_get_tab_label(GTK_NOTEBOOK(notebook), page)), "Traceroute");

    ASSERT_TRUE(GTK_IS_HBOX(page));
    std::vector<GtkWidget *> parts = children(page);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(parts[0]));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(parts[0])), the_window().hop_list);
    GtkPolicyType h, v;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(parts[0]), &h, &v);
    EXPECT_EQ(h, GTK_POLICY_AUTOMATIC);
    EXPECT_EQ(v, GTK_POLICY_AUTOMATIC);
    EXPECT_TRUE(packing(page, parts[0]).expand);
    ASSERT_TRUE(GTK_IS_VBOX(parts[1]));
    EXPECT_FALSE(packing(page, parts[1]).expand);
    EXPECT_TRUE(packing(page, parts[1]).fill);
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(parts[1])), 5);
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(parts[1])), 5u);
    std::vector<GtkWidget *> buttons = children(parts[1]);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], the_window().progress_button);
    EXPECT_EQ(widget_text(the_window().progress_button), " ");
    gchar *tip = gtk_widget_get_tooltip_text(the_window().progress_button);
    EXPECT_STREQ(tip, "New trace");
    g_free(tip);
    EXPECT_EQ(widget_text(buttons[1]), "Info");
    for (GtkWidget *b : buttons) {
        EXPECT_TRUE(packing(parts[1], b).expand);
        EXPECT_TRUE(packing(parts[1], b).fill);
    }
}

TEST_F(MainWindow, HopListColumns)
{
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    // The three columns, then the best time.
    ASSERT_EQ(list->columns, 4);
    const char *titles[] = {"Nr", "Hostname", "IP number", "Best ms"};
    const int widths[] = {20, 230, 100, 50};
    for (int c = 0; c < 4; c++) {
        EXPECT_STREQ(gtk_clist_get_column_title(list, c), titles[c]);
        EXPECT_EQ(list->column[c].width, widths[c]);
    }
    EXPECT_EQ(list->selection_mode, GTK_SELECTION_BROWSE);
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(list->column[0].button)) << "titles show while empty";
}

// A wider window's room goes to the Hostname column, not to the best time
// at the end; a narrower one takes it back, down to the width the column
// began with or the user dragged it to.
TEST_F(MainWindow, AWiderListGivesItsRoomToTheNames)
{
    GtkWidget *main_window = the_window().main_window;
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    const int start = main_window->allocation.width, height = main_window->allocation.height;
    auto sized = [&](int width) {
        gtk_window_resize(GTK_WINDOW(main_window), width, height);
        return wait_until([&] { return main_window->allocation.width == width; });
    };
    auto names = [&] { return list->column[HOP_NAME_COLUMN].width; };
    // The best time keeps room for its title, no more.
    const GtkCListColumn &time = list->column[HOP_TIME_COLUMN];
    // The room a wider window has goes to the names, however wide the user
    // made them at the narrower one.
    int filled = 0;
    for (int dragged : {230, 300}) {
        SCOPED_TRACE(dragged);
        if (dragged != 230)
            gtk_clist_set_column_width(list, HOP_NAME_COLUMN, dragged); // as the title's edge does
        ASSERT_TRUE(sized(start + 450));
        EXPECT_TRUE(wait_until([&] { return names() >= 230 + 400; })) << names();
        EXPECT_LE(time.area.width, 80) << "the room went to the best time";
        EXPECT_GE(time.area.width + 6, time.button->requisition.width) << "its title is cut";
        if (filled == 0)
            filled = names();
        EXPECT_EQ(names(), filled);
        ASSERT_TRUE(sized(start));
        EXPECT_TRUE(wait_until([&] { return names() == dragged; })) << names();
    }
    EXPECT_EQ(list->column[0].width, 20);
    EXPECT_EQ(list->column[2].width, 100);
    EXPECT_EQ(list->column[HOP_TIME_COLUMN].width, 50);
}

TEST_F(MainWindow, MenusInOrderWithHelpAtTheRight)
{
    GtkWidget *bar =
        find_widget(the_window().main_window, [](GtkWidget *w) { return GTK_IS_MENU_BAR(w); });
    ASSERT_NE(bar, nullptr);
    std::vector<GtkWidget *> titles = children(bar);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(widget_text(titles[0]), "File");
    EXPECT_EQ(widget_text(titles[1]), "Database");
    EXPECT_EQ(widget_text(titles[2]), "Help");
    EXPECT_FALSE(gtk_menu_item_get_right_justified(GTK_MENU_ITEM(titles[0])));
    EXPECT_TRUE(gtk_menu_item_get_right_justified(GTK_MENU_ITEM(titles[2])));
    EXPECT_GT(titles[2]->allocation.x, titles[1]->allocation.x + 200) << "Help at the right edge";

    EXPECT_EQ(menu_labels(titles[0]),
              (std::vector<std::string>{"New...", "Open listing...", "Save listing...",
                                        "Stop trace", "Export route...", "", "Quit"}));
    EXPECT_EQ(menu_labels(titles[1]),
              (std::vector<std::string>{"Add host...", "Add net...", "Add keyword..."}));
    EXPECT_EQ(menu_labels(titles[2]),
              (std::vector<std::string>{"About...", "Keys...", "Colours..."}));

    // Keys... tells the globe's keys, "f" among them.
    GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[2]));
    gtk_menu_item_activate(GTK_MENU_ITEM(children(menu)[1]));
    pump_events(20);
    std::vector<std::string> texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("f   fit the route"), std::string::npos) << texts[0];
}

// Help > Colours... names every marker colour and mark with what it says,
// each beside a swatch of its colour; OK closes it.
TEST_F(MainWindow, ColoursNamesEveryMarkerColourAndMark)
{
    GtkWidget *bar =
        find_widget(the_window().main_window, [](GtkWidget *w) { return GTK_IS_MENU_BAR(w); });
    GtkWidget *help = children(bar)[2];
    GtkWidget *item = children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(help)))[2];
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    ASSERT_TRUE(wait_until([] { return dialogs_titled("Colours").size() == 1; }));
    GtkWidget *box = dialogs_titled("Colours")[0];
    std::vector<std::string> names, swatches;
    std::string meanings;
    GtkWidget *table = find_widget(box, [](GtkWidget *w) { return GTK_IS_TABLE(w); });
    ASSERT_NE(table, nullptr);
    // A table's children come last attached first: each row is swatch, name, meaning.
    std::vector<GtkWidget *> cells = children(table);
    ASSERT_EQ(cells.size() % 3, 0u);
    for (size_t i = cells.size(); i >= 3; i -= 3) {
        swatches.push_back(gtk_label_get_label(GTK_LABEL(cells[i - 1])));
        names.push_back(widget_text(cells[i - 2]));
        meanings += widget_text(cells[i - 3]) + "\n";
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Green", "Orange", "Pale orange", "Magenta", "Yellow",
                                        "Red", "Cyan outline", "White ring, glowing"}));
    for (const char *said :
         {"A database gives the place", "The router's name says the place",
          "An IP geolocation database's city", "Only the country is known", "No place is known",
          "round-trip time rules its place out", "The hop selected in the list"})
        EXPECT_NE(meanings.find(said), std::string::npos) << said << " in\n" << meanings;
    EXPECT_NE(swatches[0].find("background=\"#1aff1a\""), std::string::npos) << swatches[0];
    EXPECT_NE(swatches[5].find("background=\"#ff1a1a\""), std::string::npos) << swatches[5];
    gtk_button_clicked(GTK_BUTTON(find_button(box, "OK")));
    EXPECT_TRUE(wait_until([] { return dialogs_titled("Colours").empty(); }));
}

TEST_F(MainWindow, AboutShowsTheVersionLine)
{
    GtkWidget *bar =
        find_widget(the_window().main_window, [](GtkWidget *w) { return GTK_IS_MENU_BAR(w); });
    GtkWidget *help = children(bar)[2];
    GtkWidget *about = children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(help)))[0];
    gtk_menu_item_activate(GTK_MENU_ITEM(about));
    ASSERT_TRUE(wait_until([] { return message_box_texts().size() == 1; }));
    std::string text = message_box_texts()[0];
    EXPECT_EQ(text.substr(0, VERSION_LINE.size() + 1), VERSION_LINE + "\n");
    EXPECT_NE(text.find("\nBy "), std::string::npos);
    EXPECT_NE(text.find("\nOfficial homepage: "), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// Presses OK of the message box showing text.
GtkWidget *box_showing(const std::string &text)
{
    for (GtkWidget *w : dialogs_titled(nullptr))
        if (find_widget(w, [&](GtkWidget *l) { return GTK_IS_LABEL(l) && widget_text(l) == text; }))
            return w;
    return nullptr;
}

TEST_F(MainWindow, MessageBoxesAreIndependent)
{
    message_box("first notice");
    message_box("second notice\nwith a second line");
    ASSERT_TRUE(wait_until([] { return message_box_texts().size() == 2; }));
    GtkWidget *first = box_showing("first notice");
    GtkWidget *second = box_showing("second notice\nwith a second line");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(first)), 10u);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(first)));

    gtk_button_clicked(GTK_BUTTON(find_button(first, "OK")));
    ASSERT_TRUE(wait_until([] { return message_box_texts().size() == 1; }));
    EXPECT_EQ(message_box_texts()[0], "second notice\nwith a second line");

    // Return presses the default button, OK.
    gtk_window_present(GTK_WINDOW(second));
    ASSERT_TRUE(wait_until([&] { return GTK_WIDGET_MAPPED(second); }));
    gdk_window_focus(second->window, GDK_CURRENT_TIME);
    ASSERT_TRUE(wait_until([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(second)); }));
    gtk_test_widget_send_key(second, GDK_Return, GdkModifierType(0));
    EXPECT_TRUE(wait_until([] { return message_box_texts().empty(); }));
}

TEST_F(MainWindow, MessageTextIsShownAsGiven)
{
    message_box("100% sure: %s %d %n");
    ASSERT_TRUE(wait_until([] { return message_box_texts().size() == 1; }));
    EXPECT_EQ(message_box_texts()[0], "100% sure: %s %d %n");
}

// Nothing of a window is global: a second one shows the rows it is told of
// in its own list, and when it goes, the redraw it had pending goes with it
// while the first window lives on and still hears the core.
TEST_F(MainWindow, ASecondWindowKeepsItsOwnRowsAndTakesItsWorkAlong)
{
    show_records({hop_at(59.3, 18.1, SOURCE_SITE), hop_at(51.5, -0.1, SOURCE_SITE)});
    ::MainWindow &first = the_window();
    ::MainWindow &second =
        build_main_window(nullptr, window_sources(), window_trace()); // an untextured globe
    ASSERT_NE(second.main_window, first.main_window);
    ASSERT_TRUE(wait_until([&] { return GTK_WIDGET_REALIZED(second.globe_area); }));
    EXPECT_EQ(GTK_CLIST(second.hop_list)->rows, 0);

    show_hops_changed(second, HOP_STORED, 0);
    EXPECT_EQ(GTK_CLIST(second.hop_list)->rows, 1);
    EXPECT_EQ(GTK_CLIST(first.hop_list)->rows, 2);
    guint pending = second.hop_rows.redraw_idle;
    ASSERT_NE(pending, 0u) << "a stored hop's redraw waits for the main loop";

    // Destroyed from the main loop, before the redraw's turn; its "destroy"
    // ends the loop, as closing the program's window does.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer window) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return FALSE;
        },
        second.main_window, nullptr);
    gtk_main();
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, pending), nullptr);
    pump_events();

    window_trace().select_hop(1);
    ASSERT_NE(GTK_CLIST(first.hop_list)->selection, nullptr);
    EXPECT_EQ(GPOINTER_TO_INT(GTK_CLIST(first.hop_list)->selection->data), 1);
}

// The status line below the window's widgets says how the trace stands: a
// command running and stopped, one that ended by itself, a listing read
// from a file and from standard input; singular for one hop.
TEST_F(MainWindow, StatusLineSaysHowTheTraceStands)
{
    TempDir dir;
    std::string bin = dir.file("bin"), forever = dir.file("forever");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // A stand-in for traceroute, which cannot be held half-way on a route
    // here: two hops, then it runs on while the file forever is there.
    ASSERT_TRUE(
        write_file(bin + "/traceroute",
                   "#!/bin/sh\n"
                   "echo 'traceroute to target.example (192.0.2.9), 30 hops max, 60 byte packets'\n"
                   "echo ' 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms'\n"
                   "echo ' 2  rtr1.london.example.uk (203.0.113.80)  31.512 ms  31.463 ms'\n"
                   "[ -e '" +
                       forever + "' ] && exec sleep 60\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    std::string saved_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    auto status = [] {
        return std::string(gtk_label_get_text(GTK_LABEL(the_window().status_label)));
    };
    Trace &trace = window_trace();

    ASSERT_TRUE(write_file(forever, ""));
    begin_trace(trace, trace_of_target("target.example"));
    EXPECT_TRUE(wait_until([&] { return status() == "Tracing target.example: 2 hops so far"; }))
        << status();
    trace.stop_trace();
    EXPECT_EQ(status(), "Stopped after 2 hops");

    unlink(forever.c_str());
    begin_trace(trace, trace_of_target("target.example"));
    ASSERT_TRUE(wait_until([&] { return !trace.trace_running(); }));
    setenv("PATH", saved_path.c_str(), 1);
    // Sweden's middle to Britain's, along the route as Record info sums it.
    std::string finished = status();
    int km = 0;
    EXPECT_EQ(sscanf(finished.c_str(), "Finished: 2 hops, %d km", &km), 1) << finished;
    EXPECT_GT(km, 800) << finished;
    EXPECT_LT(km, 2000) << finished;
    EXPECT_NE(finished.find("f shows the whole route"), std::string::npos) << finished;

    const char one_hop[] = " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms\n";
    ASSERT_TRUE(write_file(dir.file("route.txt"), one_hop));
    int fd = open(dir.file("route.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    begin_trace(trace, trace_of_listing(fd, "route.txt"));
    EXPECT_TRUE(wait_until([&] { return status() == "Read route.txt: 1 hop"; })) << status();

    // A listing that is still coming (a pipe kept open) is being read.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(write(ends[1], one_hop, sizeof one_hop - 1), (ssize_t)(sizeof one_hop - 1));
    begin_trace(trace, trace_of_listing(ends[0], "pasted.txt"));
    EXPECT_TRUE(wait_until([&] { return status() == "Reading pasted.txt: 1 hop so far"; }))
        << status();
    close(ends[1]);
    EXPECT_TRUE(wait_until([&] { return status() == "Read pasted.txt: 1 hop"; })) << status();
    ASSERT_TRUE(read_listing_as_trace(
        dir, std::string(one_hop) + " 2  rtr1.london.example.uk (203.0.113.80)  31.5 ms\n"));
    EXPECT_EQ(status(), "Read standard input: 2 hops");
    clear_hops();
}

// The real program, driven with real key events: File > Quit, and its
// accelerator Ctrl+Q, end it with 0.
TEST(MainWindowProgram, QuitEndsWithExitCodeZero)
{
    struct Case {
        const char *what;
        const char *keys; // typed once the window has the keyboard
    } cases[] = {
        // F10 opens File; the keys after it reach the menu it opened, which
        // wraps up to its last item (Quit).
        {"File > Quit", "xdotool key --window $w F10; xdotool key Up Return"},
        {"Ctrl+Q", "xdotool key --window $w ctrl+q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_test_map(dir.file("map.tif"), 64, 32);
        RunOptions options;
        options.env = {"HOME=" + dir.path(), "LANGUAGE=", "LC_ALL=C"};
        options.directory = dir.path();
        options.timeout_seconds = 30;
        // Once the program runs, a driver waits for its window to be shown
        // and to have the keyboard, then types the keys. The search is asked
        // again until it answers: a window that goes while xdotool walks the
        // tree (such as the program's hidden probe of the OpenGL driver)
        // ends that search with BadWindow.
        pid_t driver = -1;
        options.stop_when = [&](pid_t program, const RunResult &) {
            if (driver >= 0)
                return false;
            std::string script = "until w=$(xdotool search --all --onlyvisible --pid " +
                                 std::to_string(program) +
                                 " --name '^Hopglobe version ' 2>/dev/null | tail -1);"
                                 " [ -n \"$w\" ]; do sleep 0.1; done;"
                                 " xdotool windowfocus --sync $w; " +
                                 std::string(c.keys);
            driver = fork();
            if (driver == 0) {
                for (int fd = 3; fd < 256; fd++) // the pipes to the program stay with the test
                    close(fd);
                execlp("sh", "sh", "-c", script.c_str(), (char *)nullptr);
                _exit(127);
            }
            return false;
        };
        RunResult r = run_hopglobe({"-T", dir.file("map.tif"), "--stdio"}, options);
        ASSERT_GT(driver, 0);
        int status = 0;
        waitpid(driver, &status, 0);
        EXPECT_FALSE(r.timed_out) << "the program did not end";
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("Known countries: "), std::string::npos);
    }
}

} // namespace
