// The route's outputs, checked for what they must be whatever went in: a
// listing read as the trace reads it, its hops placed as the trace places
// them (a hop a record placed never moves) through personal host and generic
// files, a place-hint dictionary and an IP-to-AS table made from
// the input, then written in every format. JSON and GeoJSON parse strictly
// (no NaN, no infinity), GeoJSON's positions are on the earth and its line
// parts meet on the antimeridian, KML is well-formed XML, every TSV row has
// the header's columns, every text is valid UTF-8, and no hop has a position
// off the earth.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "db/db_lines.h"
#include "fuzz_input.h"
#include "locate/as_table.h"
#include "locate/geo_math.h"
#include "locate/location_sources.h"
#include "locate/name_hints.h"
#include "locate/resolver.h"
#include "locate/route_places.h"
#include "model/host_list.h"
#include "output_checks.h"
#include "report/route_report.h"
#include "trace/listing_formats.h"
#include "trace/trace_line.h"

namespace {

// The records of a personal file's lines, read as its loader reads them.
std::unique_ptr<DbCache> table_of(const std::string &text,
                                  bool (*read_line)(const char *, size_t, DbRecord &), int keys)
{
    std::vector<DbRecord> records;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        DbRecord record = {};
        read_line(text.data() + start, end - start, record);
        records.push_back(record);
        start = end + 1;
    }
    return std::unique_ptr<DbCache>(make_db_cache(records.data(), (int)records.size(), keys));
}

void write_file_or_fail(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "w");
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() ||
        fclose(file) != 0)
        fuzz_failure("writing", path);
}

void check(const char *format, const std::string &fault, const std::string &output)
{
    if (!fault.empty())
        fuzz_failure(format, fault + "\n" + output.substr(0, 2000));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile dictionary_file;
    static const std::string as_csv = scratch_directory() + "/as.csv";
    static const std::string as_table = scratch_directory() + "/" + AS_TABLE_FILE;
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;

    // Parts: the listing, host lines, generic lines, the dictionary's lines
    // and the IP-to-AS table's CSV rows.
    std::vector<std::string> parts = split_input(data, size, 5);
    LocationSources sources;
    sources.user_hosts_cache = table_of(parts[1], read_host_line, DB_KEY_ADDRESS | DB_KEY_NAME);
    sources.user_generic_cache = table_of(parts[2], read_generic_line, DB_KEY_NAME);
    if (!sources.user_hosts_cache || !sources.user_generic_cache)
        fuzz_failure("no table");
    std::string dictionary =
        parts[3].rfind("# hopglobe", 0) == 0 ? parts[3] : "# hopglobe place hints 1\n" + parts[3];
    sources.place_hints =
        open_place_hints(dictionary_file.write(dictionary.data(), dictionary.size()).c_str());
    if (!parts[4].empty()) {
        write_file_or_fail(as_csv, parts[4]);
        std::string error;
        if (build_as_table({as_csv}, as_table, &error))
            sources.as_tables.open(as_table.c_str());
    }

    // Placed as a trace places them: each answered hop's evidence gathered
    // once, the whole route chosen again after every line.
    static HostList list;
    static RouteEvidence evidence;
    memset(list, 0, sizeof list);
    for (HopEvidence &e : evidence)
        e = HopEvidence();
    ListingContext context;
    LineAssembler lines;
    const std::string &listing = parts[0];
    for (size_t i = 0; i <= listing.size(); i++) {
        bool complete = i < listing.size() ? lines.feed(listing[i]) : lines.finish();
        if (!complete)
            continue;
        TraceLine result = store_listing_line(lines.line(), list, context);
        if (result.kind != LINE_ANSWERED_HOP && result.kind != LINE_SILENT_HOP)
            continue;
        for (int hop = result.first; hop >= 0 && hop <= result.index; hop++) {
            if (list[hop].answered)
                gather_evidence(sources, &list[hop], &evidence[hop]);
            else
                silent_evidence(&evidence[hop]);
        }
        place_route(evidence, list);
    }
    for (int i = 0; i < HOST_LIST_SIZE && list[i].valid; i++) {
        if (list[i].info_source != SOURCE_NONE && !on_earth(list[i].latitude, list[i].longitude))
            fuzz_failure("a hop placed off the earth", list[i].name);
        // A record of a file places its hop as it stands, whatever else.
        const HopEvidence &e = evidence[i];
        if (e.fixed &&
            (list[i].latitude != e.table.latitude || list[i].longitude != e.table.longitude ||
             list[i].info_source != e.table_source))
            fuzz_failure("a hop a record placed was moved", list[i].name);
    }

    // The target and the start as the listing's first bytes give them.
    Route route = collect_route(list, listing.substr(0, 40).c_str(), (time_t)(size * 86400));
    for (ReportFormat format : {REPORT_TEXT, REPORT_TSV, REPORT_JSON, REPORT_GEOJSON, REPORT_KML}) {
        std::string out = format_route(route, format);
        JsonValue root;
        switch (format) {
        case REPORT_TEXT:
            if (!g_utf8_validate(out.data(), (gssize)out.size(), nullptr))
                check("text", "not valid UTF-8", out);
            break;
        case REPORT_TSV:
            check("tsv", check_tsv(out), out);
            break;
        case REPORT_JSON:
            check("json", parse_json(out, &root), out);
            if (root.member("hops") == nullptr ||
                root.member("hops")->items.size() != route.hops.size())
                check("json", "not every hop", out);
            break;
        case REPORT_GEOJSON:
            check("geojson", parse_json(out, &root), out);
            check("geojson", check_geojson(root), out);
            break;
        case REPORT_KML:
            check("kml", check_xml(out), out);
            break;
        }
    }
    return 0;
}
