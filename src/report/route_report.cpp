#include "report/route_report.h"

#include <cmath>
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
    return record.listing.best_time;
}

// A number in the C locale's form whatever the user's locale: "%.6f" etc.
std::string number(const char *format, double value)
{
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(text, sizeof text, format, value);
    return text;
}

} // namespace

namespace {

// The formats of --report by name, in the order the usage text gives them.
const struct {
    const char *name;
    ReportFormat format;
} REPORT_FORMATS[] = {
    {"text", REPORT_TEXT},       {"tsv", REPORT_TSV}, {"json", REPORT_JSON},
    {"geojson", REPORT_GEOJSON}, {"kml", REPORT_KML},
};

} // namespace

bool report_format_named(const char *name, ReportFormat *format)
{
    for (const auto &entry : REPORT_FORMATS)
        if (name != nullptr && strcmp(name, entry.name) == 0) {
            *format = entry.format;
            return true;
        }
    return false;
}

const char *report_format_names()
{
    static const std::string names = [] {
        std::string joined;
        for (const auto &entry : REPORT_FORMATS)
            joined += (joined.empty() ? "" : "|") + std::string(entry.name);
        return joined;
    }();
    return names.c_str();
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
        // Both on the line itself (180 and -180): the first is where it meets.
        if (east2 == longitude1)
            return latitude1;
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
        // The data files are the same in every language: the record's texts
        // and the source's, untranslated; the text for a person translates
        // the program's own.
        char accuracy[512];
        describe_source(&record, accuracy, sizeof accuracy, false);
        hop.accuracy = accuracy;
        hop.info = record.info;
        hop.answered = record.answered;
        hop.info_is_own_text = record.place.info_is_own_text;
        hop.asn = record.as.number;
        hop.as_name = record.as.name;
        Plausibility check = check_plausibility(list, i);
        bool checked =
            check.from_index >= 0 && i > check.from_index && hop.placed && record.ping_ms > 0;
        hop.plausible = !checked ? -1 : check.impossible ? 0 : 1;
        route.hops.push_back(hop);
    }
    return route;
}

std::string hop_as_text(const HostRecord &record)
{
    if (record.as.number == 0)
        return _("N/a");
    std::string text = "AS" + std::to_string(record.as.number);
    if (record.as.name[0] != '\0')
        text += std::string(" ") + record.as.name;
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
