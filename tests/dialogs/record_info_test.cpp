// The Record info dialog on a trace in the hop list, driven through the real
// toolkit (pointer clicks included) in a temporary HOME.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libintl.h>

#include "app/main_window.h"
#include "db/db_files.h"
#include "dialogs/dialog_fixture.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "support/gtk_harness.h"
#include "trace/trace.h"

namespace {

const std::vector<Hop> three_cities = {
    {"gw.sthlm.example.se", "192.0.2.1", 59.33, 18.08, SOURCE_SUFFIX, 1, "Sweden"},
    {"r1.london.example.net", "192.0.2.7", 51.5, -0.17, SOURCE_PERSONAL, 12, "London"},
    {"ny.example.com", "198.51.100.20", 40.42, -74.0, SOURCE_NONE, 97, ""},
};

class RecordInfoDialog : public testing::Test {
protected:
    void SetUp() override
    {
        open_main_window();
        show_trace(three_cities);
    }
    void TearDown() override { close_extra_windows(); }

    int list_selection()
    {
        GList *rows = GTK_CLIST(the_window().hop_list)->selection;
        return rows ? GPOINTER_TO_INT(rows->data) : -1;
    }
    void select_row(int row)
    {
        gtk_clist_select_row(GTK_CLIST(the_window().hop_list), row, 0);
        settle_display();
    }
};

std::string source_text(int code)
{
    return gettext(source_texts[code]);
}

TEST_F(RecordInfoDialog, DoubleClickOpensAndClosesAndAClickMovesTheDialog)
{
    PersonalHome home;
    click_row(1, true);
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 1");
    EXPECT_EQ(window_trace().selected_hop(), 1);

    // An edit that is not saved is dropped when another row is clicked.
    type_into(dialog, "Latitude:", "1.25");
    click_row(2);
    ASSERT_EQ(record_info_window(), dialog);
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 2");
    EXPECT_EQ(value_text(dialog, "Hostname:"), "ny.example.com");
    EXPECT_EQ(value_text(dialog, "Latitude:"), "40.420000");
    EXPECT_EQ(window_trace().selected_hop(), 2);
    EXPECT_EQ(window_trace().hop_record(1).selected, 0);

    click_row(0, true);
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_EQ(window_trace().selected_hop(), 0);

    click_row(2, true);
    ASSERT_NE(record_info_window(), nullptr);
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));

    // The longest IPv6 text fits the host file.
    const char *longest = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
    show_trace({three_cities[0], {"odd.example.net", longest, 1, 2, SOURCE_NONE, 3, ""}});
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    ASSERT_NE(record_info_window(), nullptr);
    type_into(record_info_window(), "Longitude:", "-0.2");
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_TRUE(message_box_texts().empty());
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{std::string(longest) + " odd.example.net 1 0 0n 0 12 0w"});
}

TEST_F(RecordInfoDialog, InfoButtonNeedsASelectionAndTogglesTheDialog)
{
    PersonalHome home;
    show_trace({});
    gtk_button_clicked(GTK_BUTTON(the_window().info_button));
    settle_display();
    EXPECT_TRUE(dialogs_titled(nullptr).empty());

    // The list selects the first row of a trace as it arrives.
    show_trace(three_cities);
    EXPECT_EQ(window_trace().selected_hop(), 0);
    select_row(2);
    EXPECT_EQ(window_trace().selected_hop(), 2);
    gtk_button_clicked(GTK_BUTTON(the_window().info_button));
    settle_display();
    ASSERT_NE(record_info_window(), nullptr);
    EXPECT_EQ(heading_text(record_info_window()), "Database record for host nr 2");
    gtk_button_clicked(GTK_BUTTON(the_window().info_button));
    settle_display();
    EXPECT_EQ(record_info_window(), nullptr);

    // Closed behind the dialog's back (the window manager): Info opens anew.
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    gtk_widget_destroy(record_info_window());
    settle_display();
    gtk_button_clicked(GTK_BUTTON(the_window().info_button));
    settle_display();
    ASSERT_NE(record_info_window(), nullptr);
    EXPECT_EQ(heading_text(record_info_window()), "Database record for host nr 2");
}

TEST_F(RecordInfoDialog, ShowsTheRecordAndItsRouteLength)
{
    record_info_dialog(window_trace(), window_sources(), 2);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(captions(dialog),
              (std::vector<std::string>{
                  "Hostname:", "IP address:", "Ping time:", "Minimum distance:", "Accuracy:",
                  "Latitude:", "Longitude:", "Info:", "Best time:", "AS in listing:",
                  "Other responders:", "AS:", "Great-circle distance:", "Detour:"}));
    EXPECT_EQ(value_text(dialog, "Hostname:"), "ny.example.com");
    EXPECT_EQ(value_text(dialog, "IP address:"), "198.51.100.20");
    EXPECT_EQ(value_text(dialog, "Ping time:"), "97 ms");
    // No source placed hop 2, whatever its record holds: the route up to it
    // ends in London.
    EXPECT_EQ(value_text(dialog, "Minimum distance:"), "1437 km");
    EXPECT_EQ(value_text(dialog, "Accuracy:"), "N/a");
    EXPECT_EQ(value_text(dialog, "Latitude:"), "40.420000");
    EXPECT_EQ(value_text(dialog, "Longitude:"), "-74.000000");
    EXPECT_EQ(value_text(dialog, "Info:"), "");
    EXPECT_EQ(value_text(dialog, "AS in listing:"), "N/a");
    EXPECT_EQ(value_text(dialog, "Other responders:"), "N/a");

    // Placed in New York, it ends the route there: Stockholm - London - New
    // York.
    HostRecord newyork = window_trace().hop_record(2);
    newyork.info_source = SOURCE_BUILTIN;
    window_trace().store_hop(2, newyork);
    press(dialog, "Prev");
    press(dialog, "Next");
    EXPECT_EQ(value_text(dialog, "Minimum distance:"), "7031 km");
}

// The hop's AS, and how roundabout the route up to it is: London straight
// from Stockholm is no detour; the first hop's AS is not known.
TEST_F(RecordInfoDialog, ShowsTheAsAndTheRouteSummary)
{
    HostRecord london = window_trace().hop_record(1);
    london.as.number = 64500;
    snprintf(london.as.name, sizeof london.as.name, "%s", "Example Transit");
    window_trace().store_hop(1, london);
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value_text(dialog, "AS:"), "AS64500 Example Transit");
    EXPECT_EQ(value_text(dialog, "Minimum distance:"), "1437 km");
    EXPECT_EQ(value_text(dialog, "Great-circle distance:"), "1437 km");
    EXPECT_EQ(value_text(dialog, "Detour:"), "1.00");
    press(dialog, "Prev");
    settle_display();
    EXPECT_EQ(value_text(dialog, "AS:"), "N/a");
    EXPECT_EQ(value_text(dialog, "Great-circle distance:"), "0 km");
    EXPECT_EQ(value_text(dialog, "Detour:"), "N/a");
}

TEST_F(RecordInfoDialog, PrevAndNextBrowseInStepWithTheList)
{
    select_row(1);
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value_text(dialog, "Accuracy:"), source_text(SOURCE_PERSONAL));

    press(dialog, "Prev");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 0");
    EXPECT_EQ(value_text(dialog, "Minimum distance:"), "0 km");
    // Browsed to, a guessed position shows its source's own text.
    EXPECT_EQ(value_text(dialog, "Accuracy:"), source_text(SOURCE_SUFFIX));
    EXPECT_EQ(list_selection(), 0);
    EXPECT_EQ(window_trace().selected_hop(), 0);
    press(dialog, "Prev");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 0");
    EXPECT_EQ(list_selection(), 0);

    press(dialog, "Next");
    press(dialog, "Next");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 2");
    EXPECT_EQ(value_text(dialog, "Accuracy:"), source_text(SOURCE_NONE));
    press(dialog, "Next");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 2");
    EXPECT_EQ(list_selection(), 2);
    EXPECT_EQ(window_trace().selected_hop(), 2);
}

TEST_F(RecordInfoDialog, NextStopsAtTheThirtiethHop)
{
    std::vector<Hop> hops;
    std::vector<std::string> names;
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        names.push_back("hop" + std::to_string(i) + ".example.net");
    for (int i = 0; i < HOST_LIST_SIZE; i++)
        hops.push_back({names[i].c_str(), "192.0.2.9", 0.5 * i, 1.0, SOURCE_SITE, i, ""});
    show_trace(hops);
    select_row(28);
    record_info_dialog(window_trace(), window_sources(), 28);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    press(dialog, "Next");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 29");
    press(dialog, "Next");
    EXPECT_EQ(heading_text(dialog), "Database record for host nr 29");
    EXPECT_EQ(value_text(dialog, "Hostname:"), "hop29.example.net");
    EXPECT_EQ(list_selection(), 29);
}

TEST_F(RecordInfoDialog, OnlyAnEditIsSavedAsOneHostLine)
{
    PersonalHome home;
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));

    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    type_into(record_info_window(), "Latitude:", "52.25");
    type_into(record_info_window(), "Info:", "City of London");
    press(record_info_window(), "Cancel");
    EXPECT_EQ(record_info_window(), nullptr);
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    press(record_info_window(), "OK");
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));

    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    type_into(record_info_window(), "Latitude:", "52.25");
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{"192.0.2.7 r1.london.example.net 52 15 0n 0 10 12w"});
    // The hop on show moves to the corrected position.
    EXPECT_EQ(window_trace().hop_record(1).latitude, 52.25);
    EXPECT_TRUE(message_box_texts().empty());
}

// The corrected position is read by the same rule as in the new-record
// dialogs: a refusal names the entry, stores nothing and keeps the dialog.
TEST_F(RecordInfoDialog, TypedCoordinatesFollowTheNewRecordRule)
{
    PersonalHome home;
    struct Case {
        const char *caption, *text, *named;
    } cases[] = {
        {"Latitude:", "abc", "\"Latitude\" must hold a number of degrees\nfrom -90 to 90"},
        {"Latitude:", "", "\"Latitude\" must hold a number"},
        {"Longitude:", "12,5x", "\"Longitude\" must hold a number of degrees\nfrom -180 to 180"},
        {"Longitude:", "-180.5", "\"Longitude\" must hold a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        record_info_dialog(window_trace(), window_sources(), 1);
        settle_display();
        GtkWidget *dialog = record_info_window();
        ASSERT_NE(dialog, nullptr);
        type_into(dialog, c.caption, c.text);
        press(dialog, "OK");
        EXPECT_EQ(record_info_window(), dialog);
        std::vector<std::string> texts = message_box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.named), std::string::npos) << texts[0];
        close_extra_windows();
    }
    EXPECT_EQ(window_sources().user_hosts_cache->count, 0);
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
}

// A hop without a place of its own stands where the placed hop before it
// does; before any placed hop (the home router nothing knows, a silent hop
// after it) it stands nowhere: its position entries are empty, not 0, 0 in
// the Gulf of Guinea, and it has no great-circle distance. OK with them
// empty, or typed back to empty, stores nothing; half a place is refused; a
// whole one is stored.
TEST_F(RecordInfoDialog, AHopWithNoPlaceBeforeItShowsNoPosition)
{
    PersonalHome home;
    const char *unknown = "I don't know where this is!";
    show_trace({{"zzqx.example.net", "192.0.2.77", 0, 0, SOURCE_NONE, 1, unknown},
                {"No response", "No response", 0, 0, SOURCE_NONE, 0,
                 "There were no response from this machine.", false},
                three_cities[0],
                {"zzqy.example.net", "192.0.2.78", 59.33, 18.08, SOURCE_NONE, 3, unknown}});
    const struct {
        int hop;
        const char *latitude, *longitude, *great_circle;
    } shown[] = {{0, "", "", "N/a"},
                 {1, "", "", "N/a"},
                 {2, "59.330000", "18.080000", "0 km"},
                 {3, "59.330000", "18.080000", "0 km"}};
    record_info_dialog(window_trace(), window_sources(), 3);
    settle_display();
    GtkWidget *dialog = record_info_window();
    ASSERT_NE(dialog, nullptr);
    // Browsed down from hop 3, and opened afresh on each.
    for (int opened = 0; opened < 2; opened++)
        for (int i = 3; i >= 0; i--) {
            const auto &c = shown[i];
            SCOPED_TRACE("hop " + std::to_string(c.hop) + (opened ? ", opened" : ", browsed"));
            if (opened) {
                close_extra_windows();
                record_info_dialog(window_trace(), window_sources(), c.hop);
                settle_display();
                dialog = record_info_window();
                ASSERT_NE(dialog, nullptr);
            } else if (i < 3) {
                press(dialog, "Prev");
            }
            EXPECT_EQ(heading_text(dialog), "Database record for host nr " + std::to_string(c.hop));
            EXPECT_EQ(value_text(dialog, "Latitude:"), c.latitude);
            EXPECT_EQ(value_text(dialog, "Longitude:"), c.longitude);
            EXPECT_EQ(value_text(dialog, "Great-circle distance:"), c.great_circle);
        }

    // Hop 0 is open: OK stores nothing, also after a digit typed and taken
    // back.
    press(dialog, "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    type_into(record_info_window(), "Latitude:", "1");
    type_into(record_info_window(), "Latitude:", "");
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_TRUE(message_box_texts().empty());
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
    EXPECT_EQ(window_trace().hop_record(0).info_source, SOURCE_NONE);

    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    dialog = record_info_window();
    type_into(dialog, "Latitude:", "1");
    press(dialog, "OK");
    EXPECT_EQ(record_info_window(), dialog);
    std::vector<std::string> texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"Longitude\" must hold a number"), std::string::npos) << texts[0];
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
    close_extra_windows();

    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    type_into(record_info_window(), "Latitude:", "59.25");
    type_into(record_info_window(), "Longitude:", "18.1");
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{"192.0.2.77 zzqx.example.net 59 15 0n 18 6 0e"});
    EXPECT_EQ(window_trace().hop_record(0).info_source, SOURCE_PERSONAL);
    EXPECT_EQ(window_trace().hop_record(0).latitude, 59.25);
    EXPECT_TRUE(message_box_texts().empty());
}

// Host lines hold no description: the Info text is shown but cannot be
// edited, says why, and a change of it alone stores nothing.
TEST_F(RecordInfoDialog, InfoIsShownButNotStored)
{
    PersonalHome home;
    record_info_dialog(window_trace(), window_sources(), 1);
    settle_display();
    GtkWidget *dialog = record_info_window();
    GtkWidget *info = value_of(dialog, "Info:");
    ASSERT_TRUE(info && GTK_IS_ENTRY(info));
    EXPECT_EQ(value_text(dialog, "Info:"), "London");
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(info)));
    EXPECT_FALSE(gtk_widget_is_sensitive(info)) << "shown read-only, not as an entry to type in";
    gchar *tip = gtk_widget_get_tooltip_text(info);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip, "Host records keep no description: this text is not stored.");
    g_free(tip);

    // Even set from outside the keyboard, a new text alone is no correction.
    type_into(dialog, "Info:", "City of London");
    press(dialog, "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    EXPECT_TRUE(message_box_texts().empty());
    EXPECT_EQ(window_sources().user_hosts_cache->count, 0);
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
}

TEST_F(RecordInfoDialog, HopsTheHostFileCannotHoldAreRefusedAndTheDialogStays)
{
    PersonalHome home;
    const Hop silent = {"No response",
                        "No response",
                        51.5,
                        -0.17,
                        SOURCE_NONE,
                        0,
                        "There were no response from this machine.",
                        false};
    struct Case {
        Hop hop;
        const char *reason;
    } cases[] = {
        {silent, "did not answer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        show_trace({three_cities[0], c.hop});
        record_info_dialog(window_trace(), window_sources(), 1);
        settle_display();
        GtkWidget *dialog = record_info_window();
        ASSERT_NE(dialog, nullptr);
        type_into(dialog, "Longitude:", "-0.2");
        press(dialog, "OK");
        EXPECT_EQ(record_info_window(), dialog);
        std::vector<std::string> texts = message_box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.reason), std::string::npos) << texts[0];
        EXPECT_EQ(window_sources().user_hosts_cache->count, 0);
        close_extra_windows();
    }
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
}

TEST_F(RecordInfoDialog, SaveThatCannotReachTheFileIsReportedAndTheDialogCloses)
{
    PersonalHome home(false);
    record_info_dialog(window_trace(), window_sources(), 2);
    settle_display();
    type_into(record_info_window(), "Longitude:", "-73.99");
    press(record_info_window(), "OK");
    EXPECT_EQ(record_info_window(), nullptr);
    std::vector<std::string> texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(home.file("user_hosts.cache")), std::string::npos) << texts[0];
    ASSERT_EQ(window_sources().user_hosts_cache->count, 1);
    EXPECT_STREQ(window_sources().user_hosts_cache->entries[0].name, "ny.example.com");
    EXPECT_DOUBLE_EQ(window_sources().user_hosts_cache->entries[0].longitude, -73.99);
}

// Listings that start late or repeat a hop number, read line by line as a
// trace reads them: row i shows record i, and the Record info dialog opened
// on a row with a real double click shows that row's hop.
TEST_F(RecordInfoDialog, RowsRecordsAndTheDialogAgreeForUnevenListings)
{
    struct Listing {
        const char *what;
        std::vector<const char *> lines;
        std::vector<std::vector<std::string>> rows; // number, name, address
    } listings[] = {
        {"starting at hop 3 (traceroute -f 3)",
         {"traceroute to Stockholm-end.example.se (192.0.2.30), 30 hops max\n",
          " 3  Stockholm-r3.example.se (192.0.2.3)  4.1 ms  4.0 ms\n",
          " 5  Stockholm-end.example.se (192.0.2.30)  5.2 ms\n"},
         {{"0", "No response", "No response"},
          {"1", "No response", "No response"},
          {"2", "Stockholm-r3.example.se", "192.0.2.3"},
          {"3", "No response", "No response"},
          {"4", "Stockholm-end.example.se", "192.0.2.30"}}},
        {"a repeated and a lower hop number",
         {" 1  Stockholm-gw.example.se (192.0.2.1)  0.5 ms\n",
          " 2  Stockholm-r2.example.se (192.0.2.2)  1.5 ms\n",
          " 2  Stockholm-other.example.se (192.0.2.22)  1.7 ms\n",
          " 1  Stockholm-again.example.se (192.0.2.11)  0.6 ms\n",
          " 3  Stockholm-end.example.se (192.0.2.30)  2.5 ms\n"},
         {{"0", "Stockholm-gw.example.se", "192.0.2.1"},
          {"1", "Stockholm-r2.example.se", "192.0.2.2"},
          {"2", "Stockholm-end.example.se", "192.0.2.30"}}},
    };
    for (const Listing &l : listings) {
        SCOPED_TRACE(l.what);
        clear_hops();
        for (const char *line : l.lines)
            window_trace().parse_trace_line(line);
        settle_display();
        ASSERT_EQ(GTK_CLIST(the_window().hop_list)->rows, (int)l.rows.size());
        ASSERT_EQ(window_trace().hop_count(), (int)l.rows.size());
        for (int i = 0; i < (int)l.rows.size(); i++) {
            SCOPED_TRACE("row " + std::to_string(i));
            for (int column = 0; column < 3; column++) {
                gchar *text = nullptr;
                gtk_clist_get_text(GTK_CLIST(the_window().hop_list), i, column, &text);
                EXPECT_EQ(std::string(text ? text : ""), l.rows[i][column]);
            }
            EXPECT_EQ(window_trace().hop_record(i).name, l.rows[i][1]);
            EXPECT_EQ(window_trace().hop_record(i).address, l.rows[i][2]);

            click_row(i, true);
            GtkWidget *dialog = record_info_window();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(heading_text(dialog), "Database record for host nr " + std::to_string(i));
            EXPECT_EQ(value_text(dialog, "Hostname:"), l.rows[i][1]);
            EXPECT_EQ(value_text(dialog, "IP address:"), l.rows[i][2]);
            press(dialog, "Cancel");
            ASSERT_EQ(record_info_window(), nullptr);
        }
        EXPECT_TRUE(message_box_texts().empty());
    }
}

// Under Swedish the window shows a silent hop's texts and the program's own
// descriptions in Swedish, while the records keep what every language
// reads; the dialog knows the silent hop by its flag, not by its text, and
// refuses to store it.
TEST_F(RecordInfoDialog, SwedishShowsTheRecordsTranslatedAndStillKnowsASilentHop)
{
    PersonalHome home;
    setenv("LC_ALL", "C.UTF-8", 1); // the C locale would ignore LANGUAGE
    setenv("LANGUAGE", "sv", 1);
    start_message_catalogue(HOPGLOBE_BUILD_DIR "/locale");
    ASSERT_STREQ(gettext("No response"), "Inget svar") << "the Swedish catalogue is not in use";
    clear_hops();
    for (const char *line : {" 1  Stockholm-gw.example.se (192.0.2.1)  0.5 ms\n", " 2\n",
                             " 3  r3.example.fr (192.0.2.3)  21.4 ms\n",
                             " 4  far.example.invalid (192.0.2.4)  30.2 ms\n"})
        window_trace().parse_trace_line(line);
    settle_display();
    const struct {
        const char *name, *address, *info;     // as shown
        const char *stored_name, *stored_info; // as the record keeps them
    } hops[] = {
        {"Stockholm-gw.example.se", "192.0.2.1", "Sweden", "Stockholm-gw.example.se", "Sweden"},
        {"Inget svar", "Inget svar", "Den här maskinen svarade inte.", "No response",
         "There were no response from this machine."},
        {"r3.example.fr", "192.0.2.3", "Frankrike", "r3.example.fr", "France"},
        {"far.example.invalid", "192.0.2.4", "Jag vet inte var det här är!", "far.example.invalid",
         "I don't know where this is!"},
    };
    ASSERT_EQ(GTK_CLIST(the_window().hop_list)->rows, (int)G_N_ELEMENTS(hops));
    for (int i = 0; i < (int)G_N_ELEMENTS(hops); i++) {
        SCOPED_TRACE("row " + std::to_string(i));
        for (int column = 1; column < 3; column++) {
            gchar *text = nullptr;
            gtk_clist_get_text(GTK_CLIST(the_window().hop_list), i, column, &text);
            EXPECT_STREQ(text, column == 1 ? hops[i].name : hops[i].address);
        }
        EXPECT_STREQ(window_trace().hop_record(i).name, hops[i].stored_name);
        EXPECT_STREQ(window_trace().hop_record(i).info, hops[i].stored_info);
        EXPECT_EQ(window_trace().hop_record(i).answered, i != 1);
        click_row(i, true);
        GtkWidget *dialog = record_info_window();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(value_text(dialog, gettext("Hostname:")), hops[i].name);
        EXPECT_EQ(value_text(dialog, gettext("IP address:")), hops[i].address);
        EXPECT_EQ(value_text(dialog, gettext("Info:")), hops[i].info);
        if (i == 1) {
            type_into(dialog, gettext("Longitude:"), "18.1");
            press(dialog, gettext("OK"));
            EXPECT_EQ(record_info_window(), dialog);
            std::vector<std::string> texts = message_box_texts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].rfind("Det här hoppet svarade inte", 0), 0u) << texts[0];
            close_extra_windows();
        } else {
            press(dialog, gettext("Cancel"));
        }
        ASSERT_EQ(record_info_window(), nullptr);
    }
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
}

// Whether a pixel near the point passes test, in what the X server shows.
bool shows_near(double latitude, double longitude, bool (*test)(Rgb))
{
    return shows_near(Snapshot(), latitude, longitude, test);
}

bool green(Rgb c)
{
    return c.g > 40 && c.g > 2 * c.r && c.g > 2 * c.b;
}
bool yellow(Rgb c)
{
    return c.r > 100 && c.g > 100 && 2 * c.b < c.r && 2 * c.b < c.g;
}

// OK after a corrected position moves the hop on the globe at once: its
// marker shows green at the typed place and is gone from the old one, and
// the route length of the later hops follows.
TEST_F(RecordInfoDialog, CorrectionMovesTheHopAtOnce)
{
    PersonalHome home;
    ASSERT_TRUE(GTK_WIDGET_REALIZED(the_window().globe_area));
    trackball_reset(globe_view().trackball);
    select_row(1); // the marker to move (hop 0) shows its own colour, not the glow
    redraw_scene(globe_view());
    settle_display();
    const double lat = 30, lon = 20; // on the map's blue eastern half, facing the viewer
    ASSERT_TRUE(wait_until([] { return shows_near(59.33, 18.08, yellow); }))
        << "hop 0, placed by its suffix, is yellow at Stockholm";
    EXPECT_FALSE(shows_near(lat, lon, green));
    record_info_dialog(window_trace(), window_sources(), 2);
    settle_display();
    std::string distance_before = value_text(record_info_window(), "Minimum distance:");
    press(record_info_window(), "Cancel");

    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    type_into(record_info_window(), "Latitude:", "30");
    type_into(record_info_window(), "Longitude:", "20");
    press(record_info_window(), "OK");
    ASSERT_EQ(record_info_window(), nullptr);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{"192.0.2.1 gw.sthlm.example.se 30 0 0n 20 0 0e"});

    EXPECT_EQ(window_trace().hop_record(0).latitude, lat);
    EXPECT_EQ(window_trace().hop_record(0).longitude, lon);
    EXPECT_EQ(window_trace().hop_record(0).info_source, SOURCE_PERSONAL);
    EXPECT_TRUE(wait_until([&] { return shows_near(lat, lon, green); }))
        << "no green marker at the corrected position";
    EXPECT_FALSE(shows_near(59.33, 18.08, yellow)) << "the marker stayed at Stockholm";

    // 59.33 N 18.08 E to London is about 1436 km along the great circle, 30 N
    // 20 E to London about 2912 km: the route to hop 2 grows by about 1476 km.
    record_info_dialog(window_trace(), window_sources(), 2);
    settle_display();
    std::string distance_after = value_text(record_info_window(), "Minimum distance:");
    EXPECT_NE(distance_after, distance_before);
    EXPECT_NEAR(atof(distance_after.c_str()) - atof(distance_before.c_str()), 1476, 15)
        << distance_before << " -> " << distance_after;
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    record_info_dialog(window_trace(), window_sources(), 0);
    settle_display();
    EXPECT_EQ(value_text(record_info_window(), "Accuracy:"), source_text(SOURCE_PERSONAL));
}

} // namespace
