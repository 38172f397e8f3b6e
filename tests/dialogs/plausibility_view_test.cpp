// A hop its round-trip time cannot have come from: the Record info dialog's
// line about it and the outline of its marker, in the real toolkit.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialog_fixture.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/mesh.h"
#include "support/globe_projection.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "trace/trace.h"

namespace {

// Hop 1 lies about 2480 km from hop 0, which 5 ms cannot reach; hop 2 as
// far, after 50 ms; hop 3 has no time.
const std::vector<Hop> route = {
    {"gw.example.net", "192.0.2.1", 0.0, 0.0, SOURCE_PERSONAL, 1, "Start"},
    {"far.example.net", "192.0.2.7", 10.0, 20.0, SOURCE_PERSONAL, 5, "Too far"},
    {"slow.example.net", "192.0.2.9", -10.0, 20.0, SOURCE_SITE, 50, "Far enough"},
    {"mute.example.net", "192.0.2.11", -30.0, 40.0, SOURCE_SITE, 0, "No time"},
};

// The line below the rows, or null when the dialog has none.
GtkWidget *plausibility_line(GtkWidget *dialog)
{
    GList *children = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->vbox));
    GtkWidget *line = nullptr;
    bool after_frame = false;
    for (GList *c = children; c; c = c->next) {
        GtkWidget *w = GTK_WIDGET(c->data);
        if (GTK_IS_FRAME(w))
            after_frame = true;
        else if (after_frame && GTK_IS_LABEL(w))
            line = w;
    }
    g_list_free(children);
    return line;
}

bool line_shown(GtkWidget *dialog)
{
    GtkWidget *line = plausibility_line(dialog);
    return line && gtk_widget_get_visible(line) && widget_text(line) != "";
}

class Plausible : public testing::Test {
protected:
    void SetUp() override
    {
        open_main_window();
        trackball_reset(globe_view().trackball);
        show_trace(route);
        redraw_scene(globe_view());
        settle_display();
    }
    void TearDown() override
    {
        close_extra_windows();
        show_trace({});
        redraw_scene(globe_view());
    }
};

TEST_F(Plausible, RecordInfoSaysSoInALineOfItsOwn)
{
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(plausibility_line(dialog), nullptr) << "no line after the rows";
    EXPECT_TRUE(line_shown(dialog));
    Plausibility check = check_plausibility(window_trace().host_records(), 1);
    EXPECT_EQ(widget_text(plausibility_line(dialog)),
              "Impossible position: " + std::to_string((long)floor(check.distance_km)) +
                  " km from hop 0, but in 5 ms light in fibre reaches only 1000 km.");
    EXPECT_EQ(captions(dialog).size(), 14u)
        << "the rows stay as they are; the best time, the listing's AS, the responders, the "
           "AS and the route summary after them";

    // Browsing moves the line with the hop.
    for (int row : {2, 3, 0}) {
        gtk_clist_select_row(GTK_CLIST(the_window().hop_list), row, 0);
        settle_display();
        EXPECT_FALSE(line_shown(dialog)) << "hop " << row;
    }
    gtk_clist_select_row(GTK_CLIST(the_window().hop_list), 1, 0);
    settle_display();
    EXPECT_TRUE(line_shown(dialog));
}

using Pixel = AreaPixel;

Pixel project_hop(double latitude, double longitude)
{
    return area_pixel(project_hop_position(latitude, longitude));
}

// Cyan pixels within radius of p in the globe area as shown.
int cyan_near(const Snapshot &shot, Pixel p, int radius)
{
    int count = 0;
    for (int y = p.y - radius; y <= p.y + radius; y++)
        for (int x = p.x - radius; x <= p.x + radius; x++) {
            Rgb c = shot.at(x, y);
            if (c.g > 150 && c.b > 150 && c.r < 120)
                count++;
        }
    return count;
}

TEST_F(Plausible, MarkerOfTheImpossibleHopIsOutlined)
{
    Snapshot shot;
    ASSERT_GT(shot.width, 0);
    EXPECT_GT(cyan_near(shot, project_hop(10, 20), 8), 3) << "no outline";
    EXPECT_EQ(cyan_near(shot, project_hop(-10, 20), 8), 0);
    EXPECT_EQ(cyan_near(shot, project_hop(-30, 40), 8), 0);
    EXPECT_EQ(cyan_near(shot, project_hop(0, 0), 8), 0);
}

// The outline is no marker: a click on a marker drawn beside a flagged one,
// within the flagged one's wire, picks the marker under the pointer.
TEST_F(Plausible, AMarkerBesideAnOutlinedOneTakesItsOwnClick)
{
    // Hop 2, yellow, sits 0.045 globe radii from hop 1, whose marker reaches
    // 0.03 from its centre and its outline 0.05.
    show_trace({route[0],
                route[1],
                {"near.example.net", "192.0.2.8", 10.0, 22.64, SOURCE_SUFFIX, 50, "Beside"}});
    redraw_scene(globe_view());
    pump_events(50);
    ASSERT_TRUE(check_plausibility(window_trace().host_records(), 1).impossible);
    ASSERT_FALSE(check_plausibility(window_trace().host_records(), 2).impossible);

    gdk_flush();
    int w = 0, h = 0;
    gdk_drawable_get_size(the_window().globe_area->window, &w, &h);
    GdkPixbuf *shot = gdk_pixbuf_get_from_drawable(nullptr, the_window().globe_area->window,
                                                   nullptr, 0, 0, 0, 0, w, h);
    ASSERT_NE(shot, nullptr);
    // Hop 1's marker on the screen: its centre and radius in pixels. Where
    // it lies under hop 2's too, the first of the walk, hop 1, wins.
    GeoVector c1 = geo_to_xyz(10.0, 20.0);
    Pixel flagged = project_hop(10.0, 20.0);
    Pixel rim = area_pixel(project_globe_point(c1.x, c1.y + 0.03, c1.z));
    double flagged_radius = std::hypot(rim.x - flagged.x, rim.y - flagged.y) + 1.5;
    // Every other pixel where hop 2's marker shows picks hop 2, also those
    // within hop 1's outline.
    Pixel centre = project_hop(10.0, 22.64);
    int shown = 0, in_outline = 0;
    for (int y = centre.y - 8; y <= centre.y + 8; y++)
        for (int x = centre.x - 8; x <= centre.x + 8; x++) {
            const guchar *c = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                              x * gdk_pixbuf_get_n_channels(shot);
            bool yellow = c[0] > 120 && c[1] > 120 && c[2] < c[0] / 2;
            double from_flagged = std::hypot(x - flagged.x, y - flagged.y);
            if (!yellow || from_flagged <= flagged_radius)
                continue;
            shown++;
            if (from_flagged < flagged_radius * 5 / 3)
                in_outline++;
            int hop = pick_hop(globe_view(), x, y);
            if (hop != 2)
                ADD_FAILURE() << "pixel " << x << "," << y << " of hop 2's marker picks " << hop;
        }
    g_object_unref(shot);
    EXPECT_GT(shown, 20) << "hop 2's marker is not on the screen";
    EXPECT_GT(in_outline, 5) << "too few of its pixels lie within hop 1's outline";

    // A real click on its centre, inside hop 1's outline, selects hop 2.
    window_trace().select_hop(0);
    gint ox = 0, oy = 0;
    gdk_window_get_origin(the_window().globe_area->window, &ox, &oy);
    int releases = button_releases_handled() + 1;
    char command[200];
    snprintf(command, sizeof command, "xdotool mousemove --sync %d %d click 1", ox + centre.x,
             oy + centre.y);
    ASSERT_EQ(system(command), 0);
    ASSERT_TRUE(wait_until([&] { return button_releases_handled() >= releases; }));
    EXPECT_EQ(window_trace().selected_hop(), 2);
}

} // namespace
