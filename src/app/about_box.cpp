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

namespace {

// A line of the data's part of the box, broken into lines of at most
// ABOUT_COLUMNS characters, the later ones indented: the box keeps the
// toolkit's unwrapped label, and a release list or a database's attribution
// on one line made it as wide as the screen. It breaks after a comma, colon
// or semicolon, so a file stays beside its date, and between words only
// where a part is longer than a line; a word longer than a line (a path)
// stays whole.
constexpr long ABOUT_COLUMNS = 80;
const char ABOUT_INDENT[] = "    ";

long characters(const std::string &text)
{
    return g_utf8_strlen(text.c_str(), -1);
}

// The parts of a line: runs of words, each ending after a word that ends
// in ",", ":" or ";" (or at the end), those too long for a line in words.
std::vector<std::string> line_parts(const std::string &line)
{
    std::vector<std::string> words, parts;
    for (size_t start = 0; start <= line.size();) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    std::string part;
    for (size_t i = 0; i < words.size(); i++) {
        part += (part.empty() ? "" : " ") + words[i];
        char last = words[i].empty() ? '\0' : words[i].back();
        if (last == ',' || last == ':' || last == ';' || i + 1 == words.size()) {
            parts.push_back(part);
            part.clear();
        }
    }
    std::vector<std::string> fitting;
    const long room = ABOUT_COLUMNS - (long)(sizeof ABOUT_INDENT - 1);
    for (const std::string &p : parts) {
        if (characters(p) <= room) {
            fitting.push_back(p);
            continue;
        }
        for (size_t start = 0; start <= p.size();) {
            size_t end = p.find(' ', start);
            if (end == std::string::npos)
                end = p.size();
            fitting.push_back(p.substr(start, end - start));
            start = end + 1;
        }
    }
    return fitting;
}

std::string wrapped(const std::string &line)
{
    std::string out, current;
    long length = 0;
    bool line_begun = false; // a part stands on the current line
    for (const std::string &part : line_parts(line)) {
        long part_length = characters(part);
        if (line_begun && length + 1 + part_length > ABOUT_COLUMNS) {
            out += current + "\n";
            current = ABOUT_INDENT;
            length = sizeof ABOUT_INDENT - 1;
        } else if (line_begun) {
            current += ' ';
            length++;
        }
        current += part;
        length += part_length;
        line_begun = true;
    }
    return out + current;
}

// Every line of text wrapped, each ended by a newline.
std::string wrapped_lines(const std::string &text)
{
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += wrapped(text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out;
}

} // namespace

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
    std::string about;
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
    std::string dictionary = place_hints_dropped_line(sources.place_hints.get());
    if (!dictionary.empty())
        notes.push_back(dictionary);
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
    message_box((text + wrapped_lines(about)).c_str());
    return TRUE;
}
