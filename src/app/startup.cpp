#include "app/startup.h"

#include <cerrno>
#include <clocale>
#include <climits>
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

#include "app/main_window.h"
#include "app/version.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "globe/scene.h"
#include "globe/texture.h"
#include "locate/builtin_tables.h"
#include "locate/as_table.h"
#include "locate/location_sources.h"
#include "locate/geoip.h"
#include "locate/name_hints.h"
#include "model/core_hooks.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "model/trace_state.h"
#include "dialogs/new_trace_dialog.h"
#include "trace/trace_parser.h"
#include "report/route_report.h"
#include "trace/trace_runner.h"

namespace {

// Exit statuses: 0 for a normal end (and after --help or --version), 1 for
// a fatal error (no OpenGL, a texture that cannot be read), 2 for a command
// line that cannot be followed (the usage text is printed).
constexpr int EXIT_FATAL = 1;
constexpr int EXIT_USAGE = 2;

constexpr int MIN_LOD = 0;
constexpr int MAX_LOD = 8;

void print_version()
{
    g_print("%s\n", version_line().c_str());
}

void print_usage()
{
    g_print(_("%s\n\nUsage: hopglobe [--texture <texturename>]\n"
              "                   [--lod <level-of-detail>]\n"
              "                   [--stdio | <site> ]\n"
              "                   [--version]\n"),
            version_line().c_str());
    g_print("%s", _("                   [--geoip <file.mmdb>]\n"));
    g_print("%s", _("                   [--wait <seconds>]\n"));
    g_print("%s", _("                   [--report[=text|tsv|json|geojson]]\n"));
}

// The level of detail as atoi would read it (0 without a number), brought
// into the range the globe can draw.
int read_lod(const char *text)
{
    errno = 0;
    long value = strtol(text, nullptr, 10);
    if (errno == ERANGE)
        value = value < 0 ? LONG_MIN : LONG_MAX;
    if (value < MIN_LOD || value > MAX_LOD) {
        long used = value < MIN_LOD ? MIN_LOD : MAX_LOD;
        g_print(_("Level of detail %s is out of range; using %ld.\n"), text, used);
        return (int)used;
    }
    return (int)value;
}

// The seconds of --wait: a whole decimal number from TRACE_WAIT_MIN to
// TRACE_WAIT_MAX and nothing else.
bool read_wait(const char *text, int *seconds)
{
    if (!g_ascii_isdigit(text[0]))
        return false;
    char *end;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < TRACE_WAIT_MIN || value > TRACE_WAIT_MAX)
        return false;
    *seconds = (int)value;
    return true;
}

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

struct CommandLine {
    int target_given = 0;
    int standard_input = 0;
    int texture_given = 0;
    // IP geolocation databases named with --geoip, asked before the others.
    const char *geoip_files[GEOIP_MAX_DATABASES] = {};
    int geoip_count = 0;
    // --report: the route on standard output instead of a window.
    int report = 0;
    ReportFormat report_format = REPORT_TEXT;
    // The map --texture read, for the globe view; its sides at most
    // texture_side.
    EarthTexture *texture = nullptr;
    int texture_side = TEXTURE_SIDE_LIMIT;
};

constexpr const char REPORT_OPTION[] = "--report";

// The toolkit's own options, which gtk_init takes out of the command line:
// how many arguments the one at i spans (with its value), 0 for any other.
// Runs without a display skip them the same way.
int toolkit_option_span(int argc, char **argv, int i)
{
    static const char *const with_value[] = {"--display",    "--screen",    "--class",
                                             "--name",       "--gdk-debug", "--gdk-no-debug",
                                             "--gtk-module", "--gtk-debug", "--gtk-no-debug"};
    static const char *const alone[] = {"--sync", "--g-fatal-warnings"};
    const char *arg = argv[i];
    for (const char *option : alone)
        if (strcmp(arg, option) == 0)
            return 1;
    for (const char *option : with_value) {
        size_t length = strlen(option);
        if (strncmp(arg, option, length) == 0 && arg[length] == '=')
            return 1;
        if (strcmp(arg, option) == 0)
            return i + 1 < argc ? 2 : 1;
    }
    return 0;
}

// True unless the command line asks for something that needs no window:
// --help, -h or --version (before anything that would end the reading), or
// --report. Those run without opening a display.
bool needs_display(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (int span = toolkit_option_span(argc, argv, i)) {
            i += span - 1;
            continue;
        }
        if (strcmp(arg, "--version") == 0 || strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return false;
        if (strncmp(arg, REPORT_OPTION, sizeof REPORT_OPTION - 1) == 0 &&
            (arg[sizeof REPORT_OPTION - 1] == '\0' || arg[sizeof REPORT_OPTION - 1] == '='))
            return false;
        if (strcmp(arg, "--texture") == 0 || strcmp(arg, "-T") == 0 ||
            strcmp(arg, "--geoip") == 0 || strcmp(arg, "--LOD") == 0 || strcmp(arg, "--lod") == 0 ||
            strcmp(arg, "--wait") == 0)
            i++;
    }
    return true;
}

// Reads the options left to right. Returns -1 to go on, or the exit code
// the program ends with at once.
int read_command_line(int argc, char **argv, CommandLine &line)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--version") == 0) {
            print_version();
            return 0;
        }
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            print_usage();
            return 0;
        }
        if (strcmp(arg, "--texture") == 0 || strcmp(arg, "-T") == 0) {
            if (i + 1 >= argc) {
                print_usage();
                return EXIT_USAGE;
            }
            if (line.texture_given)
                g_print("%s", _("Two textures specified! Using second one.\n"));
            // The second texture replaces the first, which nothing else holds.
            EarthTexture *replaced = line.texture;
            line.texture = load_earth_texture(argv[++i], line.texture_side);
            free_earth_texture(replaced);
            line.texture_given = 1;
            continue;
        }
        if (strcmp(arg, "--stdio") == 0) {
            line.target_given = 1;
            line.standard_input = 1;
            continue;
        }
        if (strcmp(arg, "--geoip") == 0) {
            if (i + 1 >= argc) {
                print_usage();
                return EXIT_USAGE;
            }
            const char *file = argv[++i];
            if (line.geoip_count < GEOIP_MAX_DATABASES)
                line.geoip_files[line.geoip_count++] = file;
            continue;
        }
        if (strcmp(arg, "--wait") == 0) {
            int seconds;
            if (i + 1 >= argc || !read_wait(argv[++i], &seconds)) {
                print_usage();
                return EXIT_USAGE;
            }
            set_trace_wait(seconds);
            continue;
        }
        if (strncmp(arg, REPORT_OPTION, sizeof REPORT_OPTION - 1) == 0 &&
            (arg[sizeof REPORT_OPTION - 1] == '\0' || arg[sizeof REPORT_OPTION - 1] == '=')) {
            const char *format =
                arg[sizeof REPORT_OPTION - 1] == '=' ? arg + sizeof REPORT_OPTION : "text";
            if (!report_format_named(format, &line.report_format)) {
                g_print(_("Unknown report format \"%s\": use text, tsv, json or geojson.\n"),
                        format);
                print_usage();
                return EXIT_USAGE;
            }
            line.report = 1;
            continue;
        }
        // The usage text offers "--lod": both spellings are the option.
        if (strcmp(arg, "--LOD") == 0 || strcmp(arg, "--lod") == 0) {
            if (i + 1 >= argc) {
                print_usage();
                return EXIT_USAGE;
            }
            set_globe_lod(read_lod(argv[++i]));
            continue;
        }
        if (line.target_given) {
            print_usage();
            return EXIT_USAGE;
        }
        if (strlen(arg) >= sizeof trace_target) {
            // A cut name would be another host: refuse it whole.
            g_print(_("The target is too long (at most %d characters).\n"),
                    (int)sizeof trace_target - 1);
            print_usage();
            return EXIT_USAGE;
        }
        copy_text(trace_target, arg);
        line.target_given = 1;
    }
    return -1;
}

void print_table_sizes()
{
    printf(_("Known countries: %d\nBuilt-in database: %d\n"), COUNTRY_COUNT, BUILTIN_SITE_COUNT);
    fflush(stdout);
}

// --- Without a display ---

int report_notices; // notices told while the report's trace ran

void notice_on_stderr(const char *text)
{
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    report_notices++;
}

bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}

// --report: the trace runs on a main loop of its own; the databases are read
// as start-up reads them, with every line start-up prints on standard error,
// so that standard output holds the report alone.
int run_report(const CommandLine &line)
{
    if (!line.target_given) {
        g_print("%s", _("--report needs a target or --stdio.\n"));
        print_usage();
        return EXIT_USAGE;
    }
    fflush(stdout);
    int report_fd = dup(STDOUT_FILENO);
    if (report_fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        perror("hopglobe");
        return EXIT_FATAL;
    }
    core_hooks = CoreHooks();
    core_hooks.notice = notice_on_stderr;
    LocationTables tables;
    load_location_tables(tables);
    locate_hops_with(&tables);
    open_geoip_databases(line.geoip_files, line.geoip_count);
    tables.place_hints = open_default_place_hints();
    open_as_tables();
    reset_host_list();
    print_table_sizes();

    report_notices = 0;
    // The trace runs as the window's would, on the GLib main loop alone.
    begin_trace(line.standard_input ? trace_of_listing(0, nullptr) : trace_of_target(trace_target));
    while (trace_stream_open())
        g_main_context_iteration(nullptr, TRUE);
    locate_hops_with(nullptr);
    fflush(stdout);
    // Nothing came: the target is unknown or traceroute did not start, as
    // the notice on standard error says.
    if (hop_count() == 0 && report_notices > 0)
        return EXIT_FATAL;

    Route route = collect_route(host_records(), trace_target, trace_start_time);
    if (!write_all(report_fd, format_route(route, line.report_format))) {
        perror("hopglobe");
        return EXIT_FATAL;
    }
    close(report_fd);
    return 0;
}

// The command line of a run that needs no window (needs_display is false),
// read without starting the toolkit: --help, --version, --report.
int run_without_display(int argc, char **argv)
{
    setlocale(LC_NUMERIC, "C");
    std::vector<char *> args;
    for (int i = 0; i < argc; i++) {
        int span = i > 0 ? toolkit_option_span(argc, argv, i) : 0;
        if (span > 0)
            i += span - 1;
        else
            args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    trace_target[0] = '\0';
    CommandLine line;
    int exit_code = read_command_line((int)args.size() - 1, args.data(), line);
    free_earth_texture(line.texture); // no globe is shown
    if (exit_code >= 0)
        return exit_code;
    return run_report(line);
}

} // namespace

int run_hopglobe(int argc, char **argv)
{
    start_message_catalogue(HOPGLOBE_LOCALE_DIR);
    if (!needs_display(argc, argv))
        return run_without_display(argc, argv);

    gtk_init(&argc, &argv);
    connect_core_hooks();
    // Coordinates are typed, shown and stored with a decimal point whatever
    // the user's language: the Help text, the database files and atof all
    // expect one, and a comma locale would read "23.456" as 23.
    setlocale(LC_NUMERIC, "C");
    if (!gdk_gl_query()) {
        g_print("%s", _("OpenGL not supported\n"));
        return EXIT_FATAL;
    }
    trace_target[0] = '\0';

    CommandLine line;
    line.texture_side = texture_side_for(driver_texture_limit());
    int exit_code = read_command_line(argc, argv, line);
    if (exit_code >= 0) {
        free_earth_texture(line.texture);
        return exit_code;
    }

    if (!line.target_given && !line.standard_input)
        new_trace_dialog(nullptr, nullptr);
    else
        begin_trace(line.standard_input ? trace_of_listing(0, nullptr)
                                        : trace_of_target(trace_target));

    if (!line.texture_given) {
        char path[200];
        snprintf(path, sizeof path, "%s/earth.tif", HOPGLOBE_DATA_DIR);
        line.texture = load_earth_texture(path, line.texture_side);
    }

    // The location tables live until the main loop has ended: the parser
    // places hops with them and the record dialogs add to them.
    LocationTables tables;
    load_location_tables(tables);
    locate_hops_with(&tables);
    save_records_in(&tables);
    open_geoip_databases(line.geoip_files, line.geoip_count);
    tables.place_hints = open_default_place_hints();
    about_names_place_hints(tables.place_hints.get());
    open_as_tables();
    reset_host_list();
    print_table_sizes();

    MainWindow &window = build_main_window(line.texture);
    redraw_first_frame(*window.view);
    gtk_main();
    locate_hops_with(nullptr);
    save_records_in(nullptr);
    about_names_place_hints(nullptr);
    return 0;
}
