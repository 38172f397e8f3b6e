// The globe as a user works it, with real pointer and key events: a
// marker's tooltip, and "f" fitting a route.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "globe/globe_view.h"
#include "globe/mesh.h"
#include "globe/route_fit.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/view_keys.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/temp_dir.h"
#include "trace/trace.h"
#include "support/xdo.h"

namespace {

struct Hop {
    const char *name, *address;
    double latitude, longitude;
    int source;
    const char *info;
};

void show_route(const std::vector<Hop> &hops)
{
    std::vector<HostRecord> records;
    for (const Hop &hop : hops)
        records.push_back(
            hop_at(hop.latitude, hop.longitude, hop.source, hop.name, hop.address, hop.info));
    show_records(records, LIST_SELECTION);
}

std::string source_text(int index)
{
    char text[512];
    describe_source(&window_trace().hop_record(index), text, sizeof text);
    return text;
}

class GlobeUse : public testing::Test {
protected:
    void SetUp() override
    {
        open_main_window();
        view_home(globe_view().trackball, globe_view().zoom);
        redraw_scene(globe_view());
    }
    void TearDown() override
    {
        close_extra_windows();
        show_route({});
        view_home(globe_view().trackball, globe_view().zoom);
    }
};

TEST_F(GlobeUse, APointerOnAMarkerShowsItsHop)
{
    show_route({{"gw.example.net", "192.0.2.1", 20, -30, SOURCE_SITE, ""},
                {"r7.chi.example.net", "198.51.100.161", -20, 30, SOURCE_BUILTIN, "Chicago"}});
    AreaPixel second = area_pixel(project_hop_position(-20, 30));
    ASSERT_EQ(pointer_to(the_window().globe_area->window, second.x, second.y), 0);
    ASSERT_TRUE(wait_until([] { return !shown_tooltip().empty(); })) << "no tooltip";
    // The hop's number is its row's Nr, as every number inside the window.
    gchar *nr = nullptr;
    ASSERT_TRUE(gtk_clist_get_text(GTK_CLIST(the_window().hop_list), 1, 0, &nr));
    EXPECT_STREQ(nr, "1");
    EXPECT_EQ(shown_tooltip(),
              "Hop 1: r7.chi.example.net (198.51.100.161)\nChicago\n" + source_text(1));

    // On to the other marker; a hop without a description shows its position.
    AreaPixel first = area_pixel(project_hop_position(20, -30));
    ASSERT_EQ(pointer_to(the_window().globe_area->window, first.x, first.y), 0);
    EXPECT_TRUE(wait_until([] { return shown_tooltip().rfind("Hop 0:", 0) == 0; }))
        << shown_tooltip();
    EXPECT_EQ(shown_tooltip(),
              "Hop 0: gw.example.net (192.0.2.1)\n20.00, -30.00\n" + source_text(0));

    // The bare globe has none.
    AreaPixel bare = area_pixel(project_hop_position(-40, -40));
    ASSERT_EQ(pointer_to(the_window().globe_area->window, bare.x, bare.y), 0);
    EXPECT_TRUE(wait_until([] { return shown_tooltip().empty(); })) << shown_tooltip();
}

// What the process holds from malloc: the main arena's blocks in use and
// the blocks mapped on their own (large buffers, the renderer's among them).
long long memory_in_use()
{
    struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

// A pointer that goes on hovering the markers of a long route: every motion
// over the globe picks (the tooltip asks for the hop under it), and the
// picks leave nothing behind. A selection pass that gave its vertices
// between glBegin and glEnd lost them all to Mesa 22.3 (about 0.13 MiB a
// motion over a route of 30 hops and their tubes).
TEST_F(GlobeUse, HoveringTheMarkersOverAndOverKeepsNoMemory)
{
    // Back and forth across the visible face: a long tube between each two.
    std::vector<Hop> route;
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        route.push_back({"r.example.net", "192.0.2.1", i % 2 ? 30.0 : -30.0, -45.0 + 3 * i,
                         SOURCE_SITE, "here"});
    show_route(route);
    const int last = HOST_LIST_SIZE - 1;
    AreaPixel first = area_pixel(project_hop_position(route[0].latitude, route[0].longitude));
    AreaPixel end = area_pixel(project_hop_position(route[last].latitude, route[last].longitude));
    auto hover = [&](int times) {
        for (int i = 0; i < times; i++) {
            AreaPixel p = i % 2 ? first : end;
            std::string shown = "Hop " + std::to_string(i % 2 ? 0 : last) + ":";
            ASSERT_EQ(pointer_to(the_window().globe_area->window, p.x, p.y), 0);
            ASSERT_TRUE(wait_until([&] { return shown_tooltip().rfind(shown, 0) == 0; }))
                << "at motion " << i << ": " << shown_tooltip();
        }
    };
    hover(10); // the tooltip's window and the renderer's first passes
    long long before = memory_in_use();
    hover(40);
    EXPECT_LT(memory_in_use() - before, 1 << 20)
        << "40 motions over the markers keep " << (memory_in_use() - before) << " bytes more";
}

// Whether a marker shows near pixel p: the picture with the route differs
// there from the bare globe in the same view.
bool marker_near(const Snapshot &route, const Snapshot &bare, AreaPixel p)
{
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            Rgb a = route.at(p.x + dx, p.y + dy), b = bare.at(p.x + dx, p.y + dy);
            if (a.r >= 0 && std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60)
                return true;
        }
    return false;
}

// "f" on the example route from Amsterdam through Chicago to Honolulu: from
// the start view (facing Africa, Honolulu behind the globe) the globe turns
// and zooms until the three cities' markers are all on its visible face.
TEST_F(GlobeUse, FFitsTheRouteSoThatEveryMarkerIsOnTheVisibleFace)
{
    int fd = open(HOPGLOBE_SOURCE_DIR "/examples/amsterdam-chicago-honolulu.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    begin_trace(window_trace(), trace_of_listing(fd, "amsterdam-chicago-honolulu.txt"));
    ASSERT_TRUE(wait_until(
        [] { return !window_trace().trace_running() && !window_trace().trace_stream_open(); }));
    close_extra_windows(); // the warning about the own site
    struct City {
        const char *name;
        double latitude = 0, longitude = 0;
    } cities[] = {{"Amsterdam"}, {"Chicago"}, {"Honolulu"}};
    for (City &city : cities) {
        int hop = 0;
        while (hop < window_trace().hop_count() &&
               std::string(window_trace().hop_record(hop).name).rfind(city.name, 0) != 0)
            hop++;
        ASSERT_LT(hop, window_trace().hop_count()) << city.name;
        ASSERT_EQ(window_trace().hop_record(hop).info_source, SOURCE_BUILTIN) << city.name;
        city.latitude = window_trace().hop_record(hop).latitude;
        city.longitude = window_trace().hop_record(hop).longitude;
    }
    HostList route;
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        route[i] = window_trace().hop_record(i);

    // Where the view shows a city's marker, seen facing latitude, longitude.
    GlobeViewState &view = globe_view();
    auto place = [&](const City &city, double latitude, double longitude, bool *front) {
        GeoVector p = geo_to_xyz(city.latitude, city.longitude);
        double x, y;
        project_in_view(latitude, longitude, view_zoom(view.zoom), p.x, p.y, p.z, &x, &y, front);
        return area_pixel({x, y});
    };
    bool front;
    place(cities[2], 0, 0, &front);
    ASSERT_FALSE(front) << "Honolulu is on the face of the start view";

    AreaPixel centre = area_pixel({0, 0});
    ASSERT_EQ(pointer_to(the_window().globe_area->window, centre.x, centre.y),
              0); // the keyboard's window
    ASSERT_EQ(press_keys("f"), 0);
    RouteView fit = fit_route(route);
    Quaternion facing = orientation_facing(fit.latitude, fit.longitude);
    EXPECT_NEAR(view.trackball.orientation.x, facing.x, 1e-4);
    EXPECT_NEAR(view.trackball.orientation.y, facing.y, 1e-4);
    EXPECT_NEAR(view.trackball.orientation.w, facing.w, 1e-4);
    Snapshot with_route;
    window_trace().reset_host_list();
    redraw_scene(globe_view());
    Snapshot bare;
    for (const City &city : cities) {
        AreaPixel p = place(city, fit.latitude, fit.longitude, &front);
        EXPECT_TRUE(front) << city.name << " is not on the visible face";
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.x, the_window().globe_area->allocation.width);
        EXPECT_LT(p.y, the_window().globe_area->allocation.height);
        EXPECT_TRUE(marker_near(with_route, bare, p)) << "no marker at " << city.name;
    }
}

} // namespace
