// The New host, network and generic record dialogs, driven through the real
// toolkit and writing real personal files in a temporary HOME.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "db/degrees.h"
#include "dialogs/dialog_fixture.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/view_keys.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

namespace {

const char LATLON_HELP[] =
    "When entering lat/lon information, give them as a signed floating point number.\n"
    "(For example 23.456 or -123.45)\n\n"
    "Negative numbers for longitude means they're on the western hemisphere.\n"
    "Negative numbers for latitude means they're on the southern hemisphere.";
const char ONE_WINDOW[] = "You can only have one\ndatabase window at at time!";

struct Kind {
    const char *menu_item;
    gint (*open)(LocationSources &, Trace *);
    const char *heading;
    const char *frame;
    std::vector<std::string> rows;
    const char *help;
};

const Kind kinds[] = {
    {"Add host...",
     add_host_dialog,
     "New host record",
     "Host info",
     {"Hostname:", "IP number:", "Latitude:", "Longitude:", "Info:"},
     LATLON_HELP},
    {"Add net...",
     add_net_dialog,
     "New network record",
     "Network info",
     {"IP number:", "Latitude:", "Longitude:", "Info:"},
     "No help yet!"},
    {"Add keyword...",
     add_keyword_dialog,
     "New generic record",
     "String matching",
     {"Match string:", "Latitude:", "Longitude:", "Info:"},
     "No help yet!"},
};

class NewRecordDialog : public testing::Test {
protected:
    void SetUp() override { open_main_window(); }
    void TearDown() override { close_extra_windows(); }

    // Opens a dialog the way the user does, through the Database menu.
    GtkWidget *open(const Kind &kind)
    {
        GtkWidget *item = find_widget(the_window().main_window, [&](GtkWidget *w) {
            return GTK_IS_MENU_ITEM(w) && widget_text(w) == kind.menu_item;
        });
        EXPECT_NE(item, nullptr) << kind.menu_item;
        if (item)
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
        settle_display();
        return new_record_window(kind.heading);
    }

    GtkWidget *open_host() { return open(kinds[0]); }

    // Types each text into the entry of its caption, in order, and presses OK.
    void submit(GtkWidget *dialog, const std::vector<std::pair<const char *, std::string>> &typed)
    {
        for (const auto &entry : typed)
            type_into(dialog, entry.first, entry.second.c_str());
        press(dialog, "OK");
    }
};

TEST_F(NewRecordDialog, EachKindHasItsRowsFrameAndHelp)
{
    PersonalHome home;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.heading);
        GtkWidget *dialog = open(kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(captions(dialog), kind.rows);
        for (const std::string &row : kind.rows)
            EXPECT_EQ(value_text(dialog, row.c_str()), "");
        GtkWidget *frame = find_widget(dialog, [](GtkWidget *w) { return GTK_IS_FRAME(w); });
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), kind.frame);
        press(dialog, "Help");
        EXPECT_EQ(message_box_texts(), std::vector<std::string>{kind.help});
        close_extra_windows();
    }
}

TEST_F(NewRecordDialog, OneWindowPerKindWhileTheOtherKindsStillOpen)
{
    PersonalHome home;
    GtkWidget *host = open_host();
    ASSERT_NE(host, nullptr);
    type_into(host, "Hostname:", "kept.example.net");
    EXPECT_EQ(open_host(), host);
    EXPECT_EQ(message_box_texts(), std::vector<std::string>{ONE_WINDOW});
    EXPECT_EQ(new_record_windows("New host record"), 1);
    EXPECT_EQ(value_text(host, "Hostname:"), "kept.example.net");

    EXPECT_NE(open(kinds[1]), nullptr);
    EXPECT_NE(open(kinds[2]), nullptr);
    EXPECT_EQ(message_box_texts().size(), 1u);
    // The same message again replaces the box still open.
    open(kinds[2]);
    EXPECT_EQ(message_box_texts(), std::vector<std::string>{ONE_WINDOW});
    EXPECT_EQ(new_record_windows("New generic record"), 1);

    // Closed by the window manager (destroyed) counts as closed too.
    gtk_widget_destroy(host);
    settle_display();
    EXPECT_NE(open_host(), nullptr);
    EXPECT_EQ(message_box_texts().size(), 1u);
}

TEST_F(NewRecordDialog, OkWithoutTypingAndCancelStoreNothing)
{
    PersonalHome home;
    GtkWidget *dialog = open_host();
    press(dialog, "OK");
    EXPECT_EQ(new_record_window("New host record"), nullptr);

    dialog = open_host();
    type_into(dialog, "Hostname:", "h.example.net");
    type_into(dialog, "IP number:", "192.0.2.9");
    press(dialog, "Cancel");
    EXPECT_EQ(new_record_window("New host record"), nullptr);

    // A fresh dialog starts unedited: OK stores nothing.
    press(open_host(), "OK");
    EXPECT_FALSE(file_exists(home.file("user_hosts.cache")));
    EXPECT_EQ(window_sources().user_hosts_cache->count, 0);
    EXPECT_TRUE(message_box_texts().empty());
}

// A dialog adds to the sources it was opened with, not to the window's.
TEST_F(NewRecordDialog, AddsToTheSourcesItWasOpenedWith)
{
    PersonalHome home;
    LocationSources other;
    other.user_hosts_cache.reset(new_db_cache(DB_KEY_ADDRESS | DB_KEY_NAME));
    int window_count = window_sources().user_hosts_cache->count;
    add_host_dialog(other);
    GtkWidget *dialog = new_record_window("New host record");
    ASSERT_NE(dialog, nullptr);
    submit(dialog, {{"Hostname:", "other.example.net"},
                    {"IP number:", "192.0.2.77"},
                    {"Latitude:", "1"},
                    {"Longitude:", "2"}});
    ASSERT_EQ(other.user_hosts_cache->count, 1);
    EXPECT_STREQ(other.user_hosts_cache->entries.name(0), "other.example.net");
    EXPECT_EQ(window_sources().user_hosts_cache->count, window_count);
}

TEST_F(NewRecordDialog, EachKindStoresItsRecordInItsFile)
{
    // What is typed into each kind, the line its file then holds, and one
    // coordinate of the one record its table then holds (table null: not
    // looked at).
    const struct {
        const Kind &kind;
        std::vector<std::pair<const char *, const char *>> typed;
        const char *file;
        const char *contents;
        std::unique_ptr<DbCache> LocationSources::*table;
        double DbRecord::*coordinate;
        double value;
    } cases[] = {
        {kinds[0],
         {{"Hostname:", "gw.example.net"},
          {"IP number:", "192.0.2.1"},
          {"Latitude:", "57.7"},
          {"Longitude:", "-123.45"}},
         "user_hosts.cache",
         "192.0.2.1 gw.example.net 57 42 0n 123 27 0w\n",
         &LocationSources::user_hosts_cache,
         &DbRecord::longitude,
         -123.45},
        {kinds[1],
         {{"IP number:", "10.1"},
          {"Latitude:", "57.5"},
          {"Longitude:", "12.0"},
          {"Info:", "Gothenburg"}},
         "user_networks.cache",
         "10.1\t\t57 30 0n 12 0 0e\t\t#Gothenburg\n",
         nullptr,
         nullptr,
         0},
        {kinds[2],
         {{"Match string:", "chalmers"},
          {"Latitude:", " 57.75 "},
          {"Longitude:", "11.97"},
          {"Info:", "Campus, Gothenburg"}},
         "user_generic.cache",
         "57 45 0n 11 58 12e\tchalmers\t#Campus, Gothenburg\n",
         &LocationSources::user_generic_cache,
         &DbRecord::latitude,
         57.75},
    };
    PersonalHome home;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.heading);
        GtkWidget *dialog = open(c.kind);
        for (const auto &entry : c.typed)
            type_into(dialog, entry.first, entry.second);
        press(dialog, "OK");
        EXPECT_EQ(new_record_window(c.kind.heading), nullptr);
        if (c.table) {
            const DbCache &table = *(window_sources().*c.table);
            ASSERT_EQ(table.count, 1);
            EXPECT_DOUBLE_EQ(table.entries[0].*c.coordinate, c.value);
        }
        EXPECT_EQ(read_file(home.file(c.file)), c.contents);
    }
    EXPECT_TRUE(message_box_texts().empty());
}

TEST_F(NewRecordDialog, KnownHostNameReplacesPositionKeepingAddressAndLineCount)
{
    PersonalHome home;
    home.preset("user_hosts.cache", "192.0.2.1 a.example.net 10 0 0n 20 0 0e\n"
                                    "192.0.2.2 b.example.net 30 0 0n 40 0 0e\n");
    GtkWidget *dialog = open_host();
    submit(dialog, {{"Hostname:", "a.example.net"},
                    {"IP number:", "198.51.100.1"},
                    {"Latitude:", "-33.5"},
                    {"Longitude:", "18.5"}});
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              (std::vector<std::string>{"192.0.2.1 a.example.net 33 30 0s 18 30 0e",
                                        "192.0.2.2 b.example.net 30 0 0n 40 0 0e"}));

    dialog = open_host();
    submit(dialog, {{"Hostname:", "c.example.net"},
                    {"IP number:", "192.0.2.3"},
                    {"Latitude:", "0"},
                    {"Longitude:", "0"}});
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")).size(), 3u);
}

TEST_F(NewRecordDialog, TextsTheFileCannotHoldAreRefusedAndTheDialogStays)
{
    PersonalHome home;
    std::string long_name(50, 'x');
    struct Case {
        const Kind &kind;
        const char *caption;
        std::string text;
        const char *reason;
    } cases[] = {
        {kinds[0], "Hostname:", "", "\"Hostname\" is empty"},
        {kinds[0], "Hostname:", "my laptop", "\"Hostname\" holds a blank"},
        {kinds[0], "Hostname:", long_name, "\"Hostname\" is too long"},
        {kinds[0], "IP number:", "", "\"IP number\" is empty"},
        {kinds[1], "IP number:", "10.1 ", "\"IP number\" holds a blank"},
        {kinds[1], "Info:", "first\nsecond", "\"Info\" holds a line feed"},
        {kinds[2], "Match string:", "", "\"Match string\" is empty"},
        {kinds[2], "Info:", std::string(51, 'i'), "\"Info\" is too long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        GtkWidget *dialog = open(c.kind);
        ASSERT_NE(dialog, nullptr);
        for (const std::string &row : c.kind.rows)
            type_into(dialog, row.c_str(),
                      row == "IP number:" ? (&c.kind == &kinds[0] ? "192.0.2.1" : "10.1")
                      : row == "Latitude:" || row == "Longitude:" ? "1"
                                                                  : "ok");
        type_into(dialog, c.caption, c.text.c_str());
        press(dialog, "OK");
        EXPECT_EQ(new_record_window(c.kind.heading), dialog);
        std::vector<std::string> texts = message_box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.reason), std::string::npos) << texts[0];
        const LocationSources &tables = window_sources();
        EXPECT_EQ(tables.user_hosts_cache->count + tables.user_networks_cache->count +
                      tables.user_generic_cache->count,
                  0);
        close_extra_windows();
    }
    EXPECT_TRUE(lines_of(home.file("user_hosts.cache")).empty());
    EXPECT_TRUE(lines_of(home.file("user_networks.cache")).empty());
    EXPECT_TRUE(lines_of(home.file("user_generic.cache")).empty());

    // Corrected, the same dialog stores the record on the next OK.
    GtkWidget *dialog = open_host();
    submit(dialog, {{"Hostname:", "my laptop"},
                    {"IP number:", "192.0.2.5"},
                    {"Latitude:", "0"},
                    {"Longitude:", "0"}});
    ASSERT_EQ(new_record_window("New host record"), dialog);
    type_into(dialog, "Hostname:", "laptop.example.net");
    press(dialog, "OK");
    EXPECT_EQ(new_record_window("New host record"), nullptr);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{"192.0.2.5 laptop.example.net 0 0 0n 0 0 0e"});
}

// Add net takes a dotted prefix or a whole-number mask, Add host an
// address; anything else is refused by a box that names the entry and what
// it holds, nothing is stored, and the dialog stays for a correction.
TEST_F(NewRecordDialog, AddNetAndAddHostRefuseWhatIsNoNetworkOrAddress)
{
    PersonalHome home;
    struct Case {
        const Kind &kind;
        const char *typed;
    } cases[] = {
        {kinds[1], "hello"},        {kinds[1], "198.51.100.0/23"}, {kinds[1], "198.51.300"},
        {kinds[1], "10.0.0.0/12"},  {kinds[1], "198.51.100.9"},    {kinds[1], "2001:db8::/48"},
        {kinds[0], "999.1.1.1"},    {kinds[0], "hello"},           {kinds[0], "198.51.100"},
        {kinds[0], "2001:db8:::1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        GtkWidget *dialog = open(c.kind);
        ASSERT_NE(dialog, nullptr);
        if (&c.kind == &kinds[0])
            type_into(dialog, "Hostname:", "host.example.net");
        submit(dialog, {{"IP number:", c.typed}, {"Latitude:", "52.37"}, {"Longitude:", "4.89"}});
        EXPECT_EQ(new_record_window(c.kind.heading), dialog) << "the dialog stays open";
        std::vector<std::string> texts = message_box_texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(std::string("\"IP number\" holds \"") + c.typed + "\""),
                  std::string::npos)
            << texts[0];
        EXPECT_EQ(window_sources().user_hosts_cache->count +
                      window_sources().user_networks_cache->count,
                  0);
        close_extra_windows();
    }
    EXPECT_TRUE(lines_of(home.file("user_hosts.cache")).empty());
    EXPECT_TRUE(lines_of(home.file("user_networks.cache")).empty());

    // A network typed with its mask is stored as the prefix the file
    // matches, and places a hop of it from then on.
    GtkWidget *dialog = open(kinds[1]);
    submit(dialog, {{"IP number:", "198.51.100.0/24"},
                    {"Latitude:", "52.37"},
                    {"Longitude:", "4.89"},
                    {"Info:", "Amsterdam"}});
    EXPECT_EQ(new_record_window("New network record"), nullptr);
    EXPECT_TRUE(message_box_texts().empty());
    EXPECT_EQ(lines_of(home.file("user_networks.cache")),
              std::vector<std::string>{"198.51.100\t52 22 12n 4 53 24e\t\t#Amsterdam"});
    HostRecord hop = {};
    strcpy(hop.name, "ams-core.example.net");
    strcpy(hop.address, "198.51.100.9");
    resolve_position(window_sources(), &hop);
    EXPECT_EQ(hop.info_source, SOURCE_PERSONAL);
    EXPECT_NEAR(hop.latitude, 52.37, 0.01);
    EXPECT_NEAR(hop.longitude, 4.89, 0.01);
    EXPECT_STREQ(hop.info, "Amsterdam");
}

TEST_F(NewRecordDialog, SaveThatCannotReachTheFileIsReportedAndKeptForTheRun)
{
    PersonalHome home(false);
    GtkWidget *dialog = open(kinds[1]);
    submit(dialog,
           {{"IP number:", "10.2"}, {"Latitude:", "1"}, {"Longitude:", "2"}, {"Info:", "Lab"}});
    EXPECT_EQ(new_record_window("New network record"), nullptr);
    std::vector<std::string> texts = message_box_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(home.file("user_networks.cache")), std::string::npos) << texts[0];
    ASSERT_EQ(window_sources().user_networks_cache->count, 1);
    EXPECT_STREQ(window_sources().user_networks_cache->entries[0].address, "10.2");
}

// What a coordinate entry takes, through the host dialog: the whole entry a
// decimal number on the earth. A refusal names the entry, stores nothing and
// keeps the dialog open.
TEST_F(NewRecordDialog, TypedCoordinatesMustBeNumbersInRange)
{
    PersonalHome home;
    struct Case {
        const char *latitude, *longitude;
        const char *refused; // entry named in the box, null when stored
    } cases[] = {
        {"59.33", " -123.45 ", nullptr}, {"90", "-180", nullptr},     {"", "18", "Latitude"},
        {"abc", "18", "Latitude"},       {"12,5x", "18", "Latitude"}, {"91", "18", "Latitude"},
        {"59", "-180.5", "Longitude"},   {"nan", "18", "Latitude"},   {"59", "1e999", "Longitude"},
        {"59", "", "Longitude"},
    };
    int stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " / " + c.longitude);
        GtkWidget *dialog = open_host();
        ASSERT_NE(dialog, nullptr);
        std::string name = "h" + std::to_string(stored) + ".example.net";
        submit(dialog, {{"Hostname:", name.c_str()},
                        {"IP number:", "192.0.2.9"},
                        {"Latitude:", c.latitude},
                        {"Longitude:", c.longitude}});
        std::vector<std::string> texts = message_box_texts();
        if (c.refused == nullptr) {
            EXPECT_EQ(new_record_window("New host record"), nullptr);
            EXPECT_TRUE(texts.empty());
            stored++;
        } else {
            EXPECT_EQ(new_record_window("New host record"), dialog) << "the dialog stays";
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find(std::string("\"") + c.refused + "\" must hold a number"),
                      std::string::npos)
                << texts[0];
            EXPECT_NE(texts[0].find(c.refused[1] == 'a' ? "from -90 to 90" : "from -180 to 180"),
                      std::string::npos)
                << texts[0];
        }
        EXPECT_EQ(window_sources().user_hosts_cache->count, stored);
        EXPECT_EQ((int)lines_of(home.file("user_hosts.cache")).size(), stored);
        close_extra_windows();
    }
    // The table holds what the file holds: it is read again after each add.
    ASSERT_EQ(window_sources().user_hosts_cache->count, 2);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")).front(),
              "192.0.2.9 h0.example.net 59 19 48n 123 27 0w");
    const DbCache &hosts = *window_sources().user_hosts_cache;
    EXPECT_DOUBLE_EQ(hosts.entries[0].latitude, parse_degrees("59 19 48n", 0));
    EXPECT_DOUBLE_EQ(hosts.entries[0].longitude, parse_degrees("123 27 0w", 1));
    EXPECT_DOUBLE_EQ(hosts.entries[1].latitude, 90);
    EXPECT_DOUBLE_EQ(hosts.entries[1].longitude, -180);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")).back(),
              "192.0.2.9 h1.example.net 90 0 0n 180 0 0w");
}

// Typed decimal degrees are stored to the nearest second: a typed 59.4 lies
// a hair below 59 24 0 in binary, which a cut would store as 59 23 59.
TEST_F(NewRecordDialog, TypedDegreesAreStoredToTheNearestSecond)
{
    PersonalHome home;
    struct Case {
        const char *latitude, *longitude, *stored;
    } cases[] = {
        {"59.4", "18.1", "59 24 0n 18 6 0e"},
        {"-33.93", "151.17", "33 55 48s 151 10 12e"},
        {"57.708333", "-11.966667", "57 42 30n 11 58 0w"},
        {"0.0001", "-0.0001", "0 0 0n 0 0 0e"},
        {"89.99999", "179.99999", "90 0 0n 180 0 0e"},
    };
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " / " + c.longitude);
        GtkWidget *dialog = open_host();
        ASSERT_NE(dialog, nullptr);
        std::string name = "n" + std::to_string(expected.size()) + ".example.net";
        submit(dialog, {{"Hostname:", name.c_str()},
                        {"IP number:", "192.0.2.10"},
                        {"Latitude:", c.latitude},
                        {"Longitude:", c.longitude}});
        EXPECT_EQ(new_record_window("New host record"), nullptr);
        expected.push_back("192.0.2.10 " + name + " " + c.stored);
        close_extra_windows();
    }
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")), expected);
}

// The network and generic dialogs follow the same rule.
TEST_F(NewRecordDialog, EveryKindRefusesTheSameCoordinates)
{
    PersonalHome home;
    for (const Kind &kind : {kinds[1], kinds[2]})
        for (const char *bad : {"abc", "", "-91"}) {
            SCOPED_TRACE(std::string(kind.heading) + " " + bad);
            GtkWidget *dialog = open(kind);
            ASSERT_NE(dialog, nullptr);
            submit(dialog,
                   {{kind.rows[0].c_str(), "10.3"}, {"Latitude:", bad}, {"Longitude:", "20"}});
            EXPECT_EQ(new_record_window(kind.heading), dialog);
            std::vector<std::string> texts = message_box_texts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find("\"Latitude\" must hold a number"), std::string::npos);
            close_extra_windows();
        }
    EXPECT_EQ(window_sources().user_networks_cache->count +
                  window_sources().user_generic_cache->count,
              0);
}

// A host line holds no description: the host dialog's Info row cannot take
// text, and says why; the other two kinds store theirs.
TEST_F(NewRecordDialog, HostInfoRowShowsItIsNotKept)
{
    GtkWidget *dialog = open_host();
    GtkWidget *info = value_of(dialog, "Info:");
    ASSERT_TRUE(info && GTK_IS_ENTRY(info));
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(info)));
    EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(info));
    gchar *tip = gtk_widget_get_tooltip_text(info);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip, "Host records keep no description: this text is not stored.");
    g_free(tip);
    for (const Kind &kind : {kinds[1], kinds[2]}) {
        GtkWidget *other = value_of(open(kind), "Info:");
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(other)));
        EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(other));
    }
}

// The shown message box whose text is text, or null.
GtkWidget *box_saying(const char *text)
{
    for (GtkWidget *w : dialogs_titled(nullptr))
        if (gtk_window_get_title(GTK_WINDOW(w)) == nullptr &&
            find_widget(w, [&](GtkWidget *l) { return GTK_IS_LABEL(l) && widget_text(l) == text; }))
            return w;
    return nullptr;
}

// The warning about the user's own site offers its place: the New host
// dialog for the first hop, whose stored place starts the next trace.
TEST_F(NewRecordDialog, SetMyPlaceFillsTheNewHostDialogAndTheNextTraceStartsThere)
{
    PersonalHome home;
    TempDir dir;
    const char *listing = " 1  gw.home.example (192.0.2.254)  0.612 ms  0.508 ms\n";
    const char *warning = "You should enter better\ndata for your site!";
    ASSERT_TRUE(read_listing_as_trace(dir, listing));
    ASSERT_TRUE(wait_until([&] { return box_saying(warning) != nullptr; }));
    GtkWidget *box = box_saying(warning);
    ASSERT_NE(find_button(box, "OK"), nullptr) << "OK stays";
    ASSERT_NE(find_button(box, "Set my place..."), nullptr);

    press(box, "Set my place...");
    EXPECT_EQ(box_saying(warning), nullptr) << "the box closes";
    GtkWidget *dialog = new_record_window("New host record");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value_text(dialog, "Hostname:"), "gw.home.example");
    EXPECT_EQ(value_text(dialog, "IP number:"), "192.0.2.254");
    EXPECT_EQ(value_text(dialog, "Latitude:"), "");
    type_into(dialog, "Latitude:", "10");
    type_into(dialog, "Longitude:", "20");
    press(dialog, "OK");
    EXPECT_EQ(new_record_window("New host record"), nullptr);
    EXPECT_EQ(lines_of(home.file("user_hosts.cache")),
              std::vector<std::string>{"192.0.2.254 gw.home.example 10 0 0n 20 0 0e"});

    // The next trace starts from the stored place: green, without a warning.
    view_home(globe_view().trackball, globe_view().zoom);
    ASSERT_TRUE(read_listing_as_trace(dir, listing));
    settle_display();
    EXPECT_EQ(window_trace().hop_record(0).info_source, SOURCE_PERSONAL);
    EXPECT_EQ(box_saying(warning), nullptr);
    // Its colour without the glow of the selection that the list gave it.
    window_trace().select_hop(-1);
    redraw_scene(globe_view());
    AreaPixel hop = area_pixel(project_hop_position(10, 20));
    Rgb colour = Snapshot().at(hop.x, hop.y);
    EXPECT_GT(colour.g, 120) << "not green";
    EXPECT_LT(colour.r, colour.g / 2);
    EXPECT_LT(colour.b, colour.g / 2);
}

} // namespace

// A record added while a route is on show places its hops again at once, as
// the next trace would place them: the hop it names moves to the typed
// place in the list of hops and on the globe, the silent hop after it
// borrows the new place, and the hop before it stays where it was.
TEST_F(NewRecordDialog, AddedRecordPlacesTheRouteOnShowAgain)
{
    const char listing[] =
        "traceroute to gw.e2e.example.net (192.0.2.77), 30 hops max, 60 byte packets\n"
        " 1  Stockholm-bras1.isp.example.se (198.51.100.9)  4.871 ms  4.902 ms\n"
        " 2  gw.e2e.example.net (192.0.2.77)  0.512 ms  0.463 ms\n"
        " 3  * *\n";
    struct Case {
        const Kind &kind;
        std::vector<std::pair<const char *, std::string>> typed;
    } cases[] = {
        {kinds[0], {{"Hostname:", "gw.e2e.example.net"}, {"IP number:", "192.0.2.77"}}},
        {kinds[1], {{"IP number:", "192.0.2.0/24"}}},
        {kinds[2], {{"Match string:", "e2e.example"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.heading);
        PersonalHome home;
        TempDir dir;
        ASSERT_TRUE(read_listing_as_trace(dir, listing));
        const Trace &trace = window_trace();
        ASSERT_EQ(trace.hop_count(), 3);
        const HostRecord first = trace.hop_record(0);
        ASSERT_NE(trace.hop_record(1).info_source, SOURCE_PERSONAL);

        int redraws = 0;
        globe_view().redrawn = [&] { redraws++; };
        std::vector<std::pair<const char *, std::string>> typed = c.typed;
        typed.push_back({"Latitude:", "30.0"});
        typed.push_back({"Longitude:", "20.0"});
        submit(open(c.kind), typed);
        EXPECT_TRUE(message_box_texts().empty());
        EXPECT_TRUE(wait_until([&] { return redraws > 0; })) << "the globe was not redrawn";
        globe_view().redrawn = nullptr;

        const HostRecord &placed = trace.hop_record(1);
        EXPECT_EQ(placed.info_source, SOURCE_PERSONAL);
        EXPECT_DOUBLE_EQ(placed.latitude, 30.0);
        EXPECT_DOUBLE_EQ(placed.longitude, 20.0);
        EXPECT_DOUBLE_EQ(trace.hop_record(2).latitude, 30.0) << "the silent hop borrows it";
        EXPECT_DOUBLE_EQ(trace.hop_record(2).longitude, 20.0);
        EXPECT_EQ(trace.hop_record(0).info_source, first.info_source);
        EXPECT_DOUBLE_EQ(trace.hop_record(0).latitude, first.latitude);
        EXPECT_EQ(trace.hop_count(), 3);
        EXPECT_EQ(view_hops(globe_view())[1].info_source, SOURCE_PERSONAL);

        // Exactly as a new trace of the same lines places them: nothing of
        // the first placing (its Info text, "I don't know where this is!")
        // is left over.
        std::vector<HostRecord> again(3);
        for (int i = 0; i < 3; i++)
            again[i] = trace.hop_record(i);
        ASSERT_TRUE(read_listing_as_trace(dir, listing));
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            const HostRecord &fresh = trace.hop_record(i);
            EXPECT_EQ(again[i].info_source, fresh.info_source);
            EXPECT_STREQ(again[i].info, fresh.info);
            EXPECT_EQ(again[i].place.info_is_own_text, fresh.place.info_is_own_text);
            EXPECT_DOUBLE_EQ(again[i].latitude, fresh.latitude);
            EXPECT_DOUBLE_EQ(again[i].longitude, fresh.longitude);
            EXPECT_EQ(again[i].place.decision, fresh.place.decision);
            EXPECT_STREQ(again[i].place.overruled, fresh.place.overruled);
        }
    }
}
