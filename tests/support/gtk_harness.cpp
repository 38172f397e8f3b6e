#include "support/gtk_harness.h"

#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/texture.h"
#include "locate/location_sources.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "support/globe_projection.h"
#include "support/listed_hop.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"
#include "support/x_server.h"
#include "trace/trace.h"

void pump_events(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        g_usleep(2000);
    } while (std::chrono::steady_clock::now() < end);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

void settle_display()
{
    gdk_flush();
    gdk_display_sync(gdk_display_get_default());
    pump_events(0);
}

bool wait_until(const std::function<bool()> &condition, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        pump_events(5);
    }
    return true;
}

static int releases_handled;

int button_releases_handled()
{
    return releases_handled;
}

// Every event goes to the toolkit as usual; the releases are counted once
// it has handled them.
static void handle_event(GdkEvent *event, gpointer)
{
    gtk_main_do_event(event);
    if (event->type == GDK_BUTTON_RELEASE)
        releases_handled++;
}

static void collect(GtkWidget *widget, std::vector<GtkWidget *> &into)
{
    into.push_back(widget);
    if (GTK_IS_MENU_ITEM(widget)) {
        GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget));
        if (submenu)
            collect(submenu, into);
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *c = children; c; c = c->next)
        collect(GTK_WIDGET(c->data), into);
    g_list_free(children);
}

std::vector<GtkWidget *> all_widgets(GtkWidget *root)
{
    std::vector<GtkWidget *> widgets;
    if (root)
        collect(root, widgets);
    return widgets;
}

GtkWidget *find_widget(GtkWidget *root, const std::function<bool(GtkWidget *)> &match)
{
    for (GtkWidget *widget : all_widgets(root))
        if (match(widget))
            return widget;
    return nullptr;
}

std::string widget_text(GtkWidget *widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_BIN(widget)) {
        GtkWidget *child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_LABEL(child))
            return gtk_label_get_text(GTK_LABEL(child));
    }
    return "";
}

GtkWidget *find_button(GtkWidget *root, const char *label)
{
    return find_widget(root,
                       [&](GtkWidget *w) { return GTK_IS_BUTTON(w) && widget_text(w) == label; });
}

std::vector<GtkWidget *> shown_windows(GtkWidget *except)
{
    std::vector<GtkWidget *> windows;
    GList *list = gtk_window_list_toplevels();
    for (GList *l = list; l; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        if (w != except && GTK_WIDGET_VISIBLE(w) && GTK_IS_WINDOW(w) &&
            gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_TOPLEVEL)
            windows.push_back(w);
    }
    g_list_free(list);
    return windows;
}

std::vector<GtkWidget *> dialogs_titled(const char *title)
{
    std::vector<GtkWidget *> found;
    for (GtkWidget *w : shown_windows()) {
        if (!GTK_IS_DIALOG(w))
            continue;
        const char *t = gtk_window_get_title(GTK_WINDOW(w));
        if (title == nullptr || (t && strcmp(t, title) == 0))
            found.push_back(w);
    }
    return found;
}

std::vector<std::string> message_box_texts()
{
    std::vector<std::string> texts;
    for (GtkWidget *w : shown_windows()) {
        if (!GTK_IS_DIALOG(w) || gtk_window_get_title(GTK_WINDOW(w)) != nullptr)
            continue;
        GtkWidget *vbox = GTK_DIALOG(w)->vbox;
        GList *children = gtk_container_get_children(GTK_CONTAINER(vbox));
        for (GList *c = children; c; c = c->next)
            if (GTK_IS_LABEL(c->data))
                texts.push_back(gtk_label_get_text(GTK_LABEL(c->data)));
        g_list_free(children);
    }
    return texts;
}

bool shows_box_with(const std::string &part)
{
    for (const std::string &text : message_box_texts())
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

std::vector<GtkWidget *> shown_file_choosers()
{
    std::vector<GtkWidget *> found;
    for (GtkWidget *w : shown_windows())
        if (GTK_IS_FILE_CHOOSER_DIALOG(w))
            found.push_back(w);
    return found;
}

// The main window once open_main_window has built it.
static MainWindow *opened_window;

Trace &window_trace()
{
    // Never freed: the window refers to it as long as the binary runs.
    static Trace *trace = new Trace(notice_hooks());
    return *trace;
}

void redraw_globe()
{
    const Trace &trace = window_trace();
    redraw_scene(globe_view(), trace.host_records(), trace.trace_running());
}

void close_extra_windows()
{
    for (GtkWidget *w : shown_windows(opened_window ? opened_window->main_window : nullptr))
        gtk_widget_destroy(w);
    pump_events(20);
}

void clear_hops()
{
    window_trace().reset_host_list();
    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
}

bool read_listing_as_trace(const TempDir &dir, const std::string &listing)
{
    std::string path = dir.file("listing.txt");
    int fd = write_file(path, listing) ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    clear_hops();
    begin_trace(window_trace(), trace_of_listing(fd, nullptr));
    return wait_until(
        [] { return !window_trace().trace_running() && !window_trace().trace_stream_open(); });
}

MainWindow &the_window()
{
    return open_main_window();
}

GlobeViewState &globe_view()
{
    return *the_window().view;
}

LocationSources &window_sources()
{
    static LocationSources sources;
    return sources;
}

MainWindow &open_main_window()
{
    MainWindow *&window = opened_window;
    if (window)
        return *window;
    static TempDir scratch; // kept for the whole test binary, removed at exit
    std::string map = scratch.file("map.tif");
    write_test_map(map);
    EarthTexture *texture = load_earth_texture(map.c_str());
    set_data_directory(scratch.path().c_str());
    setenv("HOME", scratch.path().c_str(), 1);
    load_location_tables(window_sources());
    window_trace().locate_with(&window_sources());
    window = &build_main_window(texture, window_sources(), window_trace());
    redraw_globe();
    wait_until([] {
        return GTK_WIDGET_REALIZED(window->globe_area) && GTK_WIDGET_MAPPED(window->main_window);
    });
    settle_display();
    return *window;
}

Snapshot::Snapshot()
{
    gdk_flush();
    GdkWindow *area = the_window().globe_area->window;
    gdk_drawable_get_size(area, &width, &height);
    pixbuf_ = gdk_pixbuf_get_from_drawable(nullptr, area, nullptr, 0, 0, 0, 0, width, height);
}

Snapshot::~Snapshot()
{
    if (pixbuf_)
        g_object_unref(pixbuf_);
}

Rgb Snapshot::at(int x, int y) const
{
    if (!pixbuf_ || x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    const guchar *p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                      x * gdk_pixbuf_get_n_channels(pixbuf_);
    return {p[0], p[1], p[2]};
}

bool Snapshot::same_as(const Snapshot &other) const
{
    if (!pixbuf_ || !other.pixbuf_ || width != other.width || height != other.height)
        return false;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            Rgb a = at(x, y), b = other.at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                return false;
        }
    return true;
}

AreaPixel area_pixel(ViewPoint p)
{
    const int *viewport = globe_view().globe_viewport;
    int vx = viewport[0], vy = viewport[1], side = viewport[2];
    int gl_y = vy + (int)lround((p.y + 1.0) / 2.0 * side);
    return {vx + (int)lround((p.x + 1.0) / 2.0 * side),
            the_window().globe_area->allocation.height - gl_y};
}

bool shows_near(const Snapshot &shot, double latitude, double longitude, bool (*test)(Rgb))
{
    AreaPixel p = area_pixel(project_hop_position(latitude, longitude));
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++)
            if (test(shot.at(p.x + dx, p.y + dy)))
                return true;
    return false;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest takes its own flags out of argv: whether the tests are
    // only listed (as ctest does to learn their names) is read from its flag.
    // Listing needs no display; running them, each process has its own.
    if (!testing::GTEST_FLAG(list_tests)) {
        start_message_catalogue(HOPGLOBE_BUILD_DIR "/locale");
        if (!use_own_display())
            return 1;
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "Cannot open the display %s\n", getenv("DISPLAY"));
            return 1;
        }
        gdk_event_handler_set(handle_event, nullptr, nullptr);
    }
    return RUN_ALL_TESTS();
}

HostRecord hop_at(double latitude, double longitude, int source, const char *name,
                  const char *address, const char *info)
{
    HostRecord r = placed_hop(latitude, longitude, source);
    r.answered = true;
    snprintf(r.name, sizeof r.name, "%s", name);
    snprintf(r.address, sizeof r.address, "%s", address);
    snprintf(r.info, sizeof r.info, "%s", info);
    return r;
}

void show_records(const std::vector<HostRecord> &records, int selected)
{
    Trace &trace = window_trace();
    trace.reset_host_list();
    HostList list = {};
    for (size_t i = 0; i < records.size() && i < (size_t)HOST_LIST_SIZE; i++)
        list[i] = records[i];
    if (!records.empty())
        trace.store_hops(list, 0, (int)records.size() - 1); // the rows are the window's
    // The browse-mode list selects its first row by itself, and the row's
    // handler selects that hop: set the selection the test asks for.
    if (selected != LIST_SELECTION)
        trace.select_hop(selected);
    redraw_scene(globe_view(), trace.host_records(), 0);
    settle_display();
}
