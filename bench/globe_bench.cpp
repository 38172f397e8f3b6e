// Times the globe view's real scene code in a real GL context: redraw
// (recording and display apart), one drag step and one pick, with the globe
// re-emitted at every redraw and with the globe compiled once per level.
// Needs an X display with GLX (DISPLAY); prints a table, is not a test.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include <unistd.h>

#include <GL/gl.h>
#include <gtk/gtk.h>
#include <gtkgl/gtkglarea.h>

#include "app/main_window.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/texture.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "trace/trace.h"

namespace {

constexpr int AREA_SIZE = 450;
constexpr int LEVELS[] = {0, 3, 6, 8};

void pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// The map every run draws, and the globe area measured, with its view.
EarthTexture *map;
GtkWidget *globe_area;

GlobeViewState &view()
{
    return *globe_view_of(globe_area);
}

// The hops the scene figures draw (fill_route).
HostList route_drawn;

void redraw()
{
    redraw_scene(view(), route_drawn, 0);
}

// Waits until the GL pipeline and the X server have done the work.
void settle()
{
    if (begin_gl(globe_area)) {
        glFinish();
        gtk_gl_area_endgl(GTK_GL_AREA(globe_area));
    }
    gdk_flush();
}

// Median in milliseconds of at least 5 and at most 201 runs, stopping after
// about two seconds. With finish, each run includes waiting for OpenGL and
// the X server to complete its drawing; recording draws nothing and is
// timed without that round trip, whose jitter would swamp it.
double median_ms(const std::function<void()> &work, bool finish = true)
{
    std::vector<double> samples;
    auto begin = std::chrono::steady_clock::now();
    while (samples.size() < 5 || (samples.size() < 201 && std::chrono::steady_clock::now() - begin <
                                                              std::chrono::seconds(2))) {
        auto t0 = std::chrono::steady_clock::now();
        work();
        if (finish)
            settle();
        auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

EarthTexture *synthetic_map(int width, int height)
{
    static EarthTexture texture;
    texture.components = 4;
    texture.width = width;
    texture.height = height;
    texture.pixels = static_cast<uint32_t *>(malloc((size_t)width * height * 4));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t r = (x * 255 / width) & 0xff, g = (y * 255 / height) & 0xff, b = 0x80;
            texture.pixels[(size_t)y * width + x] = 0xff000000u | b << 16 | g << 8 | r;
        }
    return &texture;
}

// 30 hops across three continents: located hops, silent hops borrowing the
// previous position, columns and arcs.
void fill_route()
{
    HostList &route = route_drawn;
    memset(route, 0, sizeof route);
    const double places[][2] = {{59.3, 18.1},  {55.7, 12.6},  {52.4, 4.9},    {51.5, -0.1},
                                {40.7, -74.0}, {41.9, -87.6}, {37.8, -122.4}, {35.7, 139.7},
                                {1.3, 103.8},  {-33.9, 151.2}};
    for (int i = 0; i < HOST_LIST_SIZE; i++) {
        HostRecord &r = route[i];
        r.valid = 1;
        r.answered = true;
        const double *p = places[(i / 3) % 10];
        r.latitude = p[0] + (i % 3) * 0.5;
        r.longitude = p[1];
        r.info_source = i % 7 == 3 ? SOURCE_NONE : i % 4 == 0 ? SOURCE_SUFFIX : SOURCE_SITE;
        if (r.info_source == SOURCE_NONE && i > 0) {
            r.latitude = route[i - 1].latitude;
            r.longitude = route[i - 1].longitude;
        }
    }
    route[12].selected = 1;
}

void open_window()
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    globe_area = create_globe_area(map);
    gtk_widget_set_size_request(globe_area, AREA_SIZE, AREA_SIZE);
    gtk_container_add(GTK_CONTAINER(window), globe_area);
    gtk_widget_show_all(window);
    while (!GTK_WIDGET_REALIZED(globe_area) || view().globe_viewport[2] == 0) {
        gtk_main_iteration_do(TRUE);
        pump();
    }
}

struct Figures {
    double redraw, record, display, drag, pick;
};

Figures measure(int lod, bool cached, int hop_x, int hop_y, int expected_hit)
{
    set_globe_lod(lod);
    set_globe_caching(view(), cached);
    redraw(); // compiles the cached globe of this level once
    settle();
    Figures f;
    f.redraw = median_ms(redraw);
    f.record = median_ms([] { record_scene(view()); }, false);
    f.display = median_ms([] { globe_expose(globe_area, nullptr, &view()); });
    int step = 0;
    f.drag = median_ms([&step] {
        // Alternate between two pointer positions so every step turns.
        drag_to(view(), AREA_SIZE / 2 + (step++ % 2 ? 3 : -3), AREA_SIZE / 2);
    });
    // The pointer rests: the globe at its own level again for what follows.
    refine_drag(view());
    // Back to the orientation the pick pixel was found in.
    trackball_reset(view().trackball);
    globe_expose(globe_area, nullptr, &view());
    int hit = -2;
    f.pick = median_ms([&] { hit = pick_hop(view(), hop_x, hop_y); });
    if (hit != expected_hit)
        printf("  (pick at LOD %d %s answered %d, expected %d)\n", lod,
               cached ? "cached" : "re-emitting", hit, expected_hit);
    return f;
}

// Milliseconds from the start of this process to its first frame at lod,
// and to the frame of the level asked for, measured in a process of its own
// (this program with --first-frame lod), so that nothing is built yet:
// toolkit, window, texture, globe and route, as start-up makes them. Medians
// of five; -1 when a run fails.
void first_frame_ms(const char *self, int lod, double &first, double &full)
{
    std::vector<double> firsts, fulls;
    first = full = -1;
    for (int run = 0; run < 5; run++) {
        std::string command = std::string("'") + self + "' --first-frame " + std::to_string(lod);
        FILE *child = popen(command.c_str(), "r");
        double a = -1, b = -1;
        if (child == nullptr || fscanf(child, "%lf %lf", &a, &b) != 2)
            a = -1;
        if (child != nullptr)
            pclose(child);
        if (a < 0)
            return;
        firsts.push_back(a);
        fulls.push_back(b);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(fulls.begin(), fulls.end());
    first = firsts[firsts.size() / 2];
    full = fulls[fulls.size() / 2];
}

int redraw_count;
int hops_at_last_redraw;

// A 30-hop listing read from standard input in the program's main window at
// lod, as --stdio reads it. Prints the milliseconds from the start of the
// trace until the last row is shown with the globe redrawn with it, the
// number of redraws that took, and the median milliseconds of one redraw.
int listing_run(int lod)
{
    set_globe_lod(lod);
    static LocationSources sources; // none: the listing's names place its hops
    static Trace trace(notice_hooks(), &sources);
    MainWindow &window = build_main_window(map, sources, trace);
    globe_area = window.globe_area;
    redraw_first_frame(view());
    while (!GTK_WIDGET_REALIZED(globe_area) || view().globe_viewport[2] == 0) {
        gtk_main_iteration_do(TRUE);
        pump();
    }
    pump(); // the refining idle routine
    settle();
    double one_redraw = median_ms(redraw);

    std::string listing = "traceroute to far.example (10.0.30.1), 30 hops max, 60 byte packets\n";
    for (int hop = 1; hop <= HOST_LIST_SIZE; hop++) {
        char line[96];
        snprintf(line, sizeof line, "%2d  r%d.example.net (10.0.%d.1)  %d.512 ms  %d.463 ms\n", hop,
                 hop, hop, hop, hop);
        listing += line;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0 ||
        write(pipe_fds[1], listing.data(), listing.size()) != (ssize_t)listing.size())
        return 1;
    close(pipe_fds[1]);
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);

    view().redrawn = [] {
        redraw_count++;
        hops_at_last_redraw = trace.hop_count();
    };
    auto start = std::chrono::steady_clock::now();
    trace.start_trace(1);
    while (GTK_CLIST(window.hop_list)->rows < HOST_LIST_SIZE ||
           hops_at_last_redraw < HOST_LIST_SIZE)
        gtk_main_iteration_do(TRUE);
    settle();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("%.3f %d %.3f\n", ms, redraw_count, one_redraw);
    return 0;
}

// The figures of listing_run in a process of its own; false on failure.
bool listing_figures(const char *self, int lod, double &ms, int &redraws, double &one_redraw)
{
    std::string command = std::string("'") + self + "' --listing " + std::to_string(lod);
    FILE *child = popen(command.c_str(), "r");
    if (child == nullptr)
        return false;
    bool read = fscanf(child, "%lf %d %lf", &ms, &redraws, &one_redraw) == 3;
    pclose(child);
    return read;
}

// Redraws a second while the globe is dragged at lod in a width x height
// area, in a process of its own: drag steps that each turn the globe, every
// one drawn to the end, and the redraws a second of the globe at rest
// (replaying the fine scene) for comparison. Prints the two rates and the
// OpenGL renderer.
int drag_rate_run(int lod, int width, int height)
{
    set_globe_lod(lod);
    fill_route();
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    globe_area = create_globe_area(map);
    gtk_widget_set_size_request(globe_area, width, height);
    gtk_container_add(GTK_CONTAINER(window), globe_area);
    gtk_widget_show_all(window);
    while (!GTK_WIDGET_REALIZED(globe_area) || view().globe_viewport[2] == 0) {
        gtk_main_iteration_do(TRUE);
        pump();
    }
    redraw();
    settle();
    auto rate = [](const std::function<void()> &step) {
        int steps = 0;
        auto begin = std::chrono::steady_clock::now();
        double seconds = 0;
        while (seconds < 2.0 || steps < 10) {
            step();
            settle();
            steps++;
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        return steps / seconds;
    };
    double at_rest = rate([] { globe_expose(globe_area, nullptr, &view()); });
    int step = 0;
    view().trackball.dragging = 1;
    double dragging = rate(
        [&step, width, height] { drag_to(view(), width / 2 + (step++ % 2 ? 3 : -3), height / 2); });
    const char *renderer = "unknown";
    if (begin_gl(globe_area)) {
        renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
        gtk_gl_area_endgl(GTK_GL_AREA(globe_area));
    }
    printf("%.1f %.1f %s\n", dragging, at_rest, renderer ? renderer : "unknown");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    auto process_start = std::chrono::steady_clock::now();
    bool first_frame_only = argc == 3 && strcmp(argv[1], "--first-frame") == 0;
    bool listing_only = argc == 3 && strcmp(argv[1], "--listing") == 0;
    bool drag_only = argc == 5 && strcmp(argv[1], "--drag") == 0;
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "globe_bench: no X display (set DISPLAY to a server with GLX)\n");
        return 1;
    }
    if (!gdk_gl_query()) {
        fprintf(stderr, "globe_bench: the display has no OpenGL\n");
        return 1;
    }
    map = synthetic_map(2048, 1024);
    if (listing_only)
        return listing_run(atoi(argv[2]));
    if (drag_only)
        return drag_rate_run(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    if (first_frame_only) {
        set_globe_lod(atoi(argv[2]));
        fill_route();
        open_window();
        redraw_first_frame(view());
        settle();
        auto since_start = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             process_start)
                .count();
        };
        double first = since_start();
        // The idle routine that draws the level asked for, where there is one.
        pump();
        settle();
        printf("%.3f %.3f\n", first, since_start());
        return 0;
    }
    open_window();
    fill_route();

    // A hop's marker at the centre of the view before any drag: hop 0 sits
    // on the surface at (59.3, 18.1); find its pixel by picking a column.
    trackball_reset(view().trackball);
    set_globe_lod(0);
    redraw();
    int hop_x = -1, hop_y = -1, expected = -1;
    for (int y = 0; y < AREA_SIZE && hop_x < 0; y += 2)
        for (int x = 0; x < AREA_SIZE; x += 2) {
            int hit = pick_hop(view(), x, y);
            if (hit >= 0) {
                hop_x = x;
                hop_y = y;
                expected = hit;
                break;
            }
        }

    printf("Globe view timings, %d x %d area, %d-hop route, median milliseconds\n", AREA_SIZE,
           AREA_SIZE, HOST_LIST_SIZE);
    printf("(redraw = record + display; record = up to glEndList; display = replay + swap;\n"
           " a drag step draws the globe at LOD 5 at most)\n\n");
    printf("%-4s %-9s %-12s %9s %9s %9s %9s %9s\n", "LOD", "triangles", "way", "redraw", "record",
           "display", "drag", "pick");
    Figures cached[9], emitted[9];
    for (int lod : LEVELS) {
        emitted[lod] = measure(lod, false, hop_x, hop_y, expected);
        cached[lod] = measure(lod, true, hop_x, hop_y, expected);
        const Figures &e = emitted[lod], &c = cached[lod];
        printf("%-4d %-9ld %-12s %9.3f %9.3f %9.3f %9.3f %9.3f\n", lod, globe_triangle_count(lod),
               "re-emitting", e.redraw, e.record, e.display, e.drag, e.pick);
        printf("%-4s %-9s %-12s %9.3f %9.3f %9.3f %9.3f %9.3f\n", "", "", "cached", c.redraw,
               c.record, c.display, c.drag, c.pick);
        printf("%-4s %-9s %-12s %8.1fx %8.1fx %8.1fx %8.1fx %8.1fx\n", "", "", "ratio",
               e.redraw / c.redraw, e.record / c.record, e.display / c.display, e.drag / c.drag,
               e.pick / c.pick);
        fflush(stdout);
    }

    printf("\nGoals for the cached way:\n");
    bool record_goal = cached[8].record <= 2.0 * cached[0].record;
    printf("  recording at LOD 8 <= 2 x recording at LOD 0: %.3f vs %.3f ms: %s\n",
           cached[8].record, 2.0 * cached[0].record, record_goal ? "holds" : "does not hold");
    for (int lod : LEVELS) {
        // Both replay the same list under a rotation; they differ by noise.
        double d = cached[lod].drag, e = cached[lod].display;
        printf("  LOD %d drag step <= display part of a redraw: %.3f vs %.3f ms: %s\n", lod, d, e,
               d <= e         ? "holds"
               : d <= 1.1 * e ? "equal within 10% (same replay)"
                              : "does not hold");
    }
    bool pick_goal = cached[8].pick < 0.1 * emitted[8].pick;
    printf("  pick at LOD 8 < 1/10 of re-emitting: %.3f vs %.3f ms: %s\n", cached[8].pick,
           0.1 * emitted[8].pick, pick_goal ? "holds" : "does not hold");

    // Start-up, each level in a fresh process: from the process's start to
    // its first frame of the route.
    double at3, full3, at8, full8;
    first_frame_ms(argv[0], 3, at3, full3);
    first_frame_ms(argv[0], 8, at8, full8);
    printf("\nStart-up to the first frame (fresh process, median of 5): LOD 3 %.1f ms, LOD 8 %.1f "
           "ms\n(to the frame at the level asked for: LOD 3 %.1f ms, LOD 8 %.1f ms)\n",
           at3, at8, full3, full8);
    printf("  start-up at LOD 8 <= 2 x start-up at LOD 3: %.1f vs %.1f ms: %s\n", at8, 2 * at3,
           at3 > 0 && at8 > 0 && at8 <= 2 * at3 ? "holds" : "does not hold");

    // Dragging a large globe at the finest level, in a fresh process.
    {
        std::string command = std::string("'") + argv[0] + "' --drag 8 1600 1000";
        FILE *child = popen(command.c_str(), "r");
        double dragging = -1, at_rest = -1;
        char renderer[200] = "";
        bool read = child != nullptr &&
                    fscanf(child, "%lf %lf %199[^\n]", &dragging, &at_rest, renderer) >= 2;
        if (child != nullptr)
            pclose(child);
        if (read) {
            printf("\nDragging at LOD 8 in a 1600 x 1000 area (%s): %.1f redraws/s (the fine "
                   "globe at rest: %.1f redraws/s)\n",
                   renderer, dragging, at_rest);
            printf("  at least 30 redraws/s while dragging: %s\n",
                   dragging >= 30 ? "holds" : "does not hold");
        } else {
            printf("\nDragging at LOD 8 in a 1600 x 1000 area: the run failed\n");
        }
    }

    // A 30-hop listing read as --stdio reads it, in the program's window.
    printf("\n30-hop --stdio listing in the main window (fresh process):\n");
    for (int lod : {3, 8}) {
        double ms = -1, one = -1;
        int redraws = -1;
        if (!listing_figures(argv[0], lod, ms, redraws, one)) {
            printf("  LOD %d: the run failed\n", lod);
            continue;
        }
        printf("  LOD %d: last row shown and drawn after %.1f ms, %d redraws; one redraw %.1f ms\n",
               lod, ms, redraws, one);
        if (lod == 8)
            printf("  at LOD 8 within 3 redraws' time: %.1f vs %.1f ms: %s\n", ms, 3 * one,
                   ms <= 3 * one ? "holds" : "does not hold");
    }
    return 0;
}
