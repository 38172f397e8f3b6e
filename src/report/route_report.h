// The placed route as data: one text per format, for --report on standard
// output and for File > Export route... Window-free.
//
//   text     aligned columns for a person, then the route summary
//   tsv      a header line, then one line per hop: the fields of
//            report/route_fields.h (hop, name, address, ms, latitude,
//            longitude, source, accuracy, info, asn, as_name, plausible);
//            a tab, newline, carriage return or backslash in a
//            field is written as backslash and t, n, r or backslash
//   json     {"target", "start_time", "route_length_km", "great_circle_km",
//            "detour", "hops": [{the fields above}]}
//   geojson  a FeatureCollection (with the same summary members): a Point
//            per placed hop with the fields as properties, then one Feature
//            for the line along the placed hops in hop order: a LineString,
//            or, when the route crosses the antimeridian, a MultiLineString
//            cut there (each part ends on longitude 180 or -180); hops
//            stacked on one place are one position of it; no line with
//            fewer than two places
//   kml      a Placemark per placed hop (the fields but name and position
//            as its Data) and one with the route's LineString
//
// Every writer gives what its format can hold: texts as valid UTF-8 (what
// is not becomes U+FFFD), in XML without the characters XML 1.0 forbids
// (U+FFFD instead), the text for a person no control character (which a
// terminal would obey), and no number that is not finite (JSON null).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "locate/route_summary.h"
#include "model/host_list.h"

enum ReportFormat { REPORT_TEXT, REPORT_TSV, REPORT_JSON, REPORT_GEOJSON, REPORT_KML };

// The format of --report=NAME: "text", "tsv", "json", "geojson" or "kml".
// false for any other name.
bool report_format_named(const char *name, ReportFormat *format);
// The names report_format_named takes, as the usage text gives them:
// "text|tsv|json|geojson|kml".
const char *report_format_names();

// The export format by a file name's suffix (any case): ".geojson", ".kml",
// ".tsv". false for any other name.
bool export_format_of(const char *path, ReportFormat *format);

struct RouteHop {
    int hop; // as the listing numbers it: record index + 1
    std::string name;
    std::string address;
    std::string ms; // the best time as the listing wrote it; "" for none
    bool placed;    // has a place of its own (latitude, longitude valid)
    double latitude;
    double longitude;
    int source;           // the InfoSource code
    std::string accuracy; // the source's text as Record info shows it, untranslated
    std::string info;
    uint32_t asn; // 0 when unknown
    std::string as_name;
    int plausible; // 1 yes, 0 no (impossibly far for its time), -1 not checked
    // false for a silent hop, whose name and address are the untranslated
    // "No response"; info_is_own_text: info is one of the program's own
    // texts, untranslated. The text for a person shows them translated.
    bool answered;
    bool info_is_own_text;
};

struct Route {
    std::string target;
    time_t start_time; // when the trace started; 0 when unknown
    RouteSummary summary;
    std::vector<RouteHop> hops;
};

// The hops of list (HOST_LIST_SIZE records shaped like the host list), as
// the window shows them.
Route collect_route(const HostRecord *list, const char *target, time_t start_time);

std::string route_text(const Route &route);
std::string route_tsv(const Route &route);
std::string route_json(const Route &route);
std::string route_geojson(const Route &route);
std::string route_kml(const Route &route);
std::string format_route(const Route &route, ReportFormat format);

// Record info's AS row: "AS13335 Cloudflare, Inc." (translated "N/a"
// when the AS is unknown).
std::string hop_as_text(const HostRecord &record);
// Record info's detour row: the ratio with two decimals, "N/a" without one.
std::string detour_text(const RouteSummary &summary);

// Where the great circle from (latitude1, longitude1) to (latitude2,
// longitude2), which crosses the antimeridian, meets it: its latitude.
double antimeridian_latitude(double latitude1, double longitude1, double latitude2,
                             double longitude2);
