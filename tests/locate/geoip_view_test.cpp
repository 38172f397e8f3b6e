// A real --stdio trace whose hops only the IP geolocation databases know:
// the markers in their own colour where the databases put them, the Record
// info dialog with the source's text and the city, the About box naming the
// databases. The real toolkit under the X server in DISPLAY.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "db/mapped_files.h"
#include "widgets/message_box.h"
#include "dialogs/dialog_fixture.h"
#include "globe/globe_view.h"
#include "globe/mesh.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/mmdb_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

namespace {

// A box's text with the lines it broke joined again: a broken line goes on
// indented by four blanks.
std::string unwrapped(std::string text)
{
    for (size_t at; (at = text.find("\n    ")) != std::string::npos;)
        text.replace(at, 5, " ");
    return text;
}

// Lit magenta: red and blue both strong, green weak. Neither the test map
// nor the other markers or the tubes show it.
bool is_magenta(Rgb c)
{
    return c.r > 60 && c.b > 60 && c.r > 2 * c.g && c.b > 2 * c.g;
}

bool magenta_near(const Snapshot &shot, double latitude, double longitude)
{
    return shows_near(shot, latitude, longitude, is_magenta);
}

struct Place {
    const char *address;
    double latitude, longitude;
    const char *info;
};
// Far apart on the side of the globe that faces the camera, as far as the
// hops' times allow (from the first hop, in Norway, too: a place the
// plausibility check rules out is not taken).
const Place PLACES[] = {
    {"192.0.2.1", -20.0, -25.0, "Testby, SE"},
    {"198.51.100.1", 25.0, 15.0, "Flatville, AU"},
    {"2001:db8::1", -5.0, 30.0, "V6 City, DE"},
};

const char LISTING[] = "traceroute to 2001:db8::1 (2001:db8::1), 30 hops max, 80 byte packets\n"
                       " 1  gw.example.net (203.0.113.1)  0.5 ms  0.4 ms\n"
                       " 2  192.0.2.1 (192.0.2.1)  95.5 ms  95.4 ms\n"
                       " 3  r1.example.com (198.51.100.1)  80.2 ms  80.1 ms\n"
                       " 4  r2.example.net (2001:db8::1)  120.7 ms  120.5 ms\n";

TEST(GeoipView, StdioTraceShowsTheDatabasePositionsInTheirColourAndInRecordInfo)
{
    open_main_window();
    PersonalHome home;
    TempDir dir;
    ASSERT_TRUE(write_mmdb(
        dir.file("test-city.mmdb"), 6, "Test cities, public domain",
        {{"192.0.2.0/24", R"({"location":{"latitude":-20.0,"longitude":-25.0},)"
                          R"("city":{"names":{"en":"Testby"}},"country":{"iso_code":"SE"}})"},
         {"2001:db8::/32", R"({"location":{"latitude":-5.0,"longitude":30.0},)"
                           R"("city":{"names":{"en":"V6 City"}},"country":{"iso_code":"DE"}})"},
         {"203.0.113.0/24", R"({"country":{"iso_code":"NO"}})"}}));
    ASSERT_TRUE(write_mmdb(dir.file("test-flat.mmdb"), 4, "Flat test data",
                           {{"198.51.100.0/24", R"({"latitude":25.0,"longitude":15.0,)"
                                                R"("city":"Flatville","country_code":"AU"})"}}));
    // The release the set-up scripts write beside a file, fetched long ago.
    ASSERT_TRUE(write_file(dir.file("test-flat.mmdb.about"), "Flat\nReleased: 2020-02-01\n"));
    struct utimbuf fetched = {1580515200, 1580515200}; // 2020-02-01
    ASSERT_EQ(utime(dir.file("test-flat.mmdb.about").c_str(), &fetched), 0);
    std::string named[] = {dir.file("test-city.mmdb"), dir.file("test-flat.mmdb")};
    for (const std::string &file : named)
        ASSERT_EQ(window_sources().geoip.open(file.c_str()), 1);

    // The texture shows no magenta where the markers will be.
    {
        clear_hops();
        redraw_scene(globe_view());
        settle_display();
        Snapshot before;
        for (const Place &p : PLACES)
            EXPECT_FALSE(magenta_near(before, p.latitude, p.longitude)) << p.address;
    }

    ASSERT_TRUE(write_file(dir.file("listing.txt"), LISTING));
    StandardInput input(StandardInput::File{dir.file("listing.txt")});
    ASSERT_TRUE(input.opened());
    window_trace().start_trace(1);
    EXPECT_TRUE(wait_until([] { return window_trace().trace_running() == 0; }, 10000));
    input.restore();
    ASSERT_EQ(window_trace().hop_count(), 4);

    // The first hop is known by its country only: yellow, and the warning.
    EXPECT_EQ(window_trace().hop_record(0).info_source, SOURCE_GEOIP_COUNTRY);
    EXPECT_STREQ(window_trace().hop_record(0).info, "Kingdom of Norway");
    EXPECT_TRUE(wait_until([] {
        for (const std::string &text : message_box_texts())
            if (text == "You should enter better\ndata for your site!")
                return true;
        return false;
    }));
    for (int i = 1; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window_trace().hop_record(i).info_source, SOURCE_GEOIP);
        EXPECT_NEAR(window_trace().hop_record(i).latitude, PLACES[i - 1].latitude, 1e-9);
        EXPECT_NEAR(window_trace().hop_record(i).longitude, PLACES[i - 1].longitude, 1e-9);
        EXPECT_STREQ(window_trace().hop_record(i).info, PLACES[i - 1].info);
    }
    settle_display();
    Snapshot shot;
    for (const Place &p : PLACES)
        EXPECT_TRUE(magenta_near(shot, p.latitude, p.longitude)) << p.address;

    // Record info: the database's text and the city.
    click_row(2, true);
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value_text(dialog, "IP address:"), "198.51.100.1");
    EXPECT_EQ(value_text(dialog, "Accuracy:"),
              "This info came from the IP geolocation database \"test-flat.mmdb\".");
    EXPECT_EQ(value_text(dialog, "Info:"), "Flatville, AU");
    EXPECT_EQ(value_text(dialog, "Latitude:"), "25.000000");
    click_row(0);
    EXPECT_EQ(value_text(dialog, "Accuracy:"),
              "This info is guessed from the country of the address (\"test-city.mmdb\").");
    click_row(3);
    EXPECT_EQ(value_text(dialog, "IP address:"), "2001:db8::1");
    EXPECT_EQ(value_text(dialog, "Info:"), "V6 City, DE");
    close_extra_windows();

    // About names the databases in use with their own descriptions, in lines
    // of at most 80 characters (a line broken goes on indented).
    about_box(window_sources());
    settle_display();
    std::vector<std::string> texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    for (size_t start = 0, end; (end = texts[0].find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(g_utf8_strlen(texts[0].c_str() + start, end - start), 80) << texts[0];
    texts[0] = unwrapped(texts[0]);
    EXPECT_NE(texts[0].find("\nIP geolocation: test-city.mmdb (Test cities, public domain)\n"
                            "IP geolocation: test-flat.mmdb (Flat test data)\n"),
              std::string::npos)
        << texts[0];
    // Then when each file was released, and that the IP data are old.
    EXPECT_NE(texts[0].find("test-flat.mmdb 2020-02-01"), std::string::npos) << texts[0];
    EXPECT_NE(
        texts[0].find("\nThe IP location data are more than six months old (released "
                      "2020-02-01): run hopglobe-update-data to fetch the current release.\n"),
        std::string::npos)
        << texts[0];
    close_extra_windows();

    // A database truncated under the program is dropped at the next trace's
    // first lookup, and About says so after the databases' own lines.
    ASSERT_EQ(truncate(dir.file("test-flat.mmdb").c_str(), 8), 0);
    recheck_mapped_files(); // a new trace begins
    GeoipAnswer answer;
    EXPECT_EQ(window_sources().geoip.lookup("198.51.100.1", &answer), 0);
    about_box(window_sources());
    settle_display();
    texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    texts[0] = unwrapped(texts[0]);
    EXPECT_NE(texts[0].find("\nDropped the IP geolocation database " + dir.file("test-flat.mmdb") +
                            ": the file was changed, truncated or removed while the program "
                            "ran.\n"),
              std::string::npos)
        << texts[0];
    close_extra_windows();
    window_sources().geoip = GeoipDatabases();
}

} // namespace
