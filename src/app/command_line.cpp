#include "app/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <glib.h>

#include "app/version.h"
#include "locate/geoip.h"
#include "model/i18n.h"
#include "trace/trace.h"

namespace {

constexpr int MIN_LOD = 0;
constexpr int MAX_LOD = 8;

// How an option takes its value.
enum class Value {
    NONE,    // none
    NEXT,    // the next argument, which must be there
    JOINED,  // none, or one after "=" in the same argument: "--report=json"
    TOOLKIT, // the toolkit's: after "=" or as the next argument when there is one
};

// What taking an option did: "" when taken, or the line that refuses it.
using Refusal = std::string;

// A text from g_strdup_printf, freed.
std::string owned(gchar *text)
{
    std::string result = text;
    g_free(text);
    return result;
}

// The level of detail as atoi would read it (0 without a number), brought
// into the range the globe can draw, with a notice when it had to be.
Refusal take_lod(CommandLine &line, const char *, const char *text)
{
    errno = 0;
    long value = strtol(text, nullptr, 10);
    if (errno == ERANGE)
        value = value < 0 ? LONG_MIN : LONG_MAX;
    if (value < MIN_LOD || value > MAX_LOD) {
        long used = value < MIN_LOD ? MIN_LOD : MAX_LOD;
        line.notices += owned(
            g_strdup_printf(_("Level of detail %s is out of range; using %ld.\n"), text, used));
        value = used;
    }
    line.lod = (int)value;
    return "";
}

// A whole decimal number from low to high and nothing else, into *value.
bool whole_number(const char *text, long low, long high, int *value)
{
    if (!g_ascii_isdigit(text[0]))
        return false;
    char *end;
    errno = 0;
    long read = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || read < low || read > high)
        return false;
    *value = (int)read;
    return true;
}

// traceroute's -w.
Refusal take_wait(CommandLine &line, const char *option, const char *text)
{
    if (!whole_number(text, TRACE_WAIT_MIN, TRACE_WAIT_MAX, &line.wait_seconds))
        return owned(g_strdup_printf(_("%s takes whole seconds from %d to %d, not \"%s\".\n"),
                                     option, TRACE_WAIT_MIN, TRACE_WAIT_MAX, text));
    return "";
}

// Silent hops in a row that end a trace.
Refusal take_max_silent(CommandLine &line, const char *option, const char *text)
{
    if (!whole_number(text, TRACE_MAX_SILENT_MIN, TRACE_MAX_SILENT_MAX, &line.max_silent))
        return owned(g_strdup_printf(_("%s takes a number of hops from %d to %d, not \"%s\".\n"),
                                     option, TRACE_MAX_SILENT_MIN, TRACE_MAX_SILENT_MAX, text));
    return "";
}

Refusal take_report(CommandLine &line, const char *, const char *format)
{
    if (format == nullptr)
        format = "text";
    if (!report_format_named(format, &line.report_format))
        return owned(g_strdup_printf(_("Unknown report format \"%s\": use one of %s.\n"), format,
                                     report_format_names()));
    line.report = true;
    return "";
}

// Any other argument: the target.
Refusal take_target(CommandLine &line, const char *arg)
{
    if (line.target_given)
        return owned(g_strdup_printf(
            _("One target too many: %s (a trace has one host, or --stdio).\n"), arg));
    // An empty word (a script's unset "$HOST") names no host to trace.
    if (arg[0] == '\0')
        return owned(g_strdup(_("The target is empty: name a host or an address.\n")));
    if (strlen(arg) >= (size_t)TRACE_TARGET_SIZE)
        // A cut name would be another host: refuse it whole.
        return owned(g_strdup_printf(_("The target is too long (at most %d characters).\n"),
                                     TRACE_TARGET_SIZE - 1));
    line.target = arg;
    line.target_given = true;
    return "";
}

struct Option {
    const char *name;  // compared whole and with case
    const char *alias; // another spelling, or nullptr
    Value value;
    const char *value_name; // as the usage text names the value (untranslated)
    // Its line of the usage text after the first four, which are one text;
    // nullptr for those and for the toolkit's. A "%s" in it stands for
    // what values gives.
    const char *usage;
    bool window_free;  // needs no window
    bool ends_reading; // what follows is not read
    // Takes the option as spelt (and its value: nullptr for none); nullptr
    // for the toolkit's options, which are passed over.
    Refusal (*take)(CommandLine &line, const char *option, const char *value);
    // The values it takes, as its usage line and its refusal name them
    // ("text|tsv|json"), from the table that knows them; nullptr for none.
    const char *(*values)() = nullptr;
};

const Option OPTIONS[] = {
    {"--version", nullptr, Value::NONE, nullptr, nullptr, true, true,
     [](CommandLine &line, const char *, const char *) -> Refusal {
         line.version = true;
         return "";
     }},
    {"--help", "-h", Value::NONE, nullptr, nullptr, true, true,
     [](CommandLine &line, const char *, const char *) -> Refusal {
         line.help = true;
         return "";
     }},
    {"--texture", "-T", Value::NEXT, N_("<texturename>"), nullptr, false, false,
     [](CommandLine &line, const char *, const char *file) -> Refusal {
         line.textures.push_back(file);
         return "";
     }},
    // A target before it is kept (for messages); one after it is refused.
    {"--stdio", nullptr, Value::NONE, nullptr, nullptr, false, false,
     [](CommandLine &line, const char *, const char *) -> Refusal {
         line.target_given = true;
         line.standard_input = true;
         return "";
     }},
    // The usage text offers "--lod": both spellings are the option.
    {"--LOD", "--lod", Value::NEXT, N_("<level-of-detail>"), nullptr, false, false, take_lod},
    {"--geoip", nullptr, Value::NEXT, N_("<file.mmdb>"),
     N_("                   [--geoip <file.mmdb>]\n"), false, false,
     [](CommandLine &line, const char *, const char *file) -> Refusal {
         if (line.sources.geoip_files.size() < GEOIP_MAX_DATABASES)
             line.sources.geoip_files.push_back(file);
         return "";
     }},
    {"--wait", nullptr, Value::NEXT, N_("<seconds>"), N_("                   [--wait <seconds>]\n"),
     false, false, take_wait},
    {"--max-silent", nullptr, Value::NEXT, N_("<hops>"),
     N_("                   [--max-silent <hops>]\n"), false, false, take_max_silent},
    {"--report", nullptr, Value::JOINED, nullptr, N_("                   [--report[=%s]]\n"), true,
     false, take_report, report_format_names},
    // The toolkit's own, which gtk_init takes out of the command line.
    {"--display", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--screen", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--class", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--name", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--gdk-debug", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--gdk-no-debug", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--gtk-module", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--gtk-debug", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--gtk-no-debug", nullptr, Value::TOOLKIT, nullptr, nullptr, false, false, nullptr},
    {"--sync", nullptr, Value::NONE, nullptr, nullptr, false, false, nullptr},
    {"--g-fatal-warnings", nullptr, Value::NONE, nullptr, nullptr, false, false, nullptr},
};

// The option arg spells, with the value it holds after "=" (or nullptr);
// nullptr when it is none.
const Option *option_of(const char *arg, const char **joined)
{
    *joined = nullptr;
    for (const Option &option : OPTIONS) {
        for (const char *name : {option.name, option.alias}) {
            if (name == nullptr)
                continue;
            if (strcmp(arg, name) == 0)
                return &option;
            size_t length = strlen(name);
            if ((option.value == Value::JOINED || option.value == Value::TOOLKIT) &&
                strncmp(arg, name, length) == 0 && arg[length] == '=') {
                *joined = arg + length + 1;
                return &option;
            }
        }
    }
    return nullptr;
}

// The option at argv[*i] (or the target there) taken into line, *i moved to
// the last argument it spans.
Refusal take_argument(int argc, char **argv, int *i, CommandLine &line)
{
    const char *arg = argv[*i];
    const char *value;
    const Option *option = option_of(arg, &value);
    // No host name begins with "-": such a word is a mistyped option, which
    // taken as the target would open the window and trace it.
    if (option == nullptr && arg[0] == '-')
        return owned(g_strdup_printf(_("Unknown option %s.\n"), arg));
    if (option == nullptr)
        return take_target(line, arg);
    if (value == nullptr && (option->value == Value::NEXT || option->value == Value::TOOLKIT)) {
        if (*i + 1 < argc)
            value = argv[++*i];
        else if (option->value == Value::NEXT)
            return owned(
                g_strdup_printf(_("%s needs a value (%s).\n"), arg, _(option->value_name)));
    }
    if (option->take == nullptr)
        return "";
    Refusal refusal = option->take(line, arg, value);
    if (refusal.empty() && option->window_free)
        line.window_free = true;
    return refusal;
}

} // namespace

int read_command_line(int argc, char **argv, CommandLine &line)
{
    for (int i = 1; i < argc && !line.version && !line.help; i++) {
        Refusal refusal = take_argument(argc, argv, &i, line);
        if (refusal.empty())
            continue;
        g_print("%s", refusal.c_str());
        print_usage();
        return EXIT_USAGE;
    }
    if (line.report && !line.target_given && !line.version && !line.help) {
        g_print("%s", _("--report needs a target or --stdio.\n"));
        print_usage();
        return EXIT_USAGE;
    }
    return -1;
}

bool needs_display(const CommandLine &line)
{
    return !line.window_free;
}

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
    for (const Option &option : OPTIONS)
        if (option.usage != nullptr && option.values != nullptr)
            g_print(_(option.usage), option.values());
        else if (option.usage != nullptr)
            g_print("%s", _(option.usage));
}
