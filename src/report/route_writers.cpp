// The five writers of the route: each hop's fields come from ROUTE_FIELDS,
// in its order (the text's columns in their own).
#include "report/route_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glib.h>

#include "model/i18n.h"
#include "report/route_fields.h"

namespace {

// A number in the C locale's form whatever the user's locale: "%.6f" etc.
std::string number(const char *format, double value)
{
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(text, sizeof text, format, value);
    return text;
}

std::string degrees(double value)
{
    // A position a hair south or west of zero is written as zero, without
    // a sign: "-0.000000" and "0.000000" are one place.
    std::string text = number("%.6f", value);
    return text == "-0.000000" ? text.substr(1) : text;
}

std::string iso_time(time_t when)
{
    if (when == 0)
        return "";
    struct tm utc;
    char text[32] = "";
    if (gmtime_r(&when, &utc) != nullptr)
        strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Texts from a listing can hold any bytes: what is no UTF-8 becomes U+FFFD,
// so the JSON and XML files stay readable.
std::string valid_utf8(const std::string &text)
{
    gchar *valid = g_utf8_make_valid(text.c_str(), (gssize)text.size());
    std::string result = valid;
    g_free(valid);
    return result;
}

// The escape that JSON and TSV write for c: TAB, LF, CR and the backslash
// in both, the quote, BS and FF in JSON too; null for a character either
// writes as it is (or JSON as \u00XX, a control character).
const char *backslash_escape(char c, bool json)
{
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\\':
        return "\\\\";
    case '"':
        return json ? "\\\"" : nullptr;
    case '\b':
        return json ? "\\b" : nullptr;
    case '\f':
        return json ? "\\f" : nullptr;
    default:
        return nullptr;
    }
}

std::string json_string(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : valid_utf8(text)) {
        if (const char *escaped = backslash_escape((char)c, true)) {
            out += escaped;
        } else if (c < 0x20) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// A time as the listing wrote it is a JSON number when it has the form of
// one ("12.345"); anything else is given as a text.
std::string json_ms(const std::string &ms)
{
    if (ms.empty())
        return "null";
    bool digits = ms.find_first_not_of("0123456789.") == std::string::npos && ms[0] != '.' &&
                  ms.back() != '.' && ms.find('.') == ms.rfind('.') &&
                  !(ms.size() > 1 && ms[0] == '0' && ms[1] != '.');
    return digits ? ms : json_string(ms);
}

std::string tsv_field(const std::string &text)
{
    std::string out;
    for (char c : valid_utf8(text)) {
        const char *escaped = backslash_escape(c, false);
        if (escaped)
            out += escaped;
        else
            out += c;
    }
    return out;
}

// The characters XML 1.0 can hold: TAB, LF, CR, U+0020 to U+D7FF, U+E000
// to U+FFFD and U+10000 up. Not the other control characters, the
// surrogates (which valid UTF-8 never holds) or U+FFFE and U+FFFF.
bool xml_character(gunichar c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A text as XML character data or an attribute's value: the five markup
// characters as entities, and every character XML cannot hold as U+FFFD,
// so that the file stays one any XML parser reads and the text keeps its
// length in characters.
std::string xml_text(const std::string &text)
{
    std::string out;
    std::string valid = valid_utf8(text);
    for (const char *p = valid.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (xml_character(c))
                out.append(p, (size_t)(g_utf8_next_char(p) - p));
            else
                out += "\xEF\xBF\xBD"; // U+FFFD
        }
    }
    return out;
}

// JSON has no NaN and no infinity: such a value is null.
std::string json_number_or_null(double value, const char *format, bool known)
{
    return known && std::isfinite(value) ? number(format, value) : "null";
}

// The summary members shared by json and geojson, without braces.
std::string json_summary(const Route &route)
{
    const RouteSummary &s = route.summary;
    std::string when = iso_time(route.start_time);
    return "\"target\": " + json_string(route.target) +
           ", \"start_time\": " + (when.empty() ? std::string("null") : json_string(when)) +
           ", \"route_length_km\": " + json_number_or_null(s.length_km, "%.3f", true) +
           ", \"great_circle_km\": " +
           json_number_or_null(s.great_circle_km, "%.3f", s.first_placed >= 0) +
           ", \"detour\": " + json_number_or_null(s.detour, "%.3f", s.detour > 0);
}

// Numbers end where their column's title does in the text.
bool right_aligned(const RouteField &field)
{
    return field.form == FieldForm::COUNT || field.form == FieldForm::DEGREES ||
           field.form == FieldForm::TIME;
}

// A field's value as JSON.
std::string json_value(const RouteField &field, const FieldValue &value)
{
    if (field.form == FieldForm::TIME)
        return json_ms(value.text);
    if (!value.known)
        return "null";
    switch (field.form) {
    case FieldForm::TEXT:
        return json_string(value.text);
    case FieldForm::VERDICT:
        return value.text == "yes" ? "true" : "false";
    default:
        return value.text;
    }
}

// The fields of one hop as JSON members, without braces.
std::string json_hop_members(const RouteHop &hop)
{
    std::string out;
    for (size_t i = 0; i < ROUTE_FIELD_COUNT; i++) {
        const RouteField &field = ROUTE_FIELDS[i];
        out += std::string(i ? ", \"" : "\"") + field.key +
               "\": " + json_value(field, field.value(hop));
    }
    return out;
}

std::string json_position(double longitude, double latitude)
{
    return "[" + degrees(longitude) + ", " + degrees(latitude) + "]";
}

using Position = std::pair<double, double>; // longitude, latitude

// The placed hops' positions in hop order, cut where a leg crosses the
// antimeridian: each part a list of [longitude, latitude] of two positions
// or more, no two in a row the same. A hop on the line (longitude 180 or -180) is on the side of the
// line its leg comes from, so a route that touches the line and turns back
// is not cut; one that goes on across it is cut at that hop's latitude.
std::vector<std::vector<Position>> line_parts(const Route &route)
{
    std::vector<std::vector<Position>> parts(1);
    for (const RouteHop &hop : route.hops) {
        if (!hop.placed)
            continue;
        Position here = {hop.longitude, hop.latitude};
        if (!parts.back().empty()) {
            Position before = parts.back().back();
            if (std::fabs(here.first) == 180.0)
                here.first = before.first < 0 ? -180.0 : 180.0;
            // Hops stacked on one place (a site's routers) are one vertex:
            // a line repeats no position, as the file writes it.
            if (json_position(here.first, here.second) ==
                json_position(before.first, before.second))
                continue;
            if (std::fabs(here.first - before.first) > 180.0) {
                double side = before.first >= 0 ? 180.0 : -180.0;
                double latitude = std::fabs(before.first) == 180.0
                                      ? before.second
                                      : antimeridian_latitude(before.second, before.first,
                                                              here.second, here.first);
                if (before != Position(side, latitude))
                    parts.back().push_back({side, latitude});
                parts.push_back({{-side, latitude}});
            }
        }
        parts.back().push_back(here);
    }
    // A route that begins on the line and crosses it at once leaves the
    // lone point it began with.
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const std::vector<Position> &part) { return part.size() < 2; }),
                parts.end());
    return parts;
}

// A text as the text for a person shows it: valid UTF-8, TAB, newline and
// carriage return as spaces, and no other control character (which a
// terminal would obey: a name from a listing could move its cursor or
// change its title) but U+FFFD in its place.
std::string shown_text(const std::string &text)
{
    std::string out;
    std::string valid = valid_utf8(text);
    for (const char *p = valid.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '\t' || c == '\n' || c == '\r')
            out += ' ';
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += "\xEF\xBF\xBD"; // U+FFFD
        else
            out.append(p, (size_t)(g_utf8_next_char(p) - p));
    }
    return out;
}

size_t display_width(const std::string &text)
{
    std::string valid = valid_utf8(text);
    return (size_t)g_utf8_strlen(valid.c_str(), -1);
}

} // namespace

std::string route_tsv(const Route &route)
{
    std::string out;
    for (size_t i = 0; i < ROUTE_FIELD_COUNT; i++)
        out += std::string(i ? "\t" : "") + ROUTE_FIELDS[i].key;
    out += '\n';
    for (const RouteHop &hop : route.hops) {
        for (size_t i = 0; i < ROUTE_FIELD_COUNT; i++) {
            if (i > 0)
                out += '\t';
            out += tsv_field(ROUTE_FIELDS[i].value(hop).text);
        }
        out += '\n';
    }
    return out;
}

std::string route_json(const Route &route)
{
    std::string out = "{" + json_summary(route) + ",\n \"hops\": [";
    for (size_t i = 0; i < route.hops.size(); i++)
        out += std::string(i ? ",\n  {" : "\n  {") + json_hop_members(route.hops[i]) + "}";
    return out + "\n ]}\n";
}

std::string route_geojson(const Route &route)
{
    std::string out =
        "{\"type\": \"FeatureCollection\", " + json_summary(route) + ",\n \"features\": [";
    bool first = true;
    auto feature = [&](const std::string &geometry, const std::string &properties) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"type\": \"Feature\", \"geometry\": " + geometry + ", \"properties\": {" +
               properties + "}}";
    };
    int placed = 0;
    for (const RouteHop &hop : route.hops) {
        if (!hop.placed)
            continue;
        placed++;
        feature("{\"type\": \"Point\", \"coordinates\": " +
                    json_position(hop.longitude, hop.latitude) + "}",
                json_hop_members(hop));
    }
    auto parts = placed >= 2 ? line_parts(route) : std::vector<std::vector<Position>>();
    if (!parts.empty()) {
        auto positions = [](const std::vector<Position> &part) {
            std::string text = "[";
            for (size_t i = 0; i < part.size(); i++)
                text += (i ? ", " : "") + json_position(part[i].first, part[i].second);
            return text + "]";
        };
        std::string geometry;
        if (parts.size() == 1) {
            geometry = "{\"type\": \"LineString\", \"coordinates\": " + positions(parts[0]) + "}";
        } else {
            geometry = "{\"type\": \"MultiLineString\", \"coordinates\": [";
            for (size_t i = 0; i < parts.size(); i++)
                geometry += (i ? ", " : "") + positions(parts[i]);
            geometry += "]}";
        }
        feature(geometry, json_summary(route));
    }
    return out + "\n ]}\n";
}

std::string route_kml(const Route &route)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    out += "  <name>" + xml_text(route.target) + "</name>\n";
    auto coordinates = [](double longitude, double latitude) {
        return degrees(longitude) + "," + degrees(latitude) + ",0";
    };
    auto data = [](const char *name, const std::string &value) {
        return std::string("      <Data name=\"") + name + "\"><value>" + xml_text(value) +
               "</value></Data>\n";
    };
    std::string line;
    int placed = 0;
    for (const RouteHop &hop : route.hops) {
        if (!hop.placed)
            continue;
        placed++;
        out += "  <Placemark>\n    <name>" + xml_text(std::to_string(hop.hop) + " " + hop.name) +
               "</name>\n";
        std::string description = hop.address;
        if (!hop.ms.empty())
            description += ", " + hop.ms + " ms";
        if (hop.asn)
            description +=
                ", AS" + std::to_string(hop.asn) + (hop.as_name.empty() ? "" : " " + hop.as_name);
        if (!hop.info.empty())
            description += ", " + hop.info;
        out += "    <description>" + xml_text(description) + "</description>\n";
        out += "    <ExtendedData>\n";
        for (const RouteField *field = ROUTE_FIELDS; field < ROUTE_FIELDS + ROUTE_FIELD_COUNT;
             field++)
            if (field->kml_data)
                out += data(field->key, field->value(hop).text);
        out += "    </ExtendedData>\n";
        out += "    <Point><coordinates>" + coordinates(hop.longitude, hop.latitude) +
               "</coordinates></Point>\n  </Placemark>\n";
        line += (line.empty() ? "" : " ") + coordinates(hop.longitude, hop.latitude);
    }
    if (placed >= 2)
        out += "  <Placemark>\n    <name>" + xml_text(route.target) +
               "</name>\n    <LineString><tessellate>1</tessellate><coordinates>" + line +
               "</coordinates></LineString>\n  </Placemark>\n";
    return out + "</Document>\n</kml>\n";
}

std::string route_text(const Route &route)
{
    // The fields the text shows, in its order.
    std::vector<const RouteField *> columns;
    for (size_t i = 0; i < ROUTE_FIELD_COUNT; i++)
        if (ROUTE_FIELDS[i].text_column > 0)
            columns.push_back(&ROUTE_FIELDS[i]);
    std::sort(columns.begin(), columns.end(), [](const RouteField *a, const RouteField *b) {
        return a->text_column < b->text_column;
    });
    const size_t COLUMN_COUNT = columns.size();
    std::vector<std::vector<std::string>> rows;
    for (const RouteHop &hop : route.hops) {
        std::vector<std::string> row;
        for (const RouteField *field : columns) {
            FieldValue value = field->value(hop);
            bool translated = value.own_text && !value.text.empty();
            row.push_back(translated ? _(value.text.c_str()) : value.text);
        }
        rows.push_back(row);
    }
    std::vector<size_t> widths(COLUMN_COUNT);
    for (size_t c = 0; c < COLUMN_COUNT; c++) {
        widths[c] = display_width(_(columns[c]->title));
        for (const auto &row : rows)
            widths[c] = std::max(widths[c], display_width(shown_text(row[c])));
    }
    auto line = [&](const std::vector<std::string> &cells) {
        std::string text;
        for (size_t c = 0; c < COLUMN_COUNT; c++) {
            std::string cell = shown_text(cells[c]);
            std::string pad(widths[c] - display_width(cell), ' ');
            if (c > 0)
                text += "  ";
            text += right_aligned(*columns[c]) ? pad + cell
                                               : (c + 1 < COLUMN_COUNT ? cell + pad : cell);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    std::string out;
    std::string when = iso_time(route.start_time);
    gchar *heading;
    std::string target = shown_text(route.target);
    if (route.target.empty())
        heading = when.empty() ? g_strdup(_("Route"))
                               : g_strdup_printf(_("Route, started %s"), when.c_str());
    else
        heading = when.empty()
                      ? g_strdup_printf(_("Route to %s"), target.c_str())
                      : g_strdup_printf(_("Route to %s, started %s"), target.c_str(), when.c_str());
    out += std::string(heading) + "\n\n";
    g_free(heading);
    std::vector<std::string> titles;
    for (const RouteField *column : columns)
        titles.push_back(_(column->title));
    out += line(titles);
    for (const auto &row : rows)
        out += line(row);
    const RouteSummary &s = route.summary;
    out += "\n";
    gchar *summary = g_strdup_printf(_("Route length: %ld km\n"), (long)s.length_km);
    out += summary;
    g_free(summary);
    // From a hop to itself is no distance to tell (a route with one place).
    if (s.first_placed >= 0 && s.last_placed > s.first_placed) {
        summary = g_strdup_printf(_("Great-circle distance from hop %d to hop %d: %ld km\n"),
                                  s.first_placed + 1, s.last_placed + 1,
                                  (long)std::floor(s.great_circle_km));
        out += summary;
        g_free(summary);
    }
    if (s.detour > 0) {
        std::string ratio = number("%.2f", s.detour);
        summary = g_strdup_printf(_("Detour: %s times the great-circle distance\n"), ratio.c_str());
        out += summary;
        g_free(summary);
    }
    return out;
}
