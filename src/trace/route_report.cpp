#include "trace/route_report.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <glib.h>

#include "locate/as_table.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/i18n.h"

namespace {

// The best time as the listing wrote it; "" for a hop without one.
std::string ms_text(const HostRecord &record)
{
    return record.best_time;
}

// A number in the C locale's form whatever the user's locale: "%.6f" etc.
std::string number(const char *format, double value)
{
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(text, sizeof text, format, value);
    return text;
}

std::string degrees(double value)
{
    return number("%.6f", value);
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

std::string json_string(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : valid_utf8(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += (char)c;
            }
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
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string xml_text(const std::string &text)
{
    std::string out;
    for (unsigned char c : valid_utf8(text)) {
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
            // XML 1.0 has no place for the other control characters.
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += (char)c;
        }
    }
    return out;
}

const char *plausible_word(int plausible)
{
    return plausible > 0 ? "yes" : plausible == 0 ? "no" : "";
}

std::string asn_text(uint32_t asn)
{
    return asn ? std::to_string(asn) : "";
}

std::string json_number_or_null(double value, const char *format, bool known)
{
    return known ? number(format, value) : "null";
}

// The summary members shared by json and geojson, without braces.
std::string json_summary(const Route &route)
{
    const RouteSummary &s = route.summary;
    std::string when = iso_time(route.start_time);
    return "\"target\": " + json_string(route.target) +
           ", \"start_time\": " + (when.empty() ? std::string("null") : json_string(when)) +
           ", \"route_length_km\": " + number("%.3f", s.length_km) + ", \"great_circle_km\": " +
           json_number_or_null(s.great_circle_km, "%.3f", s.first_placed >= 0) +
           ", \"detour\": " + json_number_or_null(s.detour, "%.3f", s.detour > 0);
}

// The fields of one hop as JSON members, without braces.
std::string json_hop_members(const RouteHop &hop)
{
    std::string out;
    out += "\"hop\": " + std::to_string(hop.hop);
    out += ", \"name\": " + json_string(hop.name);
    out += ", \"address\": " + json_string(hop.address);
    out += ", \"ms\": " + json_ms(hop.ms);
    out += ", \"latitude\": " + (hop.placed ? degrees(hop.latitude) : "null");
    out += ", \"longitude\": " + (hop.placed ? degrees(hop.longitude) : "null");
    out += ", \"source\": " + std::to_string(hop.source);
    out += ", \"accuracy\": " + json_string(hop.accuracy);
    out += ", \"info\": " + json_string(hop.info);
    out += ", \"asn\": " + (hop.asn ? std::to_string(hop.asn) : "null");
    out += ", \"as_name\": " + (hop.asn ? json_string(hop.as_name) : "null");
    out += ", \"plausible\": ";
    out += hop.plausible > 0 ? "true" : hop.plausible == 0 ? "false" : "null";
    return out;
}

std::string json_position(double longitude, double latitude)
{
    return "[" + degrees(longitude) + ", " + degrees(latitude) + "]";
}

// The placed hops' positions in hop order, cut where a leg crosses the
// antimeridian: each part a list of [longitude, latitude].
std::vector<std::vector<std::pair<double, double>>> line_parts(const Route &route)
{
    std::vector<std::vector<std::pair<double, double>>> parts(1);
    const RouteHop *previous = nullptr;
    for (const RouteHop &hop : route.hops) {
        if (!hop.placed)
            continue;
        if (previous != nullptr && std::fabs(hop.longitude - previous->longitude) > 180.0) {
            double latitude = antimeridian_latitude(previous->latitude, previous->longitude,
                                                    hop.latitude, hop.longitude);
            double side = previous->longitude >= 0 ? 180.0 : -180.0;
            parts.back().push_back({side, latitude});
            parts.push_back({{-side, latitude}});
        }
        parts.back().push_back({hop.longitude, hop.latitude});
        previous = &hop;
    }
    return parts;
}

struct Column {
    std::string title;
    bool right; // numbers are aligned right
};

size_t display_width(const std::string &text)
{
    std::string valid = valid_utf8(text);
    return (size_t)g_utf8_strlen(valid.c_str(), -1);
}

} // namespace

bool report_format_named(const char *name, ReportFormat *format)
{
    static const struct {
        const char *name;
        ReportFormat format;
    } names[] = {{"text", REPORT_TEXT},
                 {"tsv", REPORT_TSV},
                 {"json", REPORT_JSON},
                 {"geojson", REPORT_GEOJSON}};
    for (const auto &entry : names)
        if (name != nullptr && strcmp(name, entry.name) == 0) {
            *format = entry.format;
            return true;
        }
    return false;
}

bool export_format_of(const char *path, ReportFormat *format)
{
    static const struct {
        const char *suffix;
        ReportFormat format;
    } suffixes[] = {{".geojson", REPORT_GEOJSON}, {".kml", REPORT_KML}, {".tsv", REPORT_TSV}};
    size_t length = path != nullptr ? strlen(path) : 0;
    for (const auto &entry : suffixes) {
        size_t suffix = strlen(entry.suffix);
        if (length > suffix && path[length - suffix - 1] != '/' &&
            strcasecmp(path + length - suffix, entry.suffix) == 0) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

double antimeridian_latitude(double latitude1, double longitude1, double latitude2,
                             double longitude2)
{
    const double degree = M_PI / 180.0;
    auto vector = [&](double latitude, double longitude, double v[3]) {
        v[0] = std::cos(latitude * degree) * std::cos(longitude * degree);
        v[1] = std::cos(latitude * degree) * std::sin(longitude * degree);
        v[2] = std::sin(latitude * degree);
    };
    double a[3], b[3];
    vector(latitude1, longitude1, a);
    vector(latitude2, longitude2, b);
    // The arc's plane meets the antimeridian's (y = 0, x < 0) along n x (0, 1, 0).
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double dx = -n[2], dz = n[0];
    if (std::hypot(dx, dz) < 1e-12) {
        // The same or opposite points: no one plane; straight across instead.
        double east2 = longitude2 + (longitude2 < longitude1 ? 360.0 : -360.0);
        double side = longitude1 >= 0 ? 180.0 : -180.0;
        double t = (side - longitude1) / (east2 - longitude1);
        return latitude1 + t * (latitude2 - latitude1);
    }
    if (dx > 0) {
        dx = -dx;
        dz = -dz;
    }
    return std::atan2(dz, -dx) / degree;
}

Route collect_route(const HostRecord *list, const char *target, time_t start_time)
{
    Route route;
    route.target = target != nullptr ? target : "";
    route.start_time = start_time;
    int count = 0;
    while (count < HOST_LIST_SIZE && list[count].valid)
        count++;
    route.summary = summarise_route(list, count - 1);
    for (int i = 0; i < count; i++) {
        const HostRecord &record = list[i];
        RouteHop hop;
        hop.hop = i + 1;
        hop.name = record.name;
        hop.address = record.address;
        hop.ms = ms_text(record);
        hop.placed = hop_is_placed(record);
        hop.latitude = record.latitude;
        hop.longitude = record.longitude;
        hop.source = record.info_source;
        char accuracy[512];
        describe_source(&record, accuracy, sizeof accuracy);
        hop.accuracy = accuracy;
        hop.info = record.info;
        const char *as_name = "";
        hop.asn = hop_as_number(record, &as_name);
        hop.as_name = as_name;
        Plausibility check = check_plausibility(list, i);
        bool checked =
            check.from_index >= 0 && i > check.from_index && hop.placed && record.ping_ms > 0;
        hop.plausible = !checked ? -1 : check.impossible ? 0 : 1;
        route.hops.push_back(hop);
    }
    return route;
}

std::string route_tsv(const Route &route)
{
    std::string out = "hop\tname\taddress\tms\tlatitude\tlongitude\tsource\taccuracy\tinfo\tasn\t"
                      "as_name\tplausible\n";
    for (const RouteHop &hop : route.hops) {
        const std::string fields[] = {std::to_string(hop.hop),
                                      hop.name,
                                      hop.address,
                                      hop.ms,
                                      hop.placed ? degrees(hop.latitude) : "",
                                      hop.placed ? degrees(hop.longitude) : "",
                                      std::to_string(hop.source),
                                      hop.accuracy,
                                      hop.info,
                                      asn_text(hop.asn),
                                      hop.as_name,
                                      plausible_word(hop.plausible)};
        for (size_t i = 0; i < G_N_ELEMENTS(fields); i++) {
            if (i > 0)
                out += '\t';
            out += tsv_field(fields[i]);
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
    if (placed >= 2) {
        auto parts = line_parts(route);
        auto positions = [](const std::vector<std::pair<double, double>> &part) {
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
        out += data("hop", std::to_string(hop.hop)) + data("address", hop.address) +
               data("ms", hop.ms) + data("source", std::to_string(hop.source)) +
               data("accuracy", hop.accuracy) + data("info", hop.info) +
               data("asn", asn_text(hop.asn)) + data("as_name", hop.as_name) +
               data("plausible", plausible_word(hop.plausible));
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
    const Column columns[] = {
        {_("Hop"), true},        {_("Name"), false},    {_("Address"), false},
        {_("ms"), true},         {_("Latitude"), true}, {_("Longitude"), true},
        {_("AS"), true},         {_("AS name"), false}, {_("Place"), false},
        {_("Plausible"), false},
    };
    constexpr size_t COLUMN_COUNT = G_N_ELEMENTS(columns);
    std::vector<std::vector<std::string>> rows;
    for (const RouteHop &hop : route.hops)
        rows.push_back({std::to_string(hop.hop), hop.name, hop.address, hop.ms,
                        hop.placed ? degrees(hop.latitude) : "",
                        hop.placed ? degrees(hop.longitude) : "", asn_text(hop.asn), hop.as_name,
                        hop.info,
                        hop.plausible > 0    ? _("yes")
                        : hop.plausible == 0 ? _("no")
                                             : ""});
    size_t widths[COLUMN_COUNT];
    for (size_t c = 0; c < COLUMN_COUNT; c++) {
        widths[c] = display_width(columns[c].title);
        for (const auto &row : rows)
            widths[c] = std::max(widths[c], display_width(row[c]));
    }
    auto line = [&](const std::vector<std::string> &cells) {
        std::string text;
        for (size_t c = 0; c < COLUMN_COUNT; c++) {
            std::string cell = valid_utf8(cells[c]);
            for (char &ch : cell)
                if (ch == '\t' || ch == '\n' || ch == '\r')
                    ch = ' ';
            std::string pad(widths[c] - display_width(cell), ' ');
            if (c > 0)
                text += "  ";
            text += columns[c].right ? pad + cell : (c + 1 < COLUMN_COUNT ? cell + pad : cell);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    std::string out;
    std::string when = iso_time(route.start_time);
    gchar *heading;
    if (route.target.empty())
        heading = when.empty() ? g_strdup(_("Route"))
                               : g_strdup_printf(_("Route, started %s"), when.c_str());
    else
        heading = when.empty() ? g_strdup_printf(_("Route to %s"), route.target.c_str())
                               : g_strdup_printf(_("Route to %s, started %s"), route.target.c_str(),
                                                 when.c_str());
    out += std::string(heading) + "\n\n";
    g_free(heading);
    std::vector<std::string> titles;
    for (const Column &column : columns)
        titles.push_back(column.title);
    out += line(titles);
    for (const auto &row : rows)
        out += line(row);
    const RouteSummary &s = route.summary;
    out += "\n";
    gchar *summary = g_strdup_printf(_("Route length: %ld km\n"), (long)s.length_km);
    out += summary;
    g_free(summary);
    if (s.first_placed >= 0) {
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

std::string hop_as_text(const HostRecord &record)
{
    const char *name = "";
    uint32_t number = hop_as_number(record, &name);
    if (number == 0)
        return _("N/a");
    std::string text = "AS" + std::to_string(number);
    if (name[0] != '\0')
        text += std::string(" ") + name;
    return text;
}

std::string detour_text(const RouteSummary &summary)
{
    return summary.detour > 0 ? number("%.2f", summary.detour) : _("N/a");
}

std::string format_route(const Route &route, ReportFormat format)
{
    switch (format) {
    case REPORT_TEXT:
        return route_text(route);
    case REPORT_TSV:
        return route_tsv(route);
    case REPORT_JSON:
        return route_json(route);
    case REPORT_GEOJSON:
        return route_geojson(route);
    case REPORT_KML:
        return route_kml(route);
    }
    return "";
}
