// The wheel and the keys on the real globe area, with real events sent by
// xdotool: the globe's size in pixels and where its markers are.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "globe/globe_view.h"
#include "globe/mesh.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/view_keys.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/xdo.h"
#include "trace/trace.h"

namespace {

bool is_black(Rgb c)
{
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool is_yellow(Rgb c)
{
    return c.r > 100 && c.g > 100 && 2 * c.b < c.r && 2 * c.b < c.g;
}
// A selected yellow marker: its glow lifts every channel.
bool is_glowing(Rgb c)
{
    return c.r > 170 && c.g > 170 && c.b > 100;
}

int centre_x()
{
    return globe_view().globe_viewport[0] + globe_view().globe_viewport[2] / 2;
}
int centre_y()
{
    return the_window().globe_area->allocation.height -
           (globe_view().globe_viewport[1] + globe_view().globe_viewport[3] / 2);
}

// The globe's radius along the centre row: from the centre to its left edge.
// The whole half row when the globe fills it.
int globe_radius(const Snapshot &p)
{
    int y = centre_y(), x = globe_view().globe_viewport[0];
    while (x < centre_x() && is_black(p.at(x, y)))
        x++;
    return centre_x() - x;
}

// Mean distance from the centre, right of it, of the yellow pixels on the
// centre row.
double yellow_offset(const Snapshot &p)
{
    double sum = 0;
    int count = 0;
    for (int x = centre_x(); x < p.width; x++)
        if (is_yellow(p.at(x, centre_y()))) {
            sum += x - centre_x();
            count++;
        }
    return count ? sum / count : -1;
}

// Where the view puts a point of globe space at the start size.
void projected(double x, double y, double z, int *px, int *py)
{
    ViewPoint p = project_globe_point(x, y, z);
    double half = globe_view().globe_viewport[2] / 2.0;
    *px = centre_x() + (int)lround(p.x * half);
    *py = centre_y() - (int)lround(p.y * half);
}

bool yellow_near(const Snapshot &p, int x, int y, int radius = 2)
{
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++)
            if (is_yellow(p.at(x + dx, y + dy)))
                return true;
    return false;
}

int wheel(int button, int times)
{
    return xdo(
        {"click", "--repeat", std::to_string(times), "--delay", "10", std::to_string(button)});
}

struct Hop {
    double latitude, longitude;
};

void show_hops(const std::vector<Hop> &hops, int selected)
{
    std::vector<HostRecord> records;
    for (const Hop &hop : hops) // yellow: no colour of the map
        records.push_back(hop_at(hop.latitude, hop.longitude, SOURCE_SUFFIX));
    show_records(records, selected);
}

class ViewKeys : public testing::Test {
protected:
    void SetUp() override
    {
        open_main_window();
        ASSERT_TRUE(GTK_WIDGET_REALIZED(the_window().globe_area));
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(the_window().main_window)),
                  the_window().globe_area)
            << "the window opens with the keyboard on the globe";
        show_hops({}, -1);
        // The keyboard follows the pointer (no window manager). Not --sync:
        // the pointer may be there already, and then no motion comes.
        gint ox = 0, oy = 0;
        gdk_window_get_origin(the_window().globe_area->window, &ox, &oy);
        ASSERT_EQ(xdo({"mousemove", std::to_string(ox + 20), std::to_string(oy + 20)}), 0);
        ASSERT_EQ(press_keys("Home"), 0);
    }
    void TearDown() override
    {
        press_keys("Home");
        show_hops({}, -1);
    }
};

TEST_F(ViewKeys, WheelZoomsBetweenAThirdAndThreeTimesTheStartSize)
{
    int start = globe_radius(Snapshot());
    // Radius 1 seen from 4 units away in 40 degrees of view.
    double expected = tan(asin(0.25)) / tan(20 * M_PI / 180) * globe_view().globe_viewport[2] / 2;
    EXPECT_NEAR(start, expected, 2);

    ASSERT_EQ(wheel(4, 1), 0);
    int larger = globe_radius(Snapshot());
    EXPECT_NEAR((double)larger / start, ZOOM_STEP, 0.02) << larger << " px from " << start;
    ASSERT_EQ(wheel(5, 3), 0);
    int smaller = globe_radius(Snapshot());
    EXPECT_LT(smaller, start);
    ASSERT_EQ(wheel(5, 60), 0);
    int smallest = globe_radius(Snapshot());
    EXPECT_GE(smallest, start / ZOOM_LIMIT - 1) << smallest << " px";
    EXPECT_LE(smallest, 1.06 * start / ZOOM_LIMIT + 1) << smallest << " px";
    ASSERT_EQ(wheel(5, 10), 0);
    EXPECT_EQ(globe_radius(Snapshot()), smallest) << "held at the bound";

    // Zoomed in, the globe overfills the view: the distance of a marker from
    // the centre grows with its size.
    ASSERT_EQ(press_keys("Home"), 0);
    EXPECT_EQ(globe_radius(Snapshot()), start);
    show_hops({{0, 8}}, -1);
    double offset = yellow_offset(Snapshot());
    ASSERT_GT(offset, 20);
    ASSERT_EQ(wheel(4, 60), 0);
    double largest = yellow_offset(Snapshot()) / offset;
    EXPECT_LE(largest, ZOOM_LIMIT + 0.05);
    EXPECT_GE(largest, 0.94 * ZOOM_LIMIT);
    ASSERT_EQ(wheel(4, 10), 0);
    EXPECT_NEAR(yellow_offset(Snapshot()) / offset, largest, 0.02) << "held at the bound";
}

TEST_F(ViewKeys, ArrowsTurnPlusAndMinusZoomHomeRestoresTheStart)
{
    show_hops({{0, 0}}, -1);
    Snapshot start;
    int x, y;
    projected(0, 0, 1, &x, &y);
    ASSERT_TRUE(yellow_near(start, x, y));
    int radius = globe_radius(start);

    double step = TURN_STEP_DEGREES * M_PI / 180;
    ASSERT_EQ(press_keys("Right"), 0);
    projected(sin(step), 0, cos(step), &x, &y);
    EXPECT_TRUE(yellow_near(Snapshot(), x, y)) << "the near side turns right";
    ASSERT_EQ(press_keys("Left Left"), 0);
    projected(-sin(step), 0, cos(step), &x, &y);
    EXPECT_TRUE(yellow_near(Snapshot(), x, y)) << "and left";
    ASSERT_EQ(press_keys("Right Up"), 0);
    projected(0, sin(step), cos(step), &x, &y);
    EXPECT_TRUE(yellow_near(Snapshot(), x, y)) << "and up";
    ASSERT_EQ(press_keys("Down Down"), 0);
    projected(0, -sin(step), cos(step), &x, &y);
    EXPECT_TRUE(yellow_near(Snapshot(), x, y)) << "and down";

    ASSERT_EQ(press_keys("plus"), 0);
    EXPECT_NEAR((double)globe_radius(Snapshot()) / radius, ZOOM_STEP, 0.02);
    ASSERT_EQ(press_keys("minus minus"), 0);
    EXPECT_NEAR((double)radius / globe_radius(Snapshot()), ZOOM_STEP, 0.02);

    ASSERT_EQ(press_keys("Home"), 0);
    EXPECT_TRUE(Snapshot().same_as(start)) << "Home shows the start picture";
}

// "c" turns the selected hop to the centre; without a selection it does
// nothing. Buttons still pick after the keys.
TEST_F(ViewKeys, CBringsTheSelectedHopToTheCentre)
{
    show_hops({{0, 0}, {35, 70}}, 1);
    Snapshot before;
    EXPECT_FALSE(is_glowing(before.at(centre_x(), centre_y())));
    ASSERT_EQ(press_keys("c"), 0);
    Snapshot after;
    bool glowing = false;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            glowing |= is_glowing(after.at(centre_x() + dx, centre_y() + dy));
    EXPECT_TRUE(glowing) << "the selected marker is not at the centre";
    // Around the glow a white ring, which no marker colour and no yellow
    // marker shows: the selection is told from yellow at a glance.
    auto white_near_centre = [](const Snapshot &p) {
        for (int dy = -14; dy <= 14; dy++)
            for (int dx = -14; dx <= 14; dx++) {
                Rgb c = p.at(centre_x() + dx, centre_y() + dy);
                if (c.r > 220 && c.g > 220 && c.b > 220)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(white_near_centre(after)) << "no white ring around the selected marker";

    window_trace().select_hop(-1);
    redraw_scene(globe_view());
    Snapshot unselected;
    EXPECT_FALSE(white_near_centre(unselected)) << "a ring with nothing selected";
    ASSERT_EQ(press_keys("c"), 0);
    EXPECT_TRUE(Snapshot().same_as(unselected)) << "no selection, no turn";

    // A click on the centred marker picks it.
    gint ox = 0, oy = 0;
    gdk_window_get_origin(the_window().globe_area->window, &ox, &oy);
    gtk_clist_unselect_all(GTK_CLIST(the_window().hop_list));
    ASSERT_EQ(xdo({"mousemove", "--sync", std::to_string(ox + centre_x()),
                   std::to_string(oy + centre_y()), "click", "1"}),
              0);
    EXPECT_EQ(window_trace().selected_hop(), 1);
}

} // namespace
