// The globe view in the real toolkit under the X server: pixels read back
// from the window, and real pointer events sent with xdotool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <gtkgl/gtkglarea.h>

#include "app/main_window.h"
#include "globe/arcs.h"
#include "globe/gl_check.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/temp_dir.h"
#include "support/xdo.h"
#include "trace/trace.h"

namespace {

// The map's colours come lit, so much darker on the side away from the
// lights: the tests compare channels rather than absolute levels.
bool is_black(Rgb c)
{
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool is_red(Rgb c)
{
    return c.r > 40 && c.r > 3 * c.g && c.r > 3 * c.b;
}
bool is_blue(Rgb c)
{
    return c.b > 40 && c.b > 3 * c.r && c.b > 3 * c.g;
}
bool is_green(Rgb c)
{
    return c.g > 40 && c.g > 2 * c.r && c.g > 2 * c.b;
}
bool is_yellow(Rgb c)
{
    return c.r > 100 && c.g > 100 && 2 * c.b < c.r && 2 * c.b < c.g;
}

std::string describe(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

using Pixel = AreaPixel;

// Where a point of globe space, or a hop's marker, appears in the area with
// the identity rotation.
Pixel project(double x, double y, double z)
{
    return area_pixel(project_globe_point(x, y, z));
}

Pixel project_hop(double latitude, double longitude, int level = 0)
{
    return area_pixel(project_hop_position(latitude, longitude, level));
}

// The pixel nearest to p (within a few pixels) that passes the test.
bool any_near(const Snapshot &shot, Pixel p, bool (*test)(Rgb), int radius = 2)
{
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++)
            if (test(shot.at(p.x + dx, p.y + dy)))
                return true;
    return false;
}

struct Hop {
    double latitude, longitude;
    int source;
};

// Puts the hops into the host list and their rows into the hop list, then
// redraws, as a finished trace leaves them.
void show_route(const std::vector<Hop> &hops, int selected = -1)
{
    std::vector<HostRecord> records;
    for (size_t i = 0; i < hops.size(); i++)
        records.push_back(hop_at(hops[i].latitude, hops[i].longitude, hops[i].source,
                                 ("hop" + std::to_string(i) + ".example").c_str()));
    show_records(records, selected);
}

void reset_view()
{
    trackball_reset(globe_view().trackball);
    set_globe_lod(3);
    show_route({});
}

int selected_row()
{
    GList *selection = GTK_CLIST(the_window().hop_list)->selection;
    return selection ? GPOINTER_TO_INT(selection->data) : -1;
}

// Screen position of a pixel of the globe area.
Pixel on_screen(Pixel p)
{
    gint ox = 0, oy = 0;
    gdk_window_get_origin(the_window().globe_area->window, &ox, &oy);
    return {ox + p.x, oy + p.y};
}

std::vector<std::string> at(Pixel screen)
{
    return {"mousemove", "--sync", std::to_string(screen.x), std::to_string(screen.y)};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GlobeView : public testing::Test {
protected:
    void SetUp() override
    {
        open_main_window();
        ASSERT_TRUE(GTK_WIDGET_REALIZED(the_window().globe_area));
        reset_view();
    }
    void TearDown() override { reset_view(); }
};

} // namespace

TEST_F(GlobeView, BareGlobeShowsTheMapWithGreenwichAndTheEquatorAtTheCentre)
{
    Snapshot shot;
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel centre = project(0, 0, 1);
    EXPECT_NEAR(centre.x, w / 2, 1);
    EXPECT_NEAR(centre.y, h / 2, 1);
    EXPECT_TRUE(any_near(shot, centre, is_green, 0)) << describe(shot.at(centre.x, centre.y));

    // North up, east right: west red, east blue, the north brighter.
    Pixel north_west = project_hop(30, -40), north_east = project_hop(30, 40);
    Pixel south_west = project_hop(-30, -40), south_east = project_hop(-30, 40);
    Rgb nw = shot.at(north_west.x, north_west.y), ne = shot.at(north_east.x, north_east.y);
    Rgb sw = shot.at(south_west.x, south_west.y), se = shot.at(south_east.x, south_east.y);
    EXPECT_TRUE(is_red(nw)) << describe(nw);
    EXPECT_TRUE(is_red(sw)) << describe(sw);
    EXPECT_TRUE(is_blue(ne)) << describe(ne);
    EXPECT_TRUE(is_blue(se)) << describe(se);
    // The lights favour the south on the west; on the east the brighter
    // north of the map shows through them.
    EXPECT_GT(ne.b, se.b * 13 / 10) << describe(ne) << " " << describe(se);

    // The meridian and the equator run as green lines through the centre.
    for (int lat : {-40, -20, 20, 40}) {
        Pixel p = project_hop(lat, 0);
        EXPECT_TRUE(any_near(shot, p, is_green, 1)) << "meridian at " << lat;
    }
    for (int lon : {-40, -20, 20, 40}) {
        Pixel p = project_hop(0, lon);
        EXPECT_TRUE(any_near(shot, p, is_green, 1)) << "equator at " << lon;
    }
    EXPECT_TRUE(is_black(shot.at(2, 2)));
    EXPECT_TRUE(is_black(shot.at(w / 2, 2)));
}

TEST_F(GlobeView, MarkersShowTheirSourceColourWhereTheirHopsAre)
{
    // A silent first hop stacks red at the first located place (eastern,
    // blue map); a green database hop above it; a yellow domain guess apart.
    show_route({{0, 0, SOURCE_NONE}, {20, 25, SOURCE_SITE}, {-25, -30, SOURCE_SUFFIX}});
    Snapshot shot;
    Pixel red = project_hop(20, 25, 0), green = project_hop(20, 25, 1);
    Pixel yellow = project_hop(-25, -30, 0);
    EXPECT_TRUE(any_near(shot, red, is_red)) << describe(shot.at(red.x, red.y));
    EXPECT_TRUE(any_near(shot, green, is_green)) << describe(shot.at(green.x, green.y));
    EXPECT_TRUE(any_near(shot, yellow, is_yellow)) << describe(shot.at(yellow.x, yellow.y));

    // The database sources that nothing sets yet are green as well.
    for (int source : {SOURCE_DNS_GPOS, SOURCE_DNS_LOC, SOURCE_BUILTIN, SOURCE_PERSONAL}) {
        show_route({{-20, 30, source}});
        Snapshot one;
        Pixel p = project_hop(-20, 30);
        EXPECT_TRUE(any_near(one, p, is_green))
            << "source " << source << " " << describe(one.at(p.x, p.y));
    }
}

TEST_F(GlobeView, YellowTubeJoinsHopsThatLieApart)
{
    // Over the blue east of the map, away from the green equator.
    show_route({{25, 10, SOURCE_SITE}, {25, 50, SOURCE_SITE}});
    Snapshot shot;
    GeoVector mid = arc_path_point(plan_hop_arc(25, 10, 25, 50), 0.5f);
    Pixel p = project(mid.x, mid.y, mid.z);
    EXPECT_TRUE(any_near(shot, p, is_yellow, 1)) << describe(shot.at(p.x, p.y));

    // Within three degrees: the same place, no tube between them.
    show_route({{25, 20, SOURCE_SITE}, {25, 23, SOURCE_SITE}});
    Snapshot near;
    Pixel between = project_hop(25, 21.5);
    EXPECT_TRUE(is_blue(near.at(between.x, between.y + 12)));
    EXPECT_FALSE(any_near(near, {between.x, between.y + 12}, is_yellow, 3));
}

TEST_F(GlobeView, SelectedMarkerGlows)
{
    // Hop 1 has no answer: it floats red over the middle of the arc, (0, 0).
    std::vector<Hop> route = {
        {20, -30, SOURCE_SITE}, {20, -30, SOURCE_NONE}, {-20, 30, SOURCE_SITE}};
    Pixel floating = project_hop(0, 0, 1);
    show_route(route);
    Snapshot plain;
    show_route(route, 1);
    Snapshot glowing;
    show_route(route, 0);
    Snapshot moved;
    Rgb before = plain.at(floating.x, floating.y), after = glowing.at(floating.x, floating.y);
    EXPECT_TRUE(is_red(before)) << describe(before);
    EXPECT_GT(after.g, before.g + 80) << describe(before) << " -> " << describe(after);
    EXPECT_GT(after.b, before.b + 80) << describe(before) << " -> " << describe(after);
    Rgb again = moved.at(floating.x, floating.y);
    EXPECT_NEAR(again.g, before.g, 3) << "the glow moves with the selection";
    EXPECT_NEAR(again.b, before.b, 3);
}

TEST_F(GlobeView, WideAllocationDrawsTheGlobeInTheCentredSquare)
{
    GtkWidget *paned = gtk_widget_get_parent(the_window().globe_area);
    gtk_window_resize(GTK_WINDOW(the_window().main_window), 800, 640);
    gtk_paned_set_position(GTK_PANED(paned), 450);
    ASSERT_TRUE(wait_until([] {
        return the_window().globe_area->allocation.width == 800 &&
               the_window().globe_area->allocation.height == 450;
    }));
    settle_display();
    redraw_scene(globe_view());
    EXPECT_EQ(globe_view().globe_viewport[0], 175);
    EXPECT_EQ(globe_view().globe_viewport[1], 0);
    EXPECT_EQ(globe_view().globe_viewport[2], 450);
    EXPECT_EQ(globe_view().globe_viewport[3], 450);

    Snapshot shot;
    int bands = 0;
    for (int y = 0; y < 450; y += 15)
        for (int x : {0, 60, 170, 630, 740, 799})
            bands += !is_black(shot.at(x, y));
    EXPECT_EQ(bands, 0);
    // The globe is round in the middle: as wide as it is high.
    Pixel centre = project(0, 0, 1), east = project_hop(0, 60), north = project_hop(60, 0);
    EXPECT_EQ(centre.x, 400);
    EXPECT_EQ(centre.y, 225);
    EXPECT_NEAR(east.x - centre.x, centre.y - north.y, 1);
    EXPECT_TRUE(any_near(shot, centre, is_green, 0));
    EXPECT_TRUE(is_blue(shot.at(east.x, east.y - 20)));

    gtk_window_resize(GTK_WINDOW(the_window().main_window), 450, 640);
    ASSERT_TRUE(wait_until([] { return the_window().globe_area->allocation.width == 450; }));
    settle_display();
}

TEST_F(GlobeView, ClickOnAMarkerSelectsItsRow)
{
    show_route({{20, -30, SOURCE_SITE}, {-20, 30, SOURCE_SITE}, {30, 35, SOURCE_SITE}});
    gtk_clist_select_row(GTK_CLIST(the_window().hop_list), 0, 1);
    ASSERT_EQ(selected_row(), 0);
    Pixel target = on_screen(project_hop(-20, 30));
    ASSERT_EQ(xdo(at(target) + std::vector<std::string>{"click", "1"}), 0);
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(globe_view().drag_idle, 0u);
    EXPECT_EQ(globe_view().trackball.orientation.w, 1.0f); // picking does not turn the globe

    // A miss on the bare globe starts no selection change.
    Pixel miss = on_screen(project_hop(-40, -40));
    ASSERT_EQ(xdo(at(miss) + std::vector<std::string>{"click", "1"}), 0);
    EXPECT_EQ(selected_row(), 1);
}

TEST_F(GlobeView, PickFindsTheFirstVisibleMarkerOfTheWalk)
{
    // Hops 0 and 1 form a column; looking straight down it from the centre
    // of the view both lie under the pixel and the first drawn wins. Hop 2
    // lies exactly behind them, hidden by the globe.
    show_route({{0, 0, SOURCE_NONE}, {0, 0, SOURCE_SITE}, {0, 180, SOURCE_SITE}});
    Pixel centre = project(0, 0, 1);
    EXPECT_EQ(pick_hop(globe_view(), centre.x, centre.y), 0);
    // Hop 0 first in the walk but behind the globe: the visible hop 1 is
    // picked. The tube and the globe carry no hop's name.
    show_route({{0, 180, SOURCE_SITE}, {0, 0, SOURCE_SITE}});
    EXPECT_EQ(pick_hop(globe_view(), centre.x, centre.y), 1);
    // Only the hidden marker under the pixel: nothing is picked.
    show_route({{0, 180, SOURCE_SITE}});
    EXPECT_EQ(pick_hop(globe_view(), centre.x, centre.y), -1);
    Pixel corner = {3, 3};
    EXPECT_EQ(pick_hop(globe_view(), corner.x, corner.y), -1);
    // A whole route in one city turned to the front: every hop's markers lie
    // under the pixel, one hit record per marker, and the first still wins.
    show_route(std::vector<Hop>(HOST_LIST_SIZE, Hop{0, 0, SOURCE_SITE}));
    EXPECT_EQ(pick_hop(globe_view(), centre.x, centre.y), 0);
    Pixel bare = project_hop(-40, -40);
    EXPECT_EQ(pick_hop(globe_view(), bare.x, bare.y), -1);
    // The same pile on the far side is hidden as a whole.
    show_route(std::vector<Hop>(HOST_LIST_SIZE, Hop{0, 180, SOURCE_SITE}));
    EXPECT_EQ(pick_hop(globe_view(), centre.x, centre.y), -1);
    // Beside the globe nothing hides a marker: a column on the side of the
    // globe (longitude 90, just behind the visible rim) rises past the limb;
    // its top marker, hop 2, is picked there, the hidden foot is not.
    show_route(std::vector<Hop>(3, Hop{0, 90, SOURCE_SITE}));
    Pixel top = project_hop(0, 90, 2), foot = project_hop(0, 90, 0);
    EXPECT_EQ(pick_hop(globe_view(), top.x, top.y), 2);
    EXPECT_EQ(pick_hop(globe_view(), foot.x, foot.y), -1);
}

// The view's own OpenGL work leaves no error behind: realize, the viewport,
// the globe's lists, a scene with markers, a tube and a glow, and a pick. An
// error is told in a line that names the step, once.
TEST_F(GlobeView, ItsOpenGLWorkLeavesNoErrorAndAnErrorIsNamedOnce)
{
    show_route({{20, -30, SOURCE_SITE}, {-20, 30, SOURCE_NONE}, {30, 35, SOURCE_SUFFIX}}, 2);
    Pixel centre = project(0, 0, 1);
    pick_hop(globe_view(), centre.x, centre.y);
    GtkWidget *area = the_window().globe_area;
    ASSERT_TRUE(begin_gl(area));
    EXPECT_EQ(gl_errors_after("drawing"), "");

    glEnable(0x7fff); // no capability has this number
    EXPECT_EQ(gl_errors_after("a test's enable"),
              "OpenGL error after a test's enable: invalid enumerant (0x0500)\n");
    EXPECT_EQ(gl_errors_after("a test's enable"), "");
    gtk_gl_area_endgl(GTK_GL_AREA(area));
}

// With real pointer events: a press on the visible centre of the globe, with
// a marker exactly behind it, starts a drag; the selection stays.
TEST_F(GlobeView, PressOnTheGlobeInFrontOfAHiddenMarkerDrags)
{
    show_route({{0, 180, SOURCE_SITE}, {20, -30, SOURCE_SITE}});
    gtk_clist_select_row(GTK_CLIST(the_window().hop_list), 1, 1);
    settle_display();
    ASSERT_EQ(selected_row(), 1);
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel centre = on_screen({w / 2, h / 2});
    ASSERT_EQ(xdo(at(centre) + std::vector<std::string>{"mousedown", "1"}), 0);
    EXPECT_NE(globe_view().trackball.dragging, 0) << "the press did not start a drag";
    EXPECT_EQ(selected_row(), 1) << "the hidden hop was picked";
    ASSERT_EQ(xdo(at({centre.x + 60, centre.y}) + std::vector<std::string>{"sleep", "0.1"} +
                  std::vector<std::string>{"mouseup", "1"}),
              0);
    EXPECT_EQ(globe_view().trackball.dragging, 0);
    EXPECT_LT(globe_view().trackball.orientation.w, 0.999f) << "the globe did not turn";
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(window_trace().hop_record(0).selected, 0);
    EXPECT_EQ(window_trace().hop_record(1).selected, 1);
}

TEST_F(GlobeView, DragFromTheCentreToTheRightTurnsTheNearSideRight)
{
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel centre = {w / 2, h / 2};
    Pixel start = on_screen(centre), end = on_screen({centre.x + w / 4, centre.y});
    std::vector<std::string> steps = at(start) + std::vector<std::string>{"mousedown", "1"};
    for (int k = 1; k <= 8; k++)
        steps = steps + at({start.x + (end.x - start.x) * k / 8, start.y}) +
                std::vector<std::string>{"sleep", "0.05"};
    steps = steps + std::vector<std::string>{"mouseup", "1"};
    ASSERT_EQ(xdo(steps), 0);
    EXPECT_EQ(globe_view().drag_idle, 0u);

    float m[16];
    quat_to_matrix(globe_view().trackball.orientation, m);
    double turned = atan2(m[8], m[10]) * 180.0 / M_PI;
    EXPECT_NEAR(turned, 39.0, 1.5);
    // Above the centre the west (red) now faces the viewer where the
    // Greenwich meridian was; the meridian has moved right.
    Snapshot shot;
    Rgb front = shot.at(centre.x, centre.y - 50);
    EXPECT_TRUE(is_red(front)) << describe(front);
    double a = turned * M_PI / 180.0;
    Pixel meridian = project(sin(a), 0.3, cos(a));
    EXPECT_GT(meridian.x, centre.x + 40);
    EXPECT_TRUE(any_near(shot, meridian, is_green, 2));
}

// A fine globe is dragged at level 5 at most, and drawn at its own level
// again once the pointer rests, with the button held or let go.
TEST_F(GlobeView, ADragDrawsCoarselyUntilThePointerRests)
{
    int lod = get_globe_lod();
    set_globe_lod(8);
    redraw_scene(globe_view());
    int redraws = 0;
    globe_view().redrawn = [&] { redraws++; };
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel centre = on_screen({w / 2, h / 2});
    auto moved_to = [&](int dx) {
        return xdo(at({centre.x + dx, centre.y}) + std::vector<std::string>{"sleep", "0.02"});
    };
    ASSERT_EQ(xdo(at(centre) + std::vector<std::string>{"mousedown", "1"}), 0);
    ASSERT_EQ(moved_to(10), 0);
    ASSERT_EQ(moved_to(20), 0);
    EXPECT_TRUE(wait_until([] { return globe_view().drag_coarse; }));
    EXPECT_LE(globe_view().lod_limit, 5) << "dragged at the fine level";
    // Resting with the button held: the fine globe comes back by itself.
    int before = redraws;
    EXPECT_TRUE(wait_until([] { return !globe_view().drag_coarse; }, 3000));
    EXPECT_EQ(globe_view().lod_limit, MAX_GLOBE_LOD);
    EXPECT_GT(redraws, before) << "refined without a redraw";
    // Moving on draws coarsely again; letting go draws finely at once.
    ASSERT_EQ(moved_to(40), 0);
    EXPECT_TRUE(wait_until([] { return globe_view().drag_coarse; }));
    ASSERT_EQ(xdo(std::vector<std::string>{"mouseup", "1"}), 0);
    EXPECT_FALSE(globe_view().drag_coarse);
    EXPECT_EQ(globe_view().lod_limit, MAX_GLOBE_LOD);
    EXPECT_EQ(globe_view().rest_timer, 0u);
    globe_view().redrawn = nullptr;
    set_globe_lod(lod);
    redraw_scene(globe_view());
}

// Processor time of this process (every thread) in milliseconds.
double cpu_ms()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Button 1 held still on the globe: nothing runs until the pointer moves,
// and then the globe turns.
TEST_F(GlobeView, AButtonHeldStillCostsNothing)
{
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel centre = on_screen({w / 2, h / 2});
    ASSERT_EQ(xdo(at(centre) + std::vector<std::string>{"mousedown", "1"}), 0);
    ASSERT_TRUE(wait_until([] { return globe_view().trackball.dragging == 1; }));
    pump_events(50);
    EXPECT_EQ(globe_view().drag_idle, 0u) << "a drag step waits for no motion";

    // The main loop as the program runs it, for 400 ms of a held button.
    double before = cpu_ms();
    g_timeout_add(
        400,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return FALSE;
        },
        nullptr);
    gtk_main();
    EXPECT_LT(cpu_ms() - before, 60) << "the held button kept the processor busy";
    EXPECT_EQ(globe_view().trackball.orientation.w, 1.0f);

    ASSERT_EQ(xdo(at({centre.x + w / 8, centre.y}) + std::vector<std::string>{"mouseup", "1"}), 0);
    EXPECT_LT(globe_view().trackball.orientation.w, 1.0f) << "the motion did not turn the globe";
    EXPECT_EQ(globe_view().trackball.dragging, 0);
    EXPECT_EQ(globe_view().drag_idle, 0u);
}

int first_frame_redraws;

// The first frame of a fine globe comes at once, drawn coarser; an idle
// routine then draws the level asked for. A coarse level is drawn once.
TEST_F(GlobeView, AFineGlobeIsRefinedAfterTheFirstFrame)
{
    show_route({{20, -30, SOURCE_SITE}, {-20, 30, SOURCE_SITE}});
    globe_view().redrawn = [] { first_frame_redraws++; };
    for (int lod : {4, 6}) {
        SCOPED_TRACE("LOD " + std::to_string(lod));
        set_globe_lod(lod);
        first_frame_redraws = 0;
        redraw_first_frame(globe_view());
        EXPECT_EQ(first_frame_redraws, 1);
        pump_events(50);
        EXPECT_EQ(first_frame_redraws, lod > 5 ? 2 : 1);
        // Picking works on the globe that is shown, before and after.
        Pixel marker = project_hop(-20, 30);
        EXPECT_EQ(pick_hop(globe_view(), marker.x, marker.y), 1);
    }
    globe_view().redrawn = nullptr;
}

TEST_F(GlobeView, ButtonsTwoAndThreeNeitherPickNorTurn)
{
    show_route({{20, -30, SOURCE_SITE}, {-20, 30, SOURCE_SITE}});
    gtk_clist_select_row(GTK_CLIST(the_window().hop_list), 0, 1);
    int w = the_window().globe_area->allocation.width,
        h = the_window().globe_area->allocation.height;
    Pixel marker = on_screen(project_hop(-20, 30)), centre = on_screen({w / 2, h / 2});
    for (const char *button : {"2", "3"}) {
        SCOPED_TRACE(std::string("button ") + button);
        ASSERT_EQ(xdo(at(marker) + std::vector<std::string>{"click", button}), 0);
        EXPECT_EQ(selected_row(), 0);
        ASSERT_EQ(xdo(at(centre) + std::vector<std::string>{"mousedown", button} +
                      at({centre.x + 100, centre.y + 30}) +
                      std::vector<std::string>{"mouseup", button}),
                  0);
        EXPECT_EQ(globe_view().drag_idle, 0u);
        EXPECT_EQ(globe_view().trackball.orientation.w, 1.0f);
        EXPECT_EQ(globe_view().trackball.orientation.y, 0.0f);
    }
}

TEST_F(GlobeView, CachedAndReemittedGlobesLookTheSame)
{
    for (int lod : {0, 4}) {
        set_globe_lod(lod);
        show_route({{20, -30, SOURCE_SITE}, {-20, 30, SOURCE_SUFFIX}});
        Snapshot cached;
        set_globe_caching(globe_view(), false);
        redraw_scene(globe_view());
        Snapshot emitted;
        set_globe_caching(globe_view(), true);
        ASSERT_EQ(cached.width, emitted.width);
        EXPECT_TRUE(cached.same_as(emitted)) << "level " << lod;
        Pixel hop = project_hop(-20, 30);
        set_globe_caching(globe_view(), false);
        int emitted_pick = pick_hop(globe_view(), hop.x, hop.y);
        set_globe_caching(globe_view(), true);
        EXPECT_EQ(emitted_pick, 1);
        EXPECT_EQ(pick_hop(globe_view(), hop.x, hop.y), 1);

        // Picking emits only the globe near the pick region; the hit
        // records must be those of the whole globe, at the rim as well.
        Pixel centre = project(0, 0, 1), rim = project_hop(0, 86);
        Pixel top = project_hop(86, 0);
        for (Pixel p :
             {hop, centre, rim, top, Pixel{rim.x + 3, rim.y}, Pixel{2, 2}, project_hop(20, -30)}) {
            GLuint whole[SELECT_BUFFER_SIZE], culled[SELECT_BUFFER_SIZE];
            set_globe_caching(globe_view(), false);
            int whole_hits = pick_hit_records(globe_view(), p.x, p.y, whole);
            set_globe_caching(globe_view(), true);
            int culled_hits = pick_hit_records(globe_view(), p.x, p.y, culled);
            ASSERT_EQ(whole_hits, culled_hits) << "level " << lod << " at " << p.x << "," << p.y;
            EXPECT_EQ(memcmp(whole, culled, sizeof(GLuint) * 4 * std::max(whole_hits, 0)), 0)
                << "level " << lod << " at " << p.x << "," << p.y;
        }
    }
}

// The OpenGL names the view holds (display lists, textures) are the same
// after many traces as after one: each redraw records the scene into the
// one scene list, and nothing a trace draws or picks leaves an object.
TEST_F(GlobeView, TracesInARowLeaveNoOpenGLObjectsBehind)
{
    auto names_in_use = [] {
        std::vector<GLuint> lists, textures;
        EXPECT_TRUE(begin_gl(the_window().globe_area));
        for (GLuint name = 1; name <= 256; name++) {
            if (glIsList(name))
                lists.push_back(name);
            if (glIsTexture(name))
                textures.push_back(name);
        }
        gtk_gl_area_endgl(GTK_GL_AREA(the_window().globe_area));
        return std::make_pair(lists, textures);
    };
    TempDir dir;
    auto trace = [&](int n) {
        std::string listing = "traceroute to far.example (10.0.9.1), 30 hops max\n";
        const char *countries[] = {"se", "de", "us", "jp", "au", "br"};
        for (int hop = 1; hop <= 12; hop++)
            listing += std::to_string(hop) + "  r" + std::to_string(hop) + "-" + std::to_string(n) +
                       ".example." + countries[(hop + n) % 6] + " (10.0." + std::to_string(hop) +
                       ".1)  " + std::to_string(hop) + ".5 ms\n";
        ASSERT_TRUE(read_listing_as_trace(dir, listing));
        Pixel centre = project(0, 0, 1);
        pick_hop(globe_view(), centre.x, centre.y);
    };
    trace(0);
    auto after_one = names_in_use();
    EXPECT_FALSE(after_one.first.empty());
    for (int n = 1; n <= 40; n++)
        trace(n);
    auto after_many = names_in_use();
    EXPECT_EQ(after_many.first, after_one.first);
    EXPECT_EQ(after_many.second, after_one.second);
    close_extra_windows(); // the site notices
}
