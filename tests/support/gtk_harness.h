// Driving the real toolkit in-process, on an X server of the test process's
// own (support/x_server.h), which the harness's main starts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "globe/globe_view.h"
#include "model/host_list.h"

#include "support/globe_projection.h"

// Runs the main loop's pending work for about ms milliseconds.
void pump_events(int ms = 30);

// Sends what is queued for the X server, waits until the server has handled
// it (a round trip), then handles every event it sent back by then and the
// work they started: a window mapped or resized is then drawn.
void settle_display();

// Pumps events until condition() holds or timeout_ms passes. Returns condition().
bool wait_until(const std::function<bool()> &condition, int timeout_ms = 5000);

// How many pointer button releases the toolkit has handled so far: a test
// that clicks with real events waits for this to grow by its clicks.
int button_releases_handled();

// Every widget below root (root included), depth first, in child order.
std::vector<GtkWidget *> all_widgets(GtkWidget *root);

// The first widget below root for which match is true, or null.
GtkWidget *find_widget(GtkWidget *root, const std::function<bool(GtkWidget *)> &match);

// The first button below root whose label text is label, or null.
GtkWidget *find_button(GtkWidget *root, const char *label);

// Text of a GtkLabel, or of the label inside a button / menu item.
std::string widget_text(GtkWidget *widget);

// Top-level windows that are shown, excluding the given one.
std::vector<GtkWidget *> shown_windows(GtkWidget *except = nullptr);

// Top-level dialog windows whose title is title (null title: any title).
std::vector<GtkWidget *> dialogs_titled(const char *title);

// Texts of every label in the shown message boxes (dialogs without title).
std::vector<std::string> message_box_texts();

// Whether a shown message box has a text that holds part.
bool shows_box_with(const std::string &part);

// The file choosers that are shown.
std::vector<GtkWidget *> shown_file_choosers();

// Destroys every top-level window except the main window, then pumps.
void close_extra_windows();

struct MainWindow;

// Builds the main window as start-up does, with a small test texture and
// empty location tables; idempotent within a test binary.
MainWindow &open_main_window();

// Empties the host list and the window's hop list: no trace shown.
void clear_hops();

class TempDir;
// Reads listing (written to dir's "listing.txt") as a new trace does, into
// the emptied lists, and waits until that trace has ended; false when the
// file cannot be written or read, or the trace does not end.
bool read_listing_as_trace(const TempDir &dir, const std::string &listing);

// The fixture of the tests of the main window: opened before each test; after
// it, the windows it opened closed and its hops cleared.
class WindowTest : public testing::Test {
protected:
    void SetUp() override { open_main_window(); }
    void TearDown() override
    {
        close_extra_windows();
        clear_hops();
    }
};

// That window (opened if it is not yet) and the globe view of its globe area.
MainWindow &the_window();
GlobeViewState &globe_view();

class Trace;
// The trace that window shows, as start-up's trace is the program's: made
// with the hooks start-up gives a trace, taken over by the window.
Trace &window_trace();

// Redraws the window's globe as the window does: handed its trace's hops.
void redraw_globe();

struct LocationSources;
// The location sources of that window, which its parser locates hops with,
// its record dialogs add to and its About names.
LocationSources &window_sources();

// A colour as the X server shows it; -1 each outside the picture.
struct Rgb {
    int r, g, b;
};

// What the X server shows of the globe area, taken (after a flush) when the
// object is made.
class Snapshot {
public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;
    // The pixel at x, y counted from the area's top-left corner.
    Rgb at(int x, int y) const;
    // Whether every pixel of the two is the same.
    bool same_as(const Snapshot &other) const;
    int width = 0, height = 0;

private:
    GdkPixbuf *pixbuf_ = nullptr;
};

// A pixel of the globe area, counted from its top-left corner.
struct AreaPixel {
    int x, y;
};

// The pixel of the globe area at which the viewport shows p.
AreaPixel area_pixel(ViewPoint p);

// Whether a pixel of shot within two of where the unturned globe shows a
// point of its surface passes test.
bool shows_near(const Snapshot &shot, double latitude, double longitude, bool (*test)(Rgb));

// A hop record at a place, as a finished trace stores it.
HostRecord hop_at(double latitude, double longitude, int source, const char *name = "hop.example",
                  const char *address = "192.0.2.1", const char *info = "");

// The list's own choice of row: show_records leaves the selection as the hop
// list's browse mode makes it.
constexpr int LIST_SELECTION = -2;

// Shows records as the hops of a finished trace: stored in the host list (the
// window adds their rows), the hop selected chosen (-1 none, LIST_SELECTION the
// list's own), the trace over and the globe redrawn and settled.
void show_records(const std::vector<HostRecord> &records, int selected = -1);
