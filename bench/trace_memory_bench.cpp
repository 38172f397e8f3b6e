// What the program's main window keeps of its traces: starts many traces
// of a 30-hop listing in a row, each read from a pipe as Open listing reads
// a file, in the real window on an X server of its own, and prints the
// resident size and the heap in use after each stage. A trace counts as
// done once its last row is shown, the globe is redrawn with all its hops
// and the trace has ended.
//
//   bench/trace_memory_bench [--by-line | --new-trace] [traces] [warm-up traces] [LOD]
//                            (default 200, 50 and the program's level)
//
// --by-line writes the listing a line at a time, each hop shown before the
// next comes, as a running traceroute delivers them (a redraw a hop);
// --new-trace types each target into the New trace dialog, which runs a
// stand-in traceroute printing the listing (its first hop asks for the
// user's site, as an unknown place does, and the notice stays open).
//
// The figures of interest are the growth from the warm-up to the end: what
// the window frees of a trace when the next one begins. "heap" is what
// malloc's main arena holds in use (mallinfo2), not the arenas of the
// renderer's threads. Run it under heaptrack or valgrind --tool=massif to
// see where a growth comes from.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <GL/gl.h>
#include <gtk/gtk.h>
#include <gtkgl/gtkglarea.h>

#include "app/main_window.h"
#include "dialogs/new_trace_dialog.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/scene_gl.h"
#include "globe/texture.h"
#include "locate/location_sources.h"
#include "model/host_list.h"
#include "memory_figures.h"
#include "support/x_server.h"
#include "trace/trace.h"

namespace {

int redraws;
int hops_at_last_redraw;

// Whether the listing comes a line at a time, each line shown before the
// next is written, as a running trace's hops come (a redraw a hop), or
// whole, as an opened listing comes (a few redraws a trace).
bool by_line;

void pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// One trace of listing n in window, waited for until it is shown whole.
bool run_trace(MainWindow &window, Trace &trace, int n)
{
    std::string text = listing(n);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    hops_at_last_redraw = 0;
    begin_trace(trace, trace_of_listing(fds[0], "listing"));
    size_t from = 0;
    int lines = 0;
    while (from < text.size()) {
        size_t end = by_line ? text.find('\n', from) + 1 : text.size();
        if (write(fds[1], text.data() + from, end - from) != (ssize_t)(end - from)) {
            close(fds[1]);
            return false;
        }
        from = end;
        // The heading line stores no hop.
        while (by_line && lines > 0 && GTK_CLIST(window.hop_list)->rows < lines)
            gtk_main_iteration_do(TRUE);
        lines++;
        pump();
    }
    close(fds[1]);
    while (GTK_CLIST(window.hop_list)->rows < HOST_LIST_SIZE ||
           hops_at_last_redraw < HOST_LIST_SIZE || trace.trace_stream_open())
        gtk_main_iteration_do(TRUE);
    pump();
    return true;
}

// New trace mode: the target typed into the New trace dialog, which
// starts a stand-in traceroute (first on PATH) that prints the listing of
// its target's number.
bool new_trace;

GtkWidget *find_entry(GtkWidget *widget)
{
    if (GTK_IS_ENTRY(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *c = children; c != nullptr && found == nullptr; c = c->next)
        found = find_entry(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

// The entry of the New trace dialog on screen.
GtkWidget *new_trace_entry()
{
    GList *windows = gtk_window_list_toplevels();
    GtkWidget *entry = nullptr;
    for (GList *w = windows; w != nullptr && entry == nullptr; w = w->next) {
        const char *title = gtk_window_get_title(GTK_WINDOW(w->data));
        if (title != nullptr && strcmp(title, "New trace") == 0)
            entry = find_entry(GTK_WIDGET(w->data));
    }
    g_list_free(windows);
    return entry;
}

bool run_new_trace(MainWindow &window, Trace &trace, int n)
{
    new_trace_dialog(nullptr, &trace);
    GtkWidget *entry;
    while ((entry = new_trace_entry()) == nullptr)
        gtk_main_iteration_do(TRUE);
    pump();
    hops_at_last_redraw = 0;
    std::string target = std::to_string(n) + ".example";
    gtk_entry_set_text(GTK_ENTRY(entry), target.c_str());
    gtk_widget_activate(entry);
    while (GTK_CLIST(window.hop_list)->rows < HOST_LIST_SIZE ||
           hops_at_last_redraw < HOST_LIST_SIZE || trace.trace_stream_open() ||
           new_trace_entry() != nullptr)
        gtk_main_iteration_do(TRUE);
    pump();
    return true;
}

// A directory with a stand-in traceroute that prints listing(n, true) for the
// target "n.example", put first on PATH; its "tracelog" lands there too.
char stand_in_dir[] = "/tmp/hopglobe-bench-XXXXXX";

bool set_up_stand_in(int count)
{
    char *dir = stand_in_dir;
    if (mkdtemp(dir) == nullptr)
        return false;
    std::string script = "#!/bin/sh\n# the target comes last\nfor t; do :; done\ncase \"$t\" in\n";
    for (int n = 0; n < count; n++)
        script += std::to_string(n) + ".example) cat <<'EOF'\n" + listing(n, true) + "EOF\n;;\n";
    script += "esac\n";
    std::string path = std::string(dir) + "/traceroute";
    FILE *file = fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    fputs(script.c_str(), file);
    fclose(file);
    chmod(path.c_str(), 0755);
    std::string search = std::string(dir) + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin");
    setenv("PATH", search.c_str(), 1);
    return chdir(dir) == 0;
}

// The display list names in use from 1 up to the first free run of 64.
int lists_in_use(GtkWidget *area)
{
    if (!begin_gl(area))
        return -1;
    int used = 0, free_run = 0;
    for (GLuint name = 1; free_run < 64; name++) {
        if (glIsList(name)) {
            used++;
            free_run = 0;
        } else {
            free_run++;
        }
    }
    gtk_gl_area_endgl(GTK_GL_AREA(area));
    return used;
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

void print_row(const char *stage, int traces, GtkWidget *area)
{
    printf("%-9s %6d %10.2f %10.2f %6d %8d %7d\n", stage, traces, resident_mib(), heap_mib(),
           lists_in_use(area), redraws, windows_shown());
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!use_own_display())
        return 1;
    if (!gtk_init_check(&argc, &argv) || !gdk_gl_query()) {
        fprintf(stderr, "trace_memory_bench: no X display with OpenGL\n");
        return 1;
    }
    if (argc > 1 && strcmp(argv[1], "--by-line") == 0) {
        by_line = true;
        argc--;
        argv++;
    } else if (argc > 1 && strcmp(argv[1], "--new-trace") == 0) {
        new_trace = true;
        argc--;
        argv++;
    }
    int traces = argc > 1 ? atoi(argv[1]) : 200;
    int warm_up = argc > 2 ? atoi(argv[2]) : 50;
    if (traces < 1 || warm_up < 0) {
        fprintf(
            stderr,
            "usage: trace_memory_bench [--by-line | --new-trace] [traces] [warm-up traces] [LOD]\n");
        return 2;
    }
    if (argc > 3)
        set_globe_lod(atoi(argv[3]));
    if (new_trace && !set_up_stand_in(warm_up + traces)) {
        fprintf(stderr, "trace_memory_bench: cannot write the stand-in traceroute\n");
        return 1;
    }

    static LocationSources sources; // none: the names' domains place the hops
    static Trace trace(notice_hooks(), &sources);
    MainWindow &window = build_main_window(synthetic_map(2048, 1024), sources, trace);
    GtkWidget *area = window.globe_area;
    while (!GTK_WIDGET_REALIZED(area) || window.view->globe_viewport[2] == 0)
        gtk_main_iteration_do(TRUE);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    window.view->redrawn = [] {
        redraws++;
        hops_at_last_redraw = trace.hop_count();
    };

    if (begin_gl(area)) {
        printf("OpenGL: %s, %s\n", (const char *)glGetString(GL_RENDERER),
               (const char *)glGetString(GL_VERSION));
        gtk_gl_area_endgl(GTK_GL_AREA(area));
    }
    printf("Traces of a 30-hop listing in the main window, %s, LOD %d\n",
           new_trace ? "New trace of a stand-in traceroute"
           : by_line ? "a hop at a time"
                     : "read whole",
           get_globe_lod());
    // traces: since the start; lists: display list names in use; windows:
    // top-level windows shown (the main window, a notice).
    printf("%-9s %6s %10s %10s %6s %8s %7s\n", "stage", "traces", "RSS MiB", "heap MiB", "lists",
           "redraws", "windows");
    print_row("start", 0, area);
    int done = 0;
    for (; done < warm_up; done++)
        if (!(new_trace ? run_new_trace : run_trace)(window, trace, done))
            return 1;
    print_row("warm-up", done, area);
    double rss_warm = resident_mib(), heap_warm = heap_mib();
    for (int i = 1; i <= traces; i++) {
        if (!(new_trace ? run_new_trace : run_trace)(window, trace, done++))
            return 1;
        if (i % (traces >= 10 ? traces / 10 : 1) == 0 || i == traces)
            print_row(i == traces ? "end" : "", done, area);
    }
    double rss_growth = resident_mib() - rss_warm, heap_growth = heap_mib() - heap_warm;
    printf("\n%d traces after the warm-up: RSS %+.2f MiB (%+.1f KiB a trace), heap %+.2f MiB\n",
           traces, rss_growth, rss_growth * 1024 / traces, heap_growth);
    if (new_trace) {
        for (const char *name : {"traceroute", "tracelog"})
            unlink((std::string(stand_in_dir) + "/" + name).c_str());
        rmdir(stand_in_dir);
    }
    printf("at most 2 MB (%.2f MiB) of RSS growth: %s\n", 2e6 / (1024.0 * 1024.0),
           rss_growth * 1024 * 1024 <= 2e6 ? "holds" : "does not hold");
    return 0;
}
