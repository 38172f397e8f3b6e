// The main window as a user works it on a desktop, with a window manager
// and real pointer and key events: the hop list's tooltips and column edges,
// and the globe's keys with the list holding the keyboard.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialog_fixture.h"
#include "globe/globe_view.h"
#include "globe/route_fit.h"
#include "globe/scene.h"
#include "globe/view_keys.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/xdo.h"
#include "trace/trace.h"

namespace {

const char LONG_NAME[] = "ae-12-34.core-7.frankfurt.backbone.example.net";
const char LONG_ADDRESS[] = "2001:db8:4711:ffff:ffff:ffff:ffff:ffff";

void show_hops(const std::vector<std::pair<const char *, const char *>> &hops)
{
    window_trace().reset_host_list();
    HostList list = {};
    for (size_t i = 0; i < hops.size(); i++)
        list[i] = hop_at(10.0 * (double)i, 20.0 * (double)i, SOURCE_SUFFIX, hops[i].first,
                         hops[i].second);
    window_trace().store_hops(list, 0, (int)hops.size() - 1);
    settle_display();
}

// The middle of a cell of the list, in the pixels of its rows' window.
void cell_middle(int row, int column, int *x, int *y)
{
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    *x = list->column[column].area.x + list->hoffset + 10;
    *y = list->voffset + row * (list->row_height + 1) + 1 + list->row_height / 2;
}

// Debian's openbox on the test process's display, from before the main
// window is shown until the process ends: the window is managed, has the
// keyboard as on a desktop, and its tooltips are shown over a managed
// window.
class WindowManager {
public:
    WindowManager()
    {
        gchar *argv[] = {const_cast<gchar *>("openbox"), nullptr};
        if (!g_spawn_async(nullptr, argv, nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                       G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid_, nullptr))
            return;
        // Up once it has announced itself on the root window.
        running_ = wait_until(
            [] {
                gchar *out = nullptr;
                gchar *command[] = {const_cast<gchar *>("xprop"), const_cast<gchar *>("-root"),
                                    const_cast<gchar *>("_NET_SUPPORTING_WM_CHECK"), nullptr};
                g_spawn_sync(nullptr, command, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                             nullptr, nullptr, nullptr);
                bool up = out && strstr(out, "window id") != nullptr;
                g_free(out);
                return up;
            },
            20000);
    }
    ~WindowManager()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return running_; }

private:
    GPid pid_ = 0;
    bool running_ = false;
};

class WindowUse : public testing::Test {
protected:
    void SetUp() override
    {
        static WindowManager window_manager; // before the main window
        ASSERT_TRUE(window_manager.running()) << "openbox did not come up";
        open_main_window();
        ASSERT_TRUE(wait_until([] {
            return gtk_window_is_active(GTK_WINDOW(the_window().main_window));
        })) << "the window manager did not give the main window the keyboard";
    }
    void TearDown() override
    {
        close_extra_windows();
        window_trace().reset_host_list();
    }
};

TEST_F(WindowUse, ACutRowShowsItsWholeNameAndAddressInATooltip)
{
    show_hops({{"gw.example.net", "192.0.2.1"}, {LONG_NAME, LONG_ADDRESS}});
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    ASSERT_EQ(std::string(window_trace().hop_record(1).name), LONG_NAME)
        << "the name fits its field";

    int x, y;
    cell_middle(1, 1, &x, &y);
    ASSERT_EQ(pointer_to(list->clist_window, x, y), 0);
    ASSERT_TRUE(wait_until([] { return !shown_tooltip().empty(); }))
        << "no tooltip over a cut name";
    EXPECT_EQ(shown_tooltip(), std::string(LONG_NAME) + "\n" + LONG_ADDRESS);

    // A row that fits its columns has none.
    cell_middle(0, 1, &x, &y);
    ASSERT_EQ(pointer_to(list->clist_window, x, y), 0);
    EXPECT_TRUE(wait_until([] { return shown_tooltip().empty(); }))
        << "still shown: " << shown_tooltip();
}

// The edge of a column's title drags the column wider.
TEST_F(WindowUse, ColumnsAreWidenedByDraggingTheirTitlesEdge)
{
    show_hops({{LONG_NAME, LONG_ADDRESS}});
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    int before = list->column[1].width;
    // The edge between "Hostname" and "IP number", in the titles' window.
    GdkRectangle title = list->column[1].area;
    int edge_x = title.x + title.width + list->hoffset + 2,
        edge_y = list->column_title_area.height / 2;
    ASSERT_EQ(pointer_to(list->title_window, edge_x, edge_y), 0);
    gint ox = 0, oy = 0;
    gdk_window_get_origin(list->title_window, &ox, &oy);
    ASSERT_EQ(xdo({"mousedown", "1", "mousemove", "--sync", std::to_string(ox + edge_x + 40),
                   std::to_string(oy + edge_y), "mousemove", "--sync",
                   std::to_string(ox + edge_x + 120), std::to_string(oy + edge_y), "mouseup", "1"}),
              0);
    EXPECT_TRUE(wait_until([&] { return list->column[1].width >= before + 100; }))
        << "width " << list->column[1].width << " from " << before;
}

// The globe's radius along the viewport's middle row, in pixels.
int globe_radius()
{
    Snapshot picture;
    const int *viewport = globe_view().globe_viewport;
    int centre_x = viewport[0] + viewport[2] / 2;
    int centre_y = the_window().globe_area->allocation.height - (viewport[1] + viewport[3] / 2);
    int x = viewport[0];
    for (;; x++) {
        Rgb c = picture.at(x, centre_y);
        if (x >= centre_x || c.r >= 8 || c.g >= 8 || c.b >= 8)
            break;
    }
    return centre_x - x;
}

bool same(const Quaternion &a, const Quaternion &b)
{
    return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 &&
           std::fabs(a.z - b.z) < 1e-4 && std::fabs(a.w - b.w) < 1e-4;
}

// With the list holding the keyboard (a click on a row gave it), "+", "-",
// Home, "c" and "f" work the globe while the arrow keys move the list's
// selection; Return opens the selected row's Record info.
TEST_F(WindowUse, GlobeKeysWorkWithTheListHoldingTheKeyboard)
{
    show_hops({{"gw.example.net", "192.0.2.1"},
               {"r1.example.net", "192.0.2.7"},
               {"r2.example.net", "192.0.2.9"}});
    GlobeViewState &view = globe_view();
    view_home(view.trackball, view.zoom);
    redraw_scene(globe_view());
    click_row(0);
    ASSERT_TRUE(wait_until([] {
        return gtk_window_get_focus(GTK_WINDOW(the_window().main_window)) == the_window().hop_list;
    })) << "the list does not have the keyboard";
    ASSERT_EQ(window_trace().selected_hop(), 0);
    const Quaternion start = {0, 0, 0, 1};
    int radius = globe_radius();
    ASSERT_GT(radius, 100);

    ASSERT_EQ(press_keys("plus"), 0);
    EXPECT_NEAR((double)globe_radius() / radius, ZOOM_STEP, 0.02);
    ASSERT_EQ(press_keys("minus"), 0);
    EXPECT_NEAR(globe_radius(), radius, 1);

    ASSERT_EQ(press_keys("Down"), 0);
    EXPECT_EQ(window_trace().selected_hop(), 1) << "the arrow moves the list's selection";
    EXPECT_TRUE(same(view.trackball.orientation, start)) << "and does not turn the globe";

    ASSERT_EQ(press_keys("c"), 0);
    EXPECT_TRUE(same(view.trackball.orientation, orientation_facing(10, 20)))
        << "the selected hop is not turned to the centre";
    ASSERT_EQ(press_keys("Home"), 0);
    EXPECT_TRUE(same(view.trackball.orientation, start));
    EXPECT_EQ(view_zoom(view.zoom), 1.0);
    EXPECT_EQ(window_trace().selected_hop(), 1) << "Home is the globe's, not the list's";

    ASSERT_EQ(press_keys("f"), 0);
    RouteView fit = fit_route(window_trace().host_records());
    EXPECT_TRUE(same(view.trackball.orientation, orientation_facing(fit.latitude, fit.longitude)));
    ASSERT_LT(fit.zoom, 2.9) << "a zoom the keys reach";
    EXPECT_NEAR(view_zoom(view.zoom), fit.zoom, 1e-6);
    EXPECT_GT(globe_radius(), radius) << "the picture shows the fitted zoom";
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(the_window().main_window)), the_window().hop_list);

    ASSERT_EQ(press_keys("Return"), 0);
    ASSERT_TRUE(wait_until([] { return record_info_window() != nullptr; }))
        << "Return did not open the Record info dialog";
    EXPECT_EQ(heading_text(record_info_window()), "Database record for host nr 1");
    view_home(view.trackball, view.zoom);
}

} // namespace
