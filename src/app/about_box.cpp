#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/version.h"
#include "locate/data_release.h"
#include "locate/location_sources.h"
#include "model/i18n.h"
#include "widgets/message_box.h"

gint about_box(const LocationSources &sources)
{
    char text[500];
    snprintf(text, sizeof text,
             _("%s%s\nBy the hopglobe developers <hopglobe-devel@lists.hopglobe.org>\n"
               "Official homepage: https://hopglobe.org/\n"),
             _("Hopglobe version "), hopglobe_version());
    // A long translation is cut by the buffer; never hand the label half a
    // UTF-8 character.
    const char *valid_end = nullptr;
    if (!g_utf8_validate(text, -1, &valid_end))
        text[valid_end - text] = '\0';
    // The IP geolocation databases in use, each with its own description,
    // which names its maker and licence.
    std::string about = text;
    for (int i = 0; i < sources.geoip.count(); i++) {
        gchar *line = g_strdup_printf(_("IP geolocation: %s (%s)\n"), sources.geoip.name(i),
                                      sources.geoip.description(i));
        gchar *valid = g_utf8_make_valid(line, -1);
        about += valid;
        g_free(valid);
        g_free(line);
    }
    // The IP-to-AS tables, whose licence asks for the attribution.
    for (int i = 0; i < sources.as_tables.count(); i++) {
        gchar *valid = g_utf8_make_valid(sources.as_tables.description(i).c_str(), -1);
        gchar *line = g_strdup_printf(_("AS numbers: %s\n"), valid);
        about += line;
        g_free(line);
        g_free(valid);
    }
    // Mapped files dropped because they changed under the program.
    std::vector<std::string> notes = sources.geoip.dropped_lines();
    for (const std::string &line : sources.as_tables.dropped_lines())
        notes.push_back(line);
    for (const std::string &note : notes) {
        gchar *valid = g_utf8_make_valid(note.c_str(), -1);
        about += valid;
        about += '\n';
        g_free(valid);
    }
    // The dictionary of router names, with its sources.
    if (const PlaceHints *hints = sources.place_hints.get()) {
        const std::string &path = hints->path;
        size_t slash = path.rfind('/');
        const std::string &description = hints->description;
        gchar *line =
            g_strdup_printf(_("Router names: %s (%s)\n"),
                            (slash == std::string::npos ? path : path.substr(slash + 1)).c_str(),
                            !description.empty() ? description.c_str() : _("no attribution given"));
        gchar *valid = g_utf8_make_valid(line, -1);
        about += valid;
        g_free(valid);
        g_free(line);
    }
    // When each data file was released, and whether the IP data are old.
    for (const std::string &text :
         {data_release_line(sources), old_ip_data_notice(sources, time(nullptr))})
        if (!text.empty()) {
            gchar *valid = g_utf8_make_valid(text.c_str(), -1);
            about += valid;
            about += '\n';
            g_free(valid);
        }
    message_box(about.c_str());
    return TRUE;
}
