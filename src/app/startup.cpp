#include "app/startup.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include <GL/gl.h>
#include <GL/glx.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtkgl/gdkgl.h>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/main_window.h"
#include "app/version.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/texture.h"
#include "locate/builtin_tables.h"
#include "locate/data_release.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/core_hooks.h"
#include "model/file_replace.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "dialogs/new_trace_dialog.h"
#include "report/route_report.h"
#include "trace/trace.h"

namespace {

// The largest texture side the driver reports, asked through a context on a
// small window that is never shown, before any texture is loaded; 0 when it
// cannot be asked.
int driver_texture_limit()
{
    int attributes[] = {GDK_GL_RGBA, GDK_GL_RED_SIZE,     1,          GDK_GL_GREEN_SIZE,
                        1,           GDK_GL_BLUE_SIZE,    1,          GDK_GL_DEPTH_SIZE,
                        1,           GDK_GL_DOUBLEBUFFER, GDK_GL_NONE};
    GdkVisual *visual = gdk_gl_choose_visual(attributes);
    if (visual == nullptr)
        return 0;
    GdkWindowAttr window_attributes = {};
    window_attributes.width = 1;
    window_attributes.height = 1;
    window_attributes.wclass = GDK_INPUT_OUTPUT;
    window_attributes.window_type = GDK_WINDOW_TOPLEVEL;
    window_attributes.visual = visual;
    window_attributes.colormap = gdk_colormap_new(visual, FALSE);
    GdkWindow *window =
        gdk_window_new(nullptr, &window_attributes, GDK_WA_VISUAL | GDK_WA_COLORMAP);
    g_object_unref(window_attributes.colormap);
    GdkGLContext *context = gdk_gl_context_attrlist_share_new(attributes, nullptr, TRUE);
    GLint limit = 0;
    if (window && context && gdk_gl_make_current(window, context)) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        glXMakeCurrent(GDK_DISPLAY(), None, nullptr);
    }
    if (context)
        gdk_gl_context_unref(context);
    if (window)
        gdk_window_destroy(window);
    return limit;
}

// Does what the command line asks before the trace starts: the level of
// detail, the textures, each loaded in turn with its sides at most
// texture_side (one that cannot be read ends the program), traceroute's
// wait. *texture is the last one (null when none was named), for the globe
// view. Returns -1 to go on, or the exit code after --version or --help.
int follow_command_line(const CommandLine &line, int texture_side, EarthTexture **texture)
{
    g_print("%s", line.notices.c_str());
    if (line.lod >= 0)
        set_globe_lod(line.lod);
    for (size_t i = 0; i < line.textures.size(); i++) {
        if (i > 0)
            g_print("%s", _("Two textures specified! Using second one.\n"));
        // The second texture replaces the first, which nothing else holds.
        EarthTexture *replaced = *texture;
        *texture = load_earth_texture(line.textures[i].c_str(), texture_side);
        free_earth_texture(replaced);
    }
    if (line.version) {
        print_version();
        return 0;
    }
    if (line.help) {
        print_usage();
        return 0;
    }
    return -1;
}

// The trace of the command line, which waits --wait's seconds for each
// answer and ends after --max-silent silent hops in a row; when begin is
// true it begins on the line's target, or on standard input with --stdio
// (a target named before it is kept as the trace's target, for messages
// and for a listing that names none).
void start_first_trace(Trace &trace, const CommandLine &line, bool begin = true)
{
    if (line.wait_seconds > 0)
        trace.set_trace_wait(line.wait_seconds);
    if (line.max_silent >= 0)
        trace.set_max_silent(line.max_silent);
    const char *target = line.target.c_str();
    if (begin)
        begin_trace(trace, line.standard_input ? trace_of_listing(0, *target ? target : nullptr)
                                               : trace_of_target(target));
}

// The location sources as the command line chose them, then the sizes of
// the built-in tables, the data files' releases and, once, the notice that
// the IP data are old: the lines start-up prints, in their order, whether a
// window follows or a report.
void open_sources(LocationSources &sources, const CommandLine &line)
{
    open_location_sources(sources, line.sources);
    printf(_("Known countries: %d\nBuilt-in database: %d\n"), COUNTRY_COUNT, BUILTIN_SITE_COUNT);
    for (const std::string &text :
         {data_release_line(sources), old_ip_data_notice(sources, time(nullptr))})
        if (!text.empty())
            printf("%s\n", text.c_str());
    fflush(stdout);
}

// --- Without a display ---

// What the report's hooks keep while its trace runs.
struct ReportWatch {
    int notices = 0;        // told while the trace ran
    bool show_hops = false; // each hop on standard error as it arrives
    int shown = 0;          // hops shown so far
};

// The report's notice hook: data is its ReportWatch.
void notice_on_stderr(void *data, const char *text)
{
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    static_cast<ReportWatch *>(data)->notices++;
}

// A hop as it arrives, numbered as the report numbers it (the listing's
// number): "Hop 3: name (address), place".
void show_hop(const HostRecord &hop, int index)
{
    if (!hop.answered) {
        fprintf(stderr, _("Hop %d: no answer\n"), index + 1);
        return;
    }
    std::string place = shown_info(hop);
    if (place.empty() && hop.info_source != SOURCE_NONE) {
        char position[64];
        snprintf(position, sizeof position, "%.2f, %.2f", hop.latitude, hop.longitude);
        place = position;
    } else if (place.empty()) {
        place = _("place unknown");
    }
    fprintf(stderr, _("Hop %d: %s (%s), %s\n"), index + 1, shown_name(hop), shown_address(hop),
            place.c_str());
}

// The report's hop hook: the hops that arrived, once each, in order. A hop
// stored again (its further responders) is not shown again.
void hops_on_stderr(void *data, const Trace &trace, HopChange change, int index)
{
    ReportWatch &watch = *static_cast<ReportWatch *>(data);
    if (!watch.show_hops || change != HOP_STORED)
        return;
    for (; watch.shown <= index; watch.shown++)
        show_hop(trace.hop_record(watch.shown), watch.shown);
    fflush(stderr);
}

// --report: the trace runs on a main loop of its own; the databases are read
// as start-up reads them, with every line start-up prints on standard error
// (standard output is there already), so that report_fd, the standard
// output the program was given, holds the report alone.
int run_report(const CommandLine &line, int report_fd)
{
    // A live trace takes its time: on a terminal each hop shows as it
    // arrives, on standard error, so that a pipe or a file of either
    // stream gets nothing but what it always gets.
    ReportWatch watch;
    watch.show_hops = !line.standard_input && isatty(STDERR_FILENO);
    CoreHooks hooks;
    hooks.data = &watch;
    hooks.notice = notice_on_stderr;
    hooks.hops_changed = hops_on_stderr;
    LocationSources sources;
    open_sources(sources, line);

    // The trace runs as the window's would, on the GLib main loop alone.
    Trace trace(hooks, &sources);
    EndOnSignals signals(trace, nullptr);
    start_first_trace(trace, line);
    while (trace.trace_stream_open())
        g_main_context_iteration(nullptr, TRUE);
    fflush(stdout);
    signals.die_of_received(); // no report of a trace cut short
    // Nothing came: the target is unknown or traceroute did not start, as
    // the notice on standard error says.
    if (trace.hop_count() == 0 && watch.notices > 0)
        return EXIT_FATAL;

    Route route =
        collect_route(trace.host_records(), trace.route_target(), trace.trace_start_time());
    std::string report = format_route(route, line.report_format);
    if (!write_all(report_fd, report.data(), report.size())) {
        perror("hopglobe");
        return EXIT_FATAL;
    }
    close(report_fd);
    return 0;
}

// A run that needs no window (--help, --version, --report): the toolkit is
// never started.
int run_without_display(const CommandLine &line)
{
    setlocale(LC_NUMERIC, "C");
    // A report's standard output is kept for the report alone from the
    // start: what following the command line prints (a level of detail
    // brought into range, the textures' lines) goes to standard error, as
    // start-up's lines do. --version and --help print where they always do.
    int report_fd = -1;
    if (line.report && !line.version && !line.help) {
        fflush(stdout);
        report_fd = dup(STDOUT_FILENO);
        if (report_fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            perror("hopglobe");
            return EXIT_FATAL;
        }
    }
    EarthTexture *texture = nullptr;
    int exit_code = follow_command_line(line, TEXTURE_SIDE_LIMIT, &texture);
    free_earth_texture(texture); // no globe is shown
    if (exit_code >= 0)
        return exit_code;
    return run_report(line, report_fd);
}

} // namespace

int run_hopglobe(int argc, char **argv)
{
    start_message_catalogue(HOPGLOBE_LOCALE_DIR);
    // The whole command line is read first: what it refuses is refused with
    // or without a display, before anything is done.
    CommandLine line;
    int exit_code = read_command_line(argc, argv, line);
    if (exit_code >= 0)
        return exit_code;
    if (!needs_display(line))
        return run_without_display(line);

    gtk_init(&argc, &argv);
    // Coordinates are typed, shown and stored with a decimal point whatever
    // the user's language: the Help text, the database files and atof all
    // expect one, and a comma locale would read "23.456" as 23.
    setlocale(LC_NUMERIC, "C");
    if (!gdk_gl_query()) {
        g_print("%s", _("OpenGL not supported\n"));
        return EXIT_FATAL;
    }
    int texture_side = texture_side_for(driver_texture_limit());
    EarthTexture *texture = nullptr;
    exit_code = follow_command_line(line, texture_side, &texture);
    if (exit_code >= 0) {
        free_earth_texture(texture);
        return exit_code;
    }

    // The window's trace: it lives until the main loop has ended, and its
    // notices are message boxes from the start.
    Trace trace(notice_hooks());
    EndOnSignals signals(trace, gtk_main_quit);
    bool asked = !line.target_given && !line.standard_input;
    start_first_trace(trace, line, !asked);
    if (asked)
        new_trace_dialog(nullptr, &trace);

    if (texture == nullptr) {
        char path[200];
        snprintf(path, sizeof path, "%s/earth.tif", HOPGLOBE_DATA_DIR);
        texture = load_earth_texture(path, texture_side);
    }

    // The location tables live until the main loop has ended: the parser
    // places hops with them and the record dialogs add to them.
    LocationSources sources;
    open_sources(sources, line);
    trace.locate_with(&sources);

    MainWindow &window = build_main_window(texture, sources, trace);
    redraw_first_frame(*window.view);
    gtk_main();
    trace.locate_with(nullptr);
    signals.die_of_received();
    return 0;
}
