// What the main window keeps of a user's work with the pointer and the
// keys: after one trace of a 30-hop listing, whose first hop asks for the
// user's site (that notice stays open, as a user may leave it), it repeats
// a cycle of what a user does in the window, with real pointer and key
// events from xdotool, in the real window on an X server of its own, and
// prints the resident size and the heap in use as it goes.
//
//   bench/window_memory_bench [--dialog | --hover] [cycles] [warm-up cycles]
//                             (default both, 100 cycles after 20)
//
// A cycle is a click on the progress button (the New trace dialog opens),
// Escape on the dialog (it closes), then the pointer onto one hop's marker
// and onto another's, each time until the tooltip names the hop under it
// (every motion over the globe picks). --dialog keeps the click and Escape
// alone, --hover the two markers alone.
//
// The figures of interest are the growth from the warm-up to the end.
// "heap" is what malloc holds in use: the main arena's blocks and the blocks
// mapped on their own (mallinfo2), not the arenas of the renderer's threads.
// Run it under heaptrack to see where a growth comes from.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <gtkgl/gtkglarea.h>

#include "app/main_window.h"
#include "globe/globe_view.h"
#include "globe/mesh.h"
#include "globe/scene.h"
#include "globe/texture.h"
#include "locate/location_sources.h"
#include "model/host_list.h"
#include "memory_figures.h"
#include "support/globe_projection.h"
#include "support/x_server.h"
#include "trace/trace.h"

namespace {

bool wait_for(const std::function<bool()> &condition, int timeout_ms = 10000)
{
    gint64 deadline = g_get_monotonic_time() + (gint64)timeout_ms * 1000;
    while (!condition()) {
        if (g_get_monotonic_time() > deadline)
            return false;
        if (!gtk_events_pending())
            g_usleep(1000);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
    return true;
}

// Runs xdotool while the toolkit goes on handling what it sends; true when
// it succeeded.
bool xdotool(const std::vector<std::string> &args)
{
    std::vector<gchar *> argv = {const_cast<gchar *>("xdotool")};
    for (const std::string &a : args)
        argv.push_back(const_cast<gchar *>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, nullptr))
        return false;
    int status = 0;
    wait_for([&] { return waitpid(pid, &status, WNOHANG) != 0; }, 30000);
    g_spawn_close_pid(pid);
    gdk_flush();
    wait_for([] { return !gtk_events_pending(); });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pointer to pixel (x, y) of widget's allocation, arriving from the
// pixel left of it as a hand moves it.
bool pointer_to(GtkWidget *widget, int x, int y)
{
    gint ox = 0, oy = 0;
    gdk_window_get_origin(widget->window, &ox, &oy);
    if (GTK_WIDGET_NO_WINDOW(widget)) {
        ox += widget->allocation.x;
        oy += widget->allocation.y;
    }
    return xdotool({"mousemove", "--sync", std::to_string(ox + x - 1), std::to_string(oy + y),
                    "mousemove", "--sync", std::to_string(ox + x), std::to_string(oy + y)});
}

GtkWidget *find_label(GtkWidget *widget)
{
    if (GTK_IS_LABEL(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *c = children; c != nullptr && found == nullptr; c = c->next)
        found = find_label(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

// The shown top-level window for which test holds, or null.
GtkWidget *shown_window(const std::function<bool(GtkWidget *)> &test)
{
    GList *windows = gtk_window_list_toplevels();
    GtkWidget *found = nullptr;
    for (GList *w = windows; w != nullptr && found == nullptr; w = w->next) {
        GtkWidget *window = GTK_WIDGET(w->data);
        if (GTK_WIDGET_VISIBLE(window) && GTK_WIDGET_MAPPED(window) && test(window))
            found = window;
    }
    g_list_free(windows);
    return found;
}

GtkWidget *new_trace_dialog_shown()
{
    return shown_window([](GtkWidget *w) {
        const char *title = gtk_window_get_title(GTK_WINDOW(w));
        return title != nullptr && strcmp(title, "New trace") == 0;
    });
}

std::string shown_tooltip()
{
    GtkWidget *tip = shown_window(
        [](GtkWidget *w) { return g_strcmp0(gtk_widget_get_name(w), "gtk-tooltip") == 0; });
    GtkWidget *label = tip ? find_label(tip) : nullptr;
    return label ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

int windows_shown()
{
    GList *windows = gtk_window_list_toplevels();
    int shown = 0;
    for (GList *w = windows; w != nullptr; w = w->next)
        shown += GTK_WIDGET_VISIBLE(GTK_WIDGET(w->data)) ? 1 : 0;
    g_list_free(windows);
    return shown;
}

// Where the unturned view shows hop's marker, in the globe area's pixels;
// false when it is on the far side.
bool marker_pixel(const MainWindow &window, const HostRecord &hop, int *x, int *y)
{
    GeoVector p = geo_to_xyz(hop.latitude, hop.longitude);
    if (p.z <= 0.2)
        return false;
    ViewPoint v = project_hop_position(hop.latitude, hop.longitude);
    const int *viewport = window.view->globe_viewport;
    *x = viewport[0] + (int)((v.x + 1.0) / 2.0 * viewport[2] + 0.5);
    *y = window.globe_area->allocation.height -
         (viewport[1] + (int)((v.y + 1.0) / 2.0 * viewport[2] + 0.5));
    return true;
}

struct Spot {
    int x = 0, y = 0;
};

bool dialog_cycle(MainWindow &window)
{
    GtkWidget *button = window.progress_button;
    if (!pointer_to(button, button->allocation.width / 2, button->allocation.height / 2) ||
        !xdotool({"click", "1"}) || !wait_for([] { return new_trace_dialog_shown() != nullptr; }))
        return false;
    // No window manager gives the dialog the keyboard: the key goes to the
    // window under the pointer.
    GtkWidget *dialog = new_trace_dialog_shown();
    if (!pointer_to(dialog, dialog->allocation.width / 2, dialog->allocation.height / 2) ||
        !xdotool({"key", "Escape"}))
        return false;
    return wait_for([] { return new_trace_dialog_shown() == nullptr; });
}

bool hover_cycle(MainWindow &window, const Spot spots[2])
{
    for (int i = 0; i < 2; i++) {
        std::string before = shown_tooltip();
        if (!pointer_to(window.globe_area, spots[i].x, spots[i].y) || !wait_for([&] {
                std::string now = shown_tooltip();
                return now.rfind("Hop ", 0) == 0 && now != before;
            }))
            return false;
    }
    return true;
}

void print_row(const char *stage, int cycles)
{
    printf("%-9s %6d %10.2f %10.2f %7d\n", stage, cycles, resident_mib(), heap_mib(),
           windows_shown());
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!use_own_display())
        return 1;
    if (!gtk_init_check(&argc, &argv) || !gdk_gl_query()) {
        fprintf(stderr, "window_memory_bench: no X display with OpenGL\n");
        return 1;
    }
    bool dialog = true, hover = true;
    if (argc > 1 && strcmp(argv[1], "--dialog") == 0) {
        hover = false;
        argc--;
        argv++;
    } else if (argc > 1 && strcmp(argv[1], "--hover") == 0) {
        dialog = false;
        argc--;
        argv++;
    }
    int cycles = argc > 1 ? atoi(argv[1]) : 100;
    int warm_up = argc > 2 ? atoi(argv[2]) : 20;
    if (cycles < 1 || warm_up < 0) {
        fprintf(stderr, "usage: window_memory_bench [--dialog | --hover] [cycles] [warm-up]\n");
        return 2;
    }

    static LocationSources sources; // none: the names' domains place the hops
    static Trace trace(notice_hooks(), &sources);
    MainWindow &window = build_main_window(synthetic_map(2048, 1024), sources, trace);
    if (!wait_for([&] {
            return GTK_WIDGET_REALIZED(window.globe_area) && window.view->globe_viewport[2] > 0;
        })) {
        fprintf(stderr, "window_memory_bench: the globe never showed\n");
        return 1;
    }
    printf("After one trace of 30 hops, its site notice open; a cycle: %s%s%s\n",
           dialog ? "a click on the progress button, Escape on the New trace dialog" : "",
           dialog && hover ? ", " : "", hover ? "the pointer onto two markers" : "");
    // windows: top-level windows shown (the main window, the notice, a
    // tooltip).
    printf("%-9s %6s %10s %10s %7s\n", "stage", "cycles", "RSS MiB", "heap MiB", "windows");
    print_row("start", 0);

    std::string text = listing(0, true); // its first hop asks for the site
    int fds[2];
    if (pipe(fds) != 0 || write(fds[1], text.data(), text.size()) != (ssize_t)text.size())
        return 1;
    close(fds[1]);
    begin_trace(trace, trace_of_listing(fds[0], "listing"));
    if (!wait_for([&] {
            return GTK_CLIST(window.hop_list)->rows == HOST_LIST_SIZE &&
                   !trace.trace_stream_open() && windows_shown() >= 2 && window.fit_idle == 0;
        })) {
        fprintf(stderr, "window_memory_bench: the trace or its site notice never showed\n");
        return 1;
    }
    // Two markers on the near side that are different hops, far apart.
    Spot spots[2];
    int found = 0;
    for (int i = 0; i < trace.hop_count() && found < 2; i++) {
        Spot s;
        if (!marker_pixel(window, trace.hop_record(i), &s.x, &s.y))
            continue;
        if (found == 1 && abs(s.x - spots[0].x) + abs(s.y - spots[0].y) < 40)
            continue;
        spots[found++] = s;
    }
    if (hover && found < 2) {
        fprintf(stderr, "window_memory_bench: no two markers apart on the near side\n");
        return 1;
    }
    print_row("trace", 0);
    auto cycle = [&](int n) {
        if (dialog && !dialog_cycle(window)) {
            fprintf(stderr,
                    "window_memory_bench: the New trace dialog did not open and close "
                    "at cycle %d\n",
                    n);
            return false;
        }
        if (hover && !hover_cycle(window, spots)) {
            fprintf(stderr,
                    "window_memory_bench: no tooltip named the hop under the pointer at cycle "
                    "%d (%s)\n",
                    n, shown_tooltip().c_str());
            return false;
        }
        return true;
    };
    int done = 0;
    for (; done < warm_up; done++)
        if (!cycle(done))
            return 1;
    print_row("warm-up", done);
    double rss_warm = resident_mib(), heap_warm = heap_mib();
    for (int i = 1; i <= cycles; i++) {
        if (!cycle(done++))
            return 1;
        if (i % (cycles >= 10 ? cycles / 10 : 1) == 0 || i == cycles)
            print_row(i == cycles ? "end" : "", done);
    }
    double rss_growth = resident_mib() - rss_warm, heap_growth = heap_mib() - heap_warm;
    printf("\n%d cycles after the warm-up: RSS %+.2f MiB (%+.1f KiB a cycle), heap %+.2f MiB "
           "(%+.1f KiB a cycle)\n",
           cycles, rss_growth, rss_growth * 1024 / cycles, heap_growth,
           heap_growth * 1024 / cycles);
    return 0;
}
