// File > Export route... in the real toolkit: the route of a trace written
// as GeoJSON, KML and TSV by the file name's suffix, and the boxes for a
// name without one and for a file that cannot be written.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/listing_dialogs.h"
#include "support/gtk_harness.h"
#include "support/process.h"
#include "trace/trace_fixture.h"
#include "trace/trace.h"

namespace {

using ExportRoute = TraceTest;

const std::string EXAMPLE = HOPGLOBE_SOURCE_DIR "/examples/stockholm-london-newyork.txt";

// The items of the File menu, in order ("" for a separator).
std::vector<GtkWidget *> file_menu_items()
{
    std::vector<GtkWidget *> items;
    for (GtkWidget *w : all_widgets(the_window().main_window)) {
        if (!GTK_IS_MENU_ITEM(w) || widget_text(w) != "File")
            continue;
        GtkWidget *menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
        GList *children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList *c = children; c; c = c->next)
            items.push_back(GTK_WIDGET(c->data));
        g_list_free(children);
    }
    return items;
}

GtkWidget *export_chooser()
{
    std::vector<GtkWidget *> shown = shown_file_choosers();
    return shown.empty() ? nullptr : shown[0];
}

// Chooses File > Export route... and saves as name in folder.
void export_as(const std::string &folder, const char *name)
{
    GtkWidget *item = nullptr;
    for (GtkWidget *w : file_menu_items())
        if (widget_text(w) == "Export route...")
            item = w;
    ASSERT_NE(item, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    ASSERT_TRUE(wait_until([] { return export_chooser() != nullptr; }));
    GtkWidget *chooser = export_chooser();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Export route");
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)),
              GTK_WINDOW(the_window().main_window));
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
    std::string path = folder + "/" + name;
    ASSERT_TRUE(wait_until([&] {
        gchar *chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        bool ready = chosen && path == chosen;
        g_free(chosen);
        return ready;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(wait_until([] { return export_chooser() == nullptr; }));
}

std::string python(const std::string &script, const std::string &text)
{
    RunOptions options;
    options.input = text;
    RunResult r = run_command("python3", {"-c", script}, options);
    return r.out + r.err;
}

TEST_F(ExportRoute, EachSuffixThroughTheMenu)
{
    write_stand_in("cat '" + EXAMPLE + "'\n");
    begin_trace(window_trace(), trace_of_target("www.example.com"));
    ASSERT_TRUE(wait_for_trace_end());

    // After the listing items, before Quit.
    std::vector<std::string> labels;
    for (GtkWidget *item : file_menu_items())
        labels.push_back(widget_text(item));
    auto at = [&](const char *label) {
        return std::find(labels.begin(), labels.end(), label) - labels.begin();
    };
    EXPECT_LT(at("Save listing..."), at("Export route..."));
    EXPECT_LT(at("Export route..."), at("Quit"));

    // The name offered is the target's, as GeoJSON.
    gtk_menu_item_activate(GTK_MENU_ITEM(file_menu_items()[at("Export route...")]));
    ASSERT_TRUE(wait_until([] { return export_chooser() != nullptr; }));
    gchar *offered = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(export_chooser()));
    EXPECT_TRUE(wait_until([&] {
        g_free(offered);
        offered = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(export_chooser()));
        return offered && dir.file("www.example.com.geojson") == offered;
    })) << (offered ? offered : "(none)");
    g_free(offered);
    gtk_dialog_response(GTK_DIALOG(export_chooser()), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(wait_until([] { return export_chooser() == nullptr; }));

    // Hops 4 (no response) and 9 (no source knows it) have no place: seven
    // points and a line through them, west from Stockholm to New York.
    export_as(dir.path(), "route.geojson");
    EXPECT_EQ(python(R"PY(
import json, sys
d = json.load(sys.stdin)
f = d["features"]
points = [x for x in f if x["geometry"]["type"] == "Point"]
assert [p["properties"]["hop"] for p in points] == [1, 2, 3, 5, 6, 7, 8], points
line = [x for x in f if x["geometry"]["type"] == "LineString"]
assert len(f) == 8 and len(line) == 1
# Hops stacked on one place are one vertex of the line.
at = [p["geometry"]["coordinates"] for p in points]
assert line[0]["geometry"]["coordinates"] == [c for i, c in enumerate(at) if i == 0 or c != at[i - 1]]
assert len(line[0]["geometry"]["coordinates"]) < len(at), at
assert line[0]["geometry"]["coordinates"][-1] == [-74.0, 40.42]
assert d["target"] == "www.example.com" and int(d["route_length_km"]) == 7031
print("ok")
)PY",
                     read_file(dir.file("route.geojson"))),
              "ok\n");

    export_as(dir.path(), "route.KML");
    EXPECT_EQ(python(R"PY(
import sys, xml.etree.ElementTree as E
ns = {"k": "http://www.opengis.net/kml/2.2"}
doc = E.parse(sys.stdin).getroot().find("k:Document", ns)
marks = doc.findall("k:Placemark", ns)
assert [m.find("k:name", ns).text.split()[0] for m in marks[:7]] == ["1", "2", "3", "5", "6", "7", "8"]
assert marks[4].find("k:Point/k:coordinates", ns).text == "-0.170000,51.500000,0"
line = marks[7].find("k:LineString/k:coordinates", ns).text.split()
assert len(marks) == 8 and len(line) == 7 and line[-1] == "-74.000000,40.420000,0", line
print("ok")
)PY",
                     read_file(dir.file("route.KML"))),
              "ok\n");

    export_as(dir.path(), "route.tsv");
    std::string tsv = read_file(dir.file("route.tsv"));
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')),
              "hop\tname\taddress\tms\tlatitude\tlongitude\tsource\taccuracy\tinfo\tasn\tas_name\t"
              "plausible");
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 10);
    EXPECT_NE(tsv.find("\n5\tLondon-ix1.carrier.example.net\t198.51.100.65\t31.377\t51.500000\t"
                       "-0.170000\t2\t"),
              std::string::npos)
        << tsv;
    EXPECT_FALSE(shows_box_with("export"));
    EXPECT_FALSE(shows_box_with("Could not"));
}

// A listing opened from a file is exported under the target its heading
// names ("traceroute to www.example.com ..."), not the file's name, which
// only names the file offered.
TEST_F(ExportRoute, AnOpenedListingKeepsItsOwnTarget)
{
    open_listing_file(window_trace(), EXAMPLE.c_str());
    ASSERT_TRUE(wait_for_trace_end());
    ASSERT_EQ(window_trace().hop_count(), 9);
    export_as(dir.path(), "opened.kml");
    std::string kml = read_file(dir.file("opened.kml"));
    EXPECT_NE(kml.find("<Document>\n  <name>www.example.com</name>\n"), std::string::npos) << kml;
    EXPECT_NE(kml.find("<name>www.example.com</name>\n    <LineString>"), std::string::npos) << kml;
    export_as(dir.path(), "opened.geojson");
    EXPECT_EQ(python(R"PY(
import json, sys
d = json.load(sys.stdin)
line = [x for x in d["features"] if x["geometry"]["type"] == "LineString"]
assert d["target"] == "www.example.com", d["target"]
assert line[0]["properties"]["target"] == "www.example.com"
print("ok")
)PY",
                     read_file(dir.file("opened.geojson"))),
              "ok\n");
}

TEST_F(ExportRoute, NamesAndFilesItCannotWriteAreTold)
{
    write_stand_in("cat '" + EXAMPLE + "'\n");
    begin_trace(window_trace(), trace_of_target("www.example.com"));
    ASSERT_TRUE(wait_for_trace_end());

    export_as(dir.path(), "route.txt");
    EXPECT_TRUE(wait_until([] { return shows_box_with(".geojson, .kml or .tsv"); }));
    EXPECT_FALSE(file_exists(dir.file("route.txt")));
    close_extra_windows();

    // No one, root included, makes files in /proc.
    export_as("/proc", "route.geojson");
    EXPECT_TRUE(wait_until([] { return shows_box_with("Could not write /proc/route.geojson: "); }));
}

// Before a trace has its first hop (none traced, New trace cancelled, a
// trace whose command has printed no hop yet) there is nothing to write:
// Export route and Save listing say so in a box and offer no file, which
// would be an empty route or a listing Open listing refuses. With a hop
// they offer their chooser.
TEST_F(ExportRoute, NothingTracedYetIsSaidInsteadOfWritten)
{
    const struct {
        const char *item, *box, *chooser;
    } items[] = {{"Export route...", "There is no route to export yet.", "Export route"},
                 {"Save listing...", "There is no listing to save yet.", "Save listing"}};
    const struct {
        const char *what;
        std::function<void()> start;
        bool hops;
    } states[] = {
        {"nothing traced", [] {}, false},
        {"a trace without a hop so far",
         [&] {
             write_stand_in(std::string("echo 'traceroute to slow.example (10.0.0.9), 30 hops "
                                        "max'\n") +
                            RUN_FOREVER);
             begin_trace(window_trace(), trace_of_target("slow.example"));
             ASSERT_TRUE(wait_until([] { return !window_trace().trace_listing().empty(); }));
         },
         false},
        {"a finished trace",
         [&] {
             write_stand_in("cat '" + EXAMPLE + "'\n");
             begin_trace(window_trace(), trace_of_target("www.example.com"));
             ASSERT_TRUE(wait_for_trace_end());
         },
         true},
    };
    for (const auto &state : states) {
        state.start();
        close_extra_windows(); // the notice of the example's own site
        for (const auto &item : items) {
            SCOPED_TRACE(std::string(state.what) + ": " + item.item);
            for (GtkWidget *w : file_menu_items())
                if (widget_text(w) == item.item)
                    gtk_menu_item_activate(GTK_MENU_ITEM(w));
            if (state.hops) {
                ASSERT_TRUE(wait_until([] { return export_chooser() != nullptr; }));
                EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(export_chooser())), item.chooser);
                EXPECT_FALSE(shows_box_with(item.box));
            } else {
                EXPECT_TRUE(wait_until([&] { return shows_box_with(item.box); }));
                EXPECT_EQ(message_box_texts(), std::vector<std::string>{item.box});
                EXPECT_EQ(export_chooser(), nullptr);
            }
            close_extra_windows();
        }
    }
}

} // namespace
