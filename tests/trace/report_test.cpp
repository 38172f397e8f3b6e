// hopglobe --report: the real program, with no DISPLAY at all, reads a fixed
// Tokyo - Honolulu - San Francisco listing on standard input and prints the
// placed route in each format. Its places come from the test's own personal
// host file and IP geolocation database, its AS numbers from the test's own
// IP-to-AS table, all in a temporary HOME.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "locate/as_table.h"
#include "support/mmdb_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Hop 2 does not answer; hop 5 no source knows, and the AS table not
// either: its AS is the one the listing printed (traceroute -A); hop 3
// (Honolulu) is farther from Tokyo than 45 ms allow, which only the user's
// own record can say (the IP database's place would not be taken).
const char LISTING[] =
    "traceroute to sfo.example.net (203.0.113.80), 30 hops max, 60 byte packets\n"
    " 1  gw.tokyo.example (192.0.2.1)  0.512 ms  0.480 ms\n"
    " 2  * * *\n"
    " 3  pacific.example.net (198.51.100.7)  45.25 ms  45.3 ms\n"
    " 4  sfo.example.net (203.0.113.80)  101.500 ms  101.7 ms\n"
    " 5  lost.example.invalid (203.0.113.200) [AS64511]  102.1 ms  102.3 ms\n";

const char USER_HOSTS[] = "192.0.2.1 gw.tokyo.example 35 41 0n 139 42 0e\n"
                          "203.0.113.80 sfo.example.net 37 46 30n 122 25 0w\n";

// The AS names hold what TSV and JSON must escape: quotes, a comma, a tab.
const char AS_RANGES[] = "192.0.2.0,192.0.2.255,64496,Tokyo Example\n"
                         "198.51.100.0,198.51.100.255,64497,\"Pacific \"\"Cable\"\", Inc.\"\n"
                         "203.0.113.0,203.0.113.127,64498,\"SF\tNet\"\n";

const char *const TSV_HEADER =
    "hop\tname\taddress\tms\tlatitude\tlongitude\tsource\taccuracy\tinfo\tasn\tas_name\tplausible\n";

class Report : public testing::Test {
protected:
    void SetUp() override
    {
        std::string user = home.file(".hopglobe");
        ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
        ASSERT_TRUE(write_file(user + "/user_hosts.cache", USER_HOSTS));
        ASSERT_TRUE(write_file(user + "/user_networks.cache",
                               "198.51.100\t\t21 18 0n 157 51 0w\t\t#Honolulu, US\n"));
        std::string error;
        ASSERT_TRUE(write_mmdb(user + "/route.mmdb", 4, "Route test data",
                               {{"198.51.100.0/24", R"({"latitude":21.3,"longitude":-157.85,)"
                                                    R"("city":"Honolulu","country_code":"US"})"},
                                {"198.18.0.0/24", R"({"country_code":"DE"})"}},
                               &error))
            << error;
        ASSERT_TRUE(write_file(home.file("ranges.csv"), AS_RANGES));
        ASSERT_TRUE(build_as_table({home.file("ranges.csv")}, user + "/" + AS_TABLE_FILE, &error))
            << error;
        options.env = {"DISPLAY", "HOME=" + home.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
        options.directory = home.path();
        options.input = LISTING;
        options.timeout_seconds = 60;
    }

    RunResult report(const std::string &format)
    {
        RunResult r = run_hopglobe({"--report=" + format, "--stdio"}, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r;
    }

    // Runs python3 with script on text as standard input; its output, which
    // is "ok" when every check held.
    std::string python(const std::string &script, const std::string &text)
    {
        RunOptions py;
        py.input = text;
        RunResult r = run_command("python3", {"-c", script}, py);
        return r.out + r.err;
    }

    TempDir home;
    RunOptions options;
};

TEST_F(Report, TsvIsExactlyTheRoute)
{
    RunResult r = report("tsv");
    const std::string personal = "This info came from your personal database.";
    EXPECT_EQ(r.out,
              std::string(TSV_HEADER) +
                  "1\tgw.tokyo.example\t192.0.2.1\t0.480\t35.683333\t139.700000\t8\t" + personal +
                  "\t\t64496\tTokyo Example\t\n"
                  "2\tNo response\tNo response\t\t\t\t0\tThere is no info on this site.\t"
                  "There were no response from this machine.\t\t\t\n"
                  "3\tpacific.example.net\t198.51.100.7\t45.25\t21.300000\t-157.850000\t8\t" +
                  personal +
                  "\tHonolulu, US\t64497\tPacific \"Cable\", Inc.\tno\n"
                  "4\tsfo.example.net\t203.0.113.80\t101.500\t37.775000\t-122.416667\t8\t" +
                  personal + "\t\t64498\tSF\\tNet\tyes\n" +
                  "5\tlost.example.invalid\t203.0.113.200\t102.1\t\t\t0\t"
                  "There is no info on this site.\tI don't know where this is!\t64511\t\t\n");
    // Standard output holds the report alone: start-up's lines went to
    // standard error.
    EXPECT_NE(r.err.find("Known countries: 239"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Found a " + home.file(".hopglobe/route.mmdb")), std::string::npos);
    EXPECT_NE(r.err.find("Found the IP-to-AS table " + home.file(".hopglobe/ip-asn.table")),
              std::string::npos)
        << r.err;
}

TEST_F(Report, JsonHoldsEveryFieldAndTheSummary)
{
    RunResult r = report("json");
    const char *check = R"PY(
import json, sys, math
d = json.load(sys.stdin)
assert d["target"] == "sfo.example.net", d["target"]
assert d["start_time"].endswith("Z") and len(d["start_time"]) == 20, d["start_time"]
hops = d["hops"]
assert [h["hop"] for h in hops] == [1, 2, 3, 4, 5]
assert [h["ms"] for h in hops] == [0.48, None, 45.25, 101.5, 102.1], [h["ms"] for h in hops]
assert [h["source"] for h in hops] == [8, 0, 8, 8, 0]
assert [h["asn"] for h in hops] == [64496, None, 64497, 64498, 64511]
assert [h["as_name"] for h in hops] == ["Tokyo Example", None, 'Pacific "Cable", Inc.', "SF\tNet", ""]
assert [h["plausible"] for h in hops] == [None, None, False, True, None]
assert [h["latitude"] for h in hops] == [35.683333, None, 21.3, 37.775, None]
assert [h["longitude"] for h in hops] == [139.7, None, -157.85, -122.416667, None]
assert hops[1]["name"] == "No response" and hops[4]["info"] == "I don't know where this is!"
assert hops[2]["info"] == "Honolulu, US" and hops[2]["address"] == "198.51.100.7"
assert hops[0]["accuracy"] == "This info came from your personal database."
# Along the hops (the silent hop and the unknown one add nothing) and
# straight from Tokyo to San Francisco.
assert 10000 < d["route_length_km"] < 10500, d["route_length_km"]
assert 8200 < d["great_circle_km"] < 8350, d["great_circle_km"]
assert abs(d["detour"] - d["route_length_km"] / d["great_circle_km"]) < 0.001
print("ok")
)PY";
    EXPECT_EQ(python(check, r.out), "ok\n") << r.out;
}

// The line from Tokyo to Honolulu crosses the antimeridian: it is cut there
// into a MultiLineString whose parts meet at one latitude, found here along
// the great circle by bisection.
TEST_F(Report, GeojsonLineIsCutAtTheAntimeridian)
{
    RunResult r = report("geojson");
    const char *check = R"PY(
import json, sys, math
d = json.load(sys.stdin)
assert d["type"] == "FeatureCollection"
points = [f for f in d["features"] if f["geometry"]["type"] == "Point"]
lines = [f for f in d["features"] if f["geometry"]["type"] != "Point"]
assert [p["properties"]["hop"] for p in points] == [1, 3, 4]
assert [p["geometry"]["coordinates"] for p in points] == [[139.7, 35.683333], [-157.85, 21.3], [-122.416667, 37.775]]
p = points[1]["properties"]
assert p["name"] == "pacific.example.net" and p["asn"] == 64497 and p["plausible"] is False
assert p["as_name"] == 'Pacific "Cable", Inc.' and p["ms"] == 45.25
assert len(lines) == 1 and lines[0]["geometry"]["type"] == "MultiLineString", lines
first, second = lines[0]["geometry"]["coordinates"]
assert first[0] == [139.7, 35.683333] and first[1][0] == 180.0, first
assert second[0][0] == -180.0 and second[1:] == [[-157.85, 21.3], [-122.416667, 37.775]], second
assert first[1][1] == second[0][1]
def vec(lat, lon):
    lat, lon = math.radians(lat), math.radians(lon)
    return [math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)]
a, b = vec(35.683333, 139.7), vec(21.3, -157.85)
def at(t):
    v = [x + t * (y - x) for x, y in zip(a, b)]
    return math.degrees(math.atan2(v[2], math.hypot(v[0], v[1]))), math.degrees(math.atan2(v[1], v[0]))
low, high = 0.0, 1.0
for _ in range(60):
    mid = (low + high) / 2
    if at(mid)[1] > 0:
        low = mid
    else:
        high = mid
assert abs(at(low)[0] - first[1][1]) < 1e-5, (at(low), first[1])
assert lines[0]["properties"]["great_circle_km"] == d["great_circle_km"]
print("ok")
)PY";
    EXPECT_EQ(python(check, r.out), "ok\n") << r.out;
}

// Hops stacked on one place (three Honolulu routers, one database range,
// a silent hop among them) are a point each but one vertex of the line;
// so is a last hop that repeats its place. All on one place: no line.
TEST_F(Report, GeojsonLineRepeatsNoPosition)
{
    options.input = "traceroute to sfo.example.net (203.0.113.80), 30 hops max\n"
                    " 1  gw.tokyo.example (192.0.2.1)  0.512 ms\n"
                    " 2  pacific.example.net (198.51.100.7)  45.25 ms\n"
                    " 3  pacific2.example.net (198.51.100.8)  45.5 ms\n"
                    " 4  * *\n"
                    " 5  pacific3.example.net (198.51.100.9)  46.1 ms\n"
                    " 6  sfo.example.net (203.0.113.80)  101.5 ms\n"
                    " 7  sfo.example.net (203.0.113.80)  101.7 ms\n";
    const char *check = R"PY(
import json, sys
d = json.load(sys.stdin)
points = [f for f in d["features"] if f["geometry"]["type"] == "Point"]
lines = [f for f in d["features"] if f["geometry"]["type"] != "Point"]
assert [p["properties"]["hop"] for p in points] == [1, 2, 3, 5, 6, 7], points
first, second = lines[0]["geometry"]["coordinates"]
assert first[0] == [139.7, 35.683333] and first[1][0] == 180.0 and len(first) == 2, first
assert second[1:] == [[-157.85, 21.3], [-122.416667, 37.775]], second
print("ok")
)PY";
    EXPECT_EQ(python(check, report("geojson").out), "ok\n");

    options.input = " 1  pacific.example.net (198.51.100.7)  45.25 ms\n"
                    " 2  pacific2.example.net (198.51.100.8)  45.5 ms\n";
    std::string stacked = report("geojson").out;
    EXPECT_EQ(stacked.find("LineString"), std::string::npos) << stacked;
    EXPECT_NE(stacked.find("[-157.850000, 21.300000]"), std::string::npos) << stacked;
}

TEST_F(Report, TextIsAlignedColumnsAndTheSummary)
{
    RunResult r = report("text");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(r.out.substr(start, end - start));
    ASSERT_GE(lines.size(), 11u) << r.out;
    EXPECT_EQ(lines[0].rfind("Route to sfo.example.net, started ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind("Hop  Name ", 0), 0u) << lines[2];
    // Texts start where their column's title does, numbers end where it ends.
    struct Cell {
        const char *title, *text;
        bool right;
    } cells[] = {{"Address", "198.51.100.7", false},
                 {"AS name", "Pacific", false},
                 {"Place", "Honolulu, US", false},
                 {"Latitude", "21.300000", true},
                 {"ms", "45.25", true}};
    for (const Cell &cell : cells) {
        SCOPED_TRACE(cell.title);
        size_t title = lines[2].find(std::string(" ") + cell.title + " ");
        size_t text = lines[5].find(cell.text);
        ASSERT_NE(title, std::string::npos);
        ASSERT_NE(text, std::string::npos) << lines[5];
        if (cell.right)
            EXPECT_EQ(text + strlen(cell.text), title + 1 + strlen(cell.title)) << r.out;
        else
            EXPECT_EQ(text, title + 1) << r.out;
    }
    EXPECT_NE(r.out.find("\nRoute length: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nGreat-circle distance from hop 1 to hop 4: "), std::string::npos);
    EXPECT_NE(r.out.find("\nDetour: 1."), std::string::npos);
}

// A first hop that nothing places (one too slow to stand near the user by
// its time alone) is no start of the route: the route runs from Tokyo, the
// first placed hop, and is as long as the great circle to San Francisco,
// not a leg from 0 N 0 E longer.
TEST_F(Report, RouteBeginsAtItsFirstPlacedHop)
{
    options.input = "traceroute to sfo.example.net (203.0.113.80), 30 hops max\n"
                    " 1  lost.example.invalid (203.0.113.200)  7.3 ms\n"
                    " 2  gw.tokyo.example (192.0.2.1)  0.512 ms\n"
                    " 3  sfo.example.net (203.0.113.80)  101.500 ms\n";
    RunResult r = report("json");
    const char *check = R"PY(
import json, sys
d = json.load(sys.stdin)
assert [h["latitude"] is None for h in d["hops"]] == [True, False, False], d["hops"]
assert 8200 < d["great_circle_km"] < 8350, d["great_circle_km"]
assert abs(d["route_length_km"] - d["great_circle_km"]) < 0.001, d
assert abs(d["detour"] - 1) < 0.0001, d["detour"]
print("ok")
)PY";
    EXPECT_EQ(python(check, r.out), "ok\n") << r.out;
}

// A route with one place has no great-circle distance to tell ("from hop 1
// to hop 1: 0 km") and no detour; its length is 0.
TEST_F(Report, TextOfARouteWithOnePlace)
{
    options.input = "traceroute to sfo.example.net (203.0.113.80), 30 hops max\n"
                    " 1  gw.tokyo.example (192.0.2.1)  0.512 ms\n"
                    " 2  lost.example.invalid (203.0.113.200)  9.3 ms\n";
    RunResult r = report("text");
    EXPECT_NE(r.out.find("\n\nRoute length: 0 km\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Great-circle distance"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Detour"), std::string::npos) << r.out;
}

// With a target the report runs traceroute (a stand-in here, first on PATH)
// and places its hops the same way.
TEST_F(Report, TraceOfATarget)
{
    std::string bin = home.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(home.file("listing.txt"), LISTING));
    ASSERT_TRUE(write_file(bin + "/traceroute", "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat '" +
                                                    home.file("listing.txt") + "'\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    options.env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    options.input = "";
    RunResult traced = run_hopglobe({"--report=tsv", "sfo.example.net"}, options);
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    EXPECT_EQ(read_file(bin + "/traceroute.args"), "-q 2 -w 20 -- sfo.example.net\n");
    options.input = LISTING;
    EXPECT_EQ(traced.out, report("tsv").out);

    RunResult json = run_hopglobe({"--report=json", "sfo.example.net"}, options);
    EXPECT_NE(json.out.find("{\"target\": \"sfo.example.net\", "), std::string::npos) << json.out;
}

// A listing read with --stdio names its own target, as its heading does, in
// every format with a place for one (TSV has none): traceroute's heading
// and tracert's in another language, over a target named before --stdio.
// A listing that names none (tracepath's) keeps that one.
TEST_F(Report, ListingsOwnTargetInEveryFormat)
{
    const std::string tracert = "Routenverfolgung zu sfo.example.net [203.0.113.80]\n"
                                "\xc3\xbc"
                                "ber maximal 30 Hops:\n\n"
                                "  1    <1 ms    <1 ms    <1 ms  gw.tokyo.example [192.0.2.1]\n"
                                "  2   101 ms   101 ms   101 ms  sfo.example.net [203.0.113.80]\n";
    const std::string tracepath = " 1?: [LOCALHOST]                      pmtu 1500\n"
                                  " 1:  gw.tokyo.example (192.0.2.1)     0.512ms\n"
                                  " 2:  sfo.example.net (203.0.113.80)  101.500ms reached\n";
    // What each format shows of a target T.
    const struct {
        const char *format;
        std::vector<std::string> shows;
    } formats[] = {
        {"text", {"Route to T, started "}},
        {"json", {"{\"target\": \"T\", "}},
        {"geojson",
         {"{\"type\": \"FeatureCollection\", \"target\": \"T\", ",
          "\"properties\": {\"target\": \"T\", "}},
        {"kml",
         {"<Document>\n  <name>T</name>\n", "<Placemark>\n    <name>T</name>\n    <LineString>"}},
    };
    const struct {
        const char *what;
        std::string listing;
        std::vector<std::string> args;
        std::string target;
    } cases[] = {
        {"traceroute", LISTING, {"--stdio"}, "sfo.example.net"},
        {"traceroute after a named target",
         LISTING,
         {"given.example", "--stdio"},
         "sfo.example.net"},
        {"tracert", tracert, {"--stdio"}, "sfo.example.net"},
        {"tracepath after a named target",
         tracepath,
         {"given.example", "--stdio"},
         "given.example"},
    };
    for (const auto &c : cases) {
        options.input = c.listing;
        for (const auto &f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f.format);
            std::vector<std::string> args = {std::string("--report=") + f.format};
            args.insert(args.end(), c.args.begin(), c.args.end());
            RunResult r = run_hopglobe(args, options);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            for (std::string shown : f.shows) {
                shown.replace(shown.find('T'), 1, c.target);
                EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " in\n" << r.out;
            }
        }
    }
    options.input = tracepath;
    EXPECT_NE(report("json").out.find("{\"target\": \"\", "), std::string::npos);
}

// The trace of a report ends at the fifth silent hop in a row, or at the
// one --max-silent says, though traceroute would go on (the stand-in waits
// for ever): the report has the hops up to it.
TEST_F(Report, SilentHopsEndTheReportsTrace)
{
    std::string bin = home.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(bin + "/traceroute",
                           "#!/bin/sh\nprintf ' 1  gw.tokyo.example (192.0.2.1)  0.5 ms\\n'\n"
                           "for hop in 2 3 4 5 6 7 8; do printf ' %s  * *\\n' $hop; done\n"
                           "exec sleep 600\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    options.env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    options.input = "";
    const struct {
        std::vector<std::string> args;
        int hops;
    } cases[] = {{{}, 6}, {{"--max-silent", "2"}, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hops);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--report=tsv", "far.example"});
        RunResult r = run_hopglobe(args, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.hops + 1) << r.out;
        EXPECT_NE(r.out.find("\n" + std::to_string(c.hops) + "\tNo response\t"), std::string::npos)
            << r.out;
    }
}

// A live trace's report on a terminal shows each hop on standard error as
// it arrives (hop 1 before traceroute has printed hop 2), numbered as the
// report numbers it; standard output holds the report alone, and with
// standard error on a pipe nothing is shown.
TEST_F(Report, LiveTraceShowsEachHopOnATerminal)
{
    std::string bin = home.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::string listing = LISTING;
    size_t second = listing.find(" 2  ");
    ASSERT_TRUE(write_file(home.file("first.txt"), listing.substr(0, second)));
    ASSERT_TRUE(write_file(home.file("rest.txt"), listing.substr(second)));
    std::string go = home.file("go");
    ASSERT_TRUE(write_file(bin + "/traceroute",
                           "#!/bin/sh\ncat '" + home.file("first.txt") + "'\nuntil [ -e '" + go +
                               "' ]; do sleep 0.02; done\ncat '" + home.file("rest.txt") + "'\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    options.env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    options.input = "";

    const std::string first_hop = "Hop 1: gw.tokyo.example (192.0.2.1), 35.68, 139.70\r\n";
    bool first_alone = false;
    options.stop_when = [&](pid_t, const RunResult &so_far) {
        if (!file_exists(go) && so_far.out.find(first_hop) != std::string::npos) {
            first_alone = so_far.out.find("Hop 2") == std::string::npos;
            write_file(go, "");
        }
        return false;
    };
    RunResult shown = run_command(
        "script",
        {"-qefc",
         hopglobe_binary() + " --report=tsv sfo.example.net > '" + home.file("out.tsv") + "'",
         "/dev/null"},
        options);
    options.stop_when = nullptr;
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    EXPECT_TRUE(first_alone) << shown.out;
    size_t at = 0;
    for (const std::string &hop :
         {first_hop, std::string("Hop 2: no answer\r\n"),
          std::string("Hop 3: pacific.example.net (198.51.100.7), Honolulu, US\r\n"),
          std::string("Hop 4: sfo.example.net (203.0.113.80), 37.78, -122.42\r\n"),
          std::string(
              "Hop 5: lost.example.invalid (203.0.113.200), I don't know where this is!\r\n")}) {
        at = shown.out.find(hop, at);
        EXPECT_NE(at, std::string::npos) << hop << " in order in:\n" << shown.out;
    }
    options.input = LISTING;
    std::string tsv = report("tsv").out;
    EXPECT_EQ(read_file(home.file("out.tsv")), tsv);

    // Standard error on a pipe: the same report, no hop shown.
    options.input = "";
    RunResult piped = run_hopglobe({"--report=tsv", "sfo.example.net"}, options);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, tsv);
    EXPECT_EQ(piped.err.find("Hop "), std::string::npos) << piped.err;
}

// The records, and so the data formats and the route's length, are the
// same in every language: what a listing says and where the hop is, not a
// translated text. Among the hops: a silent one, one no source knows, one
// placed by its name's country suffix and one by its address's country
// alone (the texts Swedish translates). Only the text for a person is in
// the user's language.
TEST_F(Report, DataFormatsAreTheSameInEveryLanguage)
{
    options.input = std::string(LISTING) +
                    " 6  core1.example.fr (203.0.113.201)  110.2 ms  110.5 ms\n"
                    " 7  edge.example.net (198.18.0.9)  121.7 ms  121.9 ms\n";
    const std::vector<std::string> in_c = options.env;
    const std::vector<std::string> in_swedish = {"DISPLAY", "HOME=" + home.path(),
                                                 "LC_ALL=", "LANG=C.UTF-8", "LANGUAGE=sv"};
    // The runs' start times may differ by a second.
    auto without_start_time = [](std::string json) {
        for (size_t at; (at = json.find("\"start_time\": ")) != std::string::npos;)
            json.erase(at, json.find_first_of(",}", at) - at);
        return json;
    };
    for (const char *format : {"tsv", "json", "geojson"}) {
        SCOPED_TRACE(format);
        options.env = in_c;
        std::string c = without_start_time(report(format).out);
        options.env = in_swedish;
        std::string swedish = without_start_time(report(format).out);
        EXPECT_EQ(swedish, c);
        // The GeoJSON file holds the placed hops alone.
        bool every_hop = strcmp(format, "geojson") != 0;
        const struct {
            const char *text;
            bool placed;
        } texts[] = {{"No response", false},
                     {"There were no response from this machine.", false},
                     {"I don't know where this is!", false},
                     {"France", true},
                     {"Germany", true},
                     {"This info is guessed from the site's suffix.", true}};
        for (const auto &t : texts)
            if (every_hop || t.placed) {
                EXPECT_NE(c.find(t.text), std::string::npos) << t.text << " in\n" << c;
            }
    }
    options.env = in_c;
    std::string c = report("text").out;
    options.env = in_swedish;
    std::string swedish = report("text").out;
    for (const char *text :
         {"Inget svar", "Jag vet inte var det här är!", "Frankrike", "Tyskland"}) {
        EXPECT_NE(swedish.find(text), std::string::npos) << text << " in\n" << swedish;
        EXPECT_EQ(c.find(text), std::string::npos) << text << " in\n" << c;
    }
}

TEST_F(Report, CommandLinesThatCannotBeFollowed)
{
    RunResult unknown = run_hopglobe({"--report=xml", "--stdio"}, options);
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.out.rfind("Unknown report format \"xml\"", 0), 0u) << unknown.out;
    EXPECT_NE(unknown.out.find("Usage: hopglobe"), std::string::npos);

    RunResult nothing = run_hopglobe({"--report"}, options);
    EXPECT_EQ(nothing.exit_code, 2);
    EXPECT_EQ(nothing.out.rfind("--report needs a target or --stdio.\n", 0), 0u) << nothing.out;

    // Empty standard input: no listing, as standard error says.
    options.input = "";
    RunResult empty = run_hopglobe({"--report", "--stdio"}, options);
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("Standard input is not a traceroute listing"), std::string::npos)
        << empty.err;
}

// Standard output holds the report alone, whatever the command line made
// the program say: a level of detail brought into range is told on
// standard error, with start-up's lines; --version still prints on
// standard output.
TEST_F(Report, StandardOutputHoldsTheReportAlone)
{
    const std::string told = "Level of detail 12 is out of range; using 8.\n";
    const struct {
        const char *format, *begins;
    } cases[] = {{"json", "{\"target\": "}, {"tsv", TSV_HEADER}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        RunResult r =
            run_hopglobe({"--lod", "12", std::string("--report=") + c.format, "--stdio"}, options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out;
        EXPECT_EQ(r.err.rfind(told, 0), 0u) << r.err;
    }
    RunResult json = run_hopglobe({"--LOD", "-1", "--report=json", "--stdio"}, options);
    EXPECT_EQ(python("import json, sys; json.load(sys.stdin); print('ok')", json.out), "ok\n")
        << json.out;
    RunResult version = run_hopglobe({"--lod", "12", "--report", "--version"}, options);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind(told + "Hopglobe version ", 0), 0u) << version.out;
}

// Lines of a PNG file (a picture given by mistake): each begins with a
// digit, as a hop line does, and holds control bytes no listing holds.
const char PICTURE_BYTES[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x05\0\0\0\x04\0\x08\x02\n"
                             "5\x0c\xc3\x18\0\0\0(I%\xef\x01\xf6\xf5 \xcd\xcb\n"
                             "5\0\xc3\x18\0\xa0\xe6\xee\xde\xfdw\xf3\n"
                             "4\0\0\0\xd4\xc1\xaa\x95\xcb\x15\xef"
                             "C\x82\x03\x8b.\xf2^\n"
                             " 7  \x13\x02 (192.0.2.7)  1.0 ms\n";
const std::string PICTURE(PICTURE_BYTES, sizeof PICTURE_BYTES - 1);

// A listing on standard input that holds no hop line, empty or not, is named
// as no listing; only traceroute's own output ending before its first
// character means the target is unknown. Each ends with status 1 and no
// report.
TEST_F(Report, InputWithoutAHopAndAnUnknownTarget)
{
    std::string bin = home.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(bin + "/traceroute",
                           "#!/bin/sh\necho \"$6: Name or service not known\" >&2\nexit 2\n"));
    ASSERT_EQ(chmod((bin + "/traceroute").c_str(), 0755), 0);
    options.env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    const std::string no_hop =
        "Standard input is not a traceroute listing: no line in it describes a hop.\n";
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string input, said;
    } cases[] = {
        {"empty standard input", {"--report", "--stdio"}, "", no_hop},
        {"blank lines", {"--report=json", "--stdio"}, "\n\n  \n", no_hop},
        {"a heading alone",
         {"--report=tsv", "--stdio"},
         "traceroute to www.example.com (203.0.113.80), 30 hops max\n",
         no_hop},
        {"empty input after a target", {"--report", "nosuch.example", "--stdio"}, "", no_hop},
        {"a picture whose lines begin with digits", {"--report", "--stdio"}, PICTURE, no_hop},
        {"traceroute without output",
         {"--report", "nosuch.example"},
         "",
         "hopglobe: unknown host nosuch.example\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        options.input = c.input;
        RunResult r = run_hopglobe(c.args, options);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_GE(r.err.size(), c.said.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.said.size()), c.said) << r.err;
        if (c.said == no_hop) {
            EXPECT_EQ(r.err.find("unknown host"), std::string::npos) << r.err;
        }
    }
}

// Binary lines among a listing's own are no hops: the route is the
// listing's five hops, whatever lines of a picture come between them.
TEST_F(Report, BinaryLinesAreNoHops)
{
    std::string listing = LISTING;
    size_t second = listing.find(" 2  ");
    options.input = listing.substr(0, second) + PICTURE + listing.substr(second);
    RunResult r = report("tsv");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
    EXPECT_EQ(r.out.find("\n1\tgw.tokyo.example\t"), strlen(TSV_HEADER) - 1) << r.out;
    EXPECT_NE(r.out.find("\n5\tlost.example.invalid\t"), std::string::npos) << r.out;
}

} // namespace
