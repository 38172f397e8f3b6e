// hopglobe --report against hostile data: personal data files that are no
// dictionary or table (or not files at all), and hop names, AS names and
// place names holding what the output formats cannot hold as they stand,
// on routes along and across the antimeridian. The real program in a
// temporary HOME; its outputs are read by real parsers (Python's json,
// refusing NaN and infinities, and xml.etree).
#include <chrono>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include <functional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "locate/as_table.h"
#include "support/mmdb_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Hop 1 is in the personal host file, hop 2's name is in the personal
// dictionary ("zzplace", Testville), hop 3's address in the personal IP
// geolocation database (hop 3 answers late enough to be as far as
// Honolulu); the personal AS table knows hop 1's network.
const char LISTING[] = "traceroute to host.example (203.0.113.9), 30 hops max\n"
                       " 1  gw.mine.example (192.0.2.1)  0.512 ms\n"
                       " 2  zzplace-core1.isp.example (198.51.100.7)  4.8 ms\n"
                       " 3  host.example (203.0.113.9)  150.5 ms\n";

const char GOOD_DICTIONARY[] = "# hopglobe place hints 1\n"
                               "zzplace\tn\t59.3293\t18.0686\tSE\tAB\tTestville\t1000000\n";

// An IP-to-AS table as the program maps it, written range by range as
// given (build_as_table would sort them and drop overlaps).
std::string raw_as_table(const std::vector<std::pair<const char *, const char *>> &ranges)
{
    auto u32 = [](std::string &out, uint32_t value) {
        value = htole32(value);
        out.append(reinterpret_cast<const char *>(&value), 4);
    };
    const char names[] = "\0Example AS";
    std::string table("HGASN\1\0\0", 8);
    u32(table, (uint32_t)ranges.size());
    u32(table, 0);
    u32(table, sizeof names);
    u32(table, 0);
    uint32_t number = 64496;
    for (const auto &range : ranges) {
        in_addr first, last;
        inet_pton(AF_INET, range.first, &first);
        inet_pton(AF_INET, range.second, &last);
        u32(table, ntohl(first.s_addr));
        u32(table, ntohl(last.s_addr));
        u32(table, number++);
        u32(table, 1);
    }
    return table + std::string(names, sizeof names);
}

// Reads a report's JSON strictly: no NaN, no Infinity, every position on
// the earth. Prints "ok" or what failed.
const char JSON_CHECK[] = R"PY(
import json, sys
def refuse(name):
    raise ValueError("not JSON: " + name)
d = json.loads(sys.stdin.buffer.read().decode("utf-8"), parse_constant=refuse)
for h in d["hops"]:
    if h["latitude"] is not None:
        assert -90 <= h["latitude"] <= 90 and -180 <= h["longitude"] <= 180, h
for key in ("route_length_km", "great_circle_km"):
    assert d[key] is None or d[key] >= 0, d
print(json.dumps([[h["source"], h["info"], h["asn"]] for h in d["hops"]]))
)PY";

class ReportHostile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
        ASSERT_TRUE(
            write_file(own + "/user_hosts.cache", "192.0.2.1 gw.mine.example 59 20 0n 18 0 0e\n"));
        std::string error;
        ASSERT_TRUE(write_mmdb(own + "/route.mmdb", 4, "Hostile test data",
                               {{"203.0.113.0/24", R"({"latitude":21.3,"longitude":-157.85,)"
                                                   R"("city":"Honolulu","country_code":"US"})"}},
                               &error))
            << error;
        options.env = {"DISPLAY", "HOME=" + home.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
        options.directory = home.path();
        options.input = LISTING;
        options.timeout_seconds = 60;
    }

    std::string python(const std::string &script, const std::string &text,
                       const std::vector<std::string> &args = {})
    {
        RunOptions py;
        py.input = text;
        std::vector<std::string> argv = {"-c", script};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run_command("python3", argv, py);
        return r.out + r.err;
    }

    TempDir home;
    std::string own = home.file(".hopglobe");
    RunOptions options;
};

// Each hostile file is refused at once with one line that names it and
// says why, and the other sources still answer: the host file (hop 1,
// source 8), the IP geolocation database (hop 3, source 9), and whichever
// of the dictionary and the AS table is not the hostile one.
TEST_F(ReportHostile, DataFilesThatAreNoneAreRefusedAndTheOthersAnswer)
{
    const std::string hints = own + "/place_hints.tsv", asn = own + "/" + AS_TABLE_FILE;
    const std::string header = "# hopglobe place hints 1\n";
    auto text = [](const std::string &body) {
        return [body](const std::string &path) { return write_file(path, body); };
    };
    auto lines = [](int count, const char *line) {
        std::string body;
        for (int i = 0; i < count; i++)
            body += line;
        return body;
    };
    struct Case {
        const char *what;
        bool hostile_hints; // else the AS table is the hostile one
        std::function<bool(const std::string &path)> make;
        const char *why;
    } cases[] = {
        // 320 000 lines without a TAB took 33 s, each looked through to
        // the end of the file for its key.
        {"a dictionary without TABs", true,
         text(header + lines(320000, "k000001 n 59.3 18.0 SE AB Place 1000\n")),
         "none of its first 100 lines is a place hint"},
        {"NaN positions", true, text(header + "zzplace\tn\tnan\tnan\tSE\tAB\tNowhere\t1\n"),
         "none of its lines is a place hint"},
        {"infinite positions", true,
         text(header + "zzplace\tn\tinf\t-inf\tSE\tAB\tNowhere\t1\n" +
              "zzplace\tn\t1e999\t0\tSE\tAB\tNowhere\t1\n"),
         "none of its lines is a place hint"},
        {"a few hints, then lines that are none", true,
         text(std::string(GOOD_DICTIONARY) + lines(200, "zzplace\tn\tnan\t0\tSE\tAB\tX\t1\n")),
         "99 of its first 100 lines are no place hints"},
        // Read whole into memory, 2 GiB of it took 2 GB.
        {"a huge sparse file", true,
         [&](const std::string &path) {
             return write_file(path, GOOD_DICTIONARY) && truncate(path.c_str(), 2l << 30) == 0;
         },
         "it is larger than the 64 MiB a place-hint dictionary may be"},
        {"a FIFO", true, [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; },
         "it is not a regular file"},
        {"a directory", true,
         [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; },
         "it is not a regular file"},
        {"a link to a device", true,
         [](const std::string &path) { return symlink("/dev/zero", path.c_str()) == 0; },
         "it is not a regular file"},
        {"unsorted AS ranges", false,
         text(raw_as_table({{"198.51.100.0", "198.51.100.255"}, {"192.0.2.0", "192.0.2.255"}})),
         "its ranges are not in order"},
        {"overlapping AS ranges", false,
         text(raw_as_table({{"192.0.2.0", "198.51.100.20"}, {"198.51.100.0", "198.51.100.255"}})),
         "its ranges overlap"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string &path = c.hostile_hints ? hints : asn;
        unlink(hints.c_str());
        rmdir(hints.c_str());
        unlink(asn.c_str());
        ASSERT_TRUE(c.make(path));
        if (c.hostile_hints)
            ASSERT_TRUE(write_file(asn, raw_as_table({{"192.0.2.0", "192.0.2.255"}})));
        else
            ASSERT_TRUE(write_file(hints, GOOD_DICTIONARY));

        auto start = std::chrono::steady_clock::now();
        RunResult r = run_hopglobe({"--report=json", "--stdio"}, options);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Fixed, the whole run takes a fraction of a second; the bound is
        // for a loaded machine and a sanitizer's build.
        EXPECT_LT(seconds, 15.0);
        EXPECT_NE(r.err.find("Skipped " + path + ": " + c.why + ".\n"), std::string::npos) << r.err;

        std::string sources = python(JSON_CHECK, r.out);
        EXPECT_NE(sources.find("[9, \"Honolulu, US\", null]]"), std::string::npos) << sources;
        if (c.hostile_hints) {
            EXPECT_EQ(sources.rfind("[[8, \"\", 64496], ", 0), 0u) << sources;
            EXPECT_EQ(sources.find("Testville"), std::string::npos) << sources;
        } else {
            EXPECT_EQ(sources.rfind("[[8, \"\", null], [11, \"Testville, SE\", null], ", 0), 0u)
                << sources;
        }
    }
    // No run took the memory of the file it refused.
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 512l * 1024) << "KiB";
}

// Texts from a listing, an AS table and a dictionary that hold what no
// format may hold as it stands (U+FFFE, U+FFFF, a control character, bytes
// that are no UTF-8, markup and quotes, a TAB), on hops on, beside and
// across the antimeridian: every format is read by a strict parser, every
// TSV row has the header's columns, every GeoJSON line part at least two
// positions on the earth, each cut ending on the line.
TEST_F(ReportHostile, EveryFormatOfHostileTextsAndAntimeridianRoutesParses)
{
    const std::string odd = "a\xef\xbf\xbe"
                            "b\xef\xbf\xbf"
                            "c\x01"
                            "d\xff"
                            "e<&>\"'";
    ASSERT_TRUE(write_file(own + "/user_hosts.cache", "192.0.2.1 on-east 10 0 0n 180 0 0e\n"
                                                      "192.0.2.2 on-west 20 0 0n 180 0 0w\n"
                                                      "192.0.2.3 beside 30 0 0n 179 0 0e\n"
                                                      "192.0.2.4 across 10 0 0s 179 0 0w\n"
                                                      "192.0.2.5 on-east-again 0 0 0n 180 0 0e\n"
                                                      "192.0.2.6 west-again 5 0 0n 170 0 0w\n"
                                                      "192.0.2.7 touch 8 0 0n 180 0 0e\n"
                                                      "192.0.2.8 after-touch 10 0 0n 175 0 0w\n"));
    ASSERT_TRUE(
        write_file(home.file("ranges.csv"), "192.0.2.0,192.0.2.255,64496,\"" + odd + "\tNet\"\n"));
    std::string error;
    ASSERT_TRUE(build_as_table({home.file("ranges.csv")}, own + "/" + AS_TABLE_FILE, &error))
        << error;
    ASSERT_TRUE(
        write_file(own + "/place_hints.tsv",
                   "# hopglobe place hints 1\nzzplace\tn\t-20\t180\tFJ\t\t" + odd + "\t1000000\n"));
    options.input = "traceroute to " + odd +
                    " (192.0.2.6), 30 hops max\n"
                    " 1  " +
                    odd +
                    ".example (192.0.2.1)  1.0 ms\n"
                    " 2  on-west (192.0.2.2)  2.0 ms\n"
                    " 3  beside (192.0.2.3)  3.0 ms\n"
                    " 4  across (192.0.2.4)  4.0 ms\n"
                    " 5  zzplace.example.net (198.51.100.9)  60.0 ms\n"
                    " 6  on-east-again (192.0.2.5)  61.0 ms\n"
                    " 7  west-again (192.0.2.6)  62.0 ms\n"
                    // From the west to the line and back: no cut.
                    " 8  touch (192.0.2.7)  63.0 ms\n"
                    " 9  after-touch (192.0.2.8)  64.0 ms\n";
    const char *check = R"PY(
import json, sys, xml.etree.ElementTree as ET
form = sys.argv[1]
data = sys.stdin.buffer.read()
text = data.decode("utf-8")
def refuse(name):
    raise ValueError("not JSON: " + name)
def on_earth(p):
    assert len(p) == 2 and -180 <= p[0] <= 180 and -90 <= p[1] <= 90, p
if form == "text":
    # A terminal obeys control characters: the text for a person holds none.
    assert not [c for c in text if (ord(c) < 32 and c != "\n") or 0x7f <= ord(c) <= 0x9f], text
    assert "a\ufffeb\uffffc\ufffdd\ufffde<&>" in text, text
if form in ("json", "geojson"):
    d = json.loads(text, parse_constant=refuse)
if form == "json":
    assert len(d["hops"]) == 9, d["hops"]
    assert all(h["latitude"] is not None for h in d["hops"]), d["hops"]
if form == "geojson":
    features = d["features"]
    points = [f for f in features if f["geometry"]["type"] == "Point"]
    assert len(points) == 9, len(points)
    for f in points:
        on_earth(f["geometry"]["coordinates"])
    lines = [f["geometry"] for f in features if f["geometry"]["type"] != "Point"]
    assert len(lines) == 1 and lines[0]["type"] == "MultiLineString", lines
    parts = lines[0]["coordinates"]
    for part in parts:
        assert len(part) >= 2, parts
        for p in part:
            on_earth(p)
    # Each cut ends one part on the line and starts the next across it;
    # the route is cut where it crosses, and only there.
    for a, b in zip(parts, parts[1:]):
        assert abs(a[-1][0]) == 180 and b[0][0] == -a[-1][0] and b[0][1] == a[-1][1], (a, b)
    assert len(parts) == 2, parts
    assert parts[-1][-3:] == [[-170, 5], [-180, 8], [-175, 10]], parts[-1]
if form == "kml":
    root = ET.fromstring(data)
    ns = {"k": "http://www.opengis.net/kml/2.2"}
    names = [n.text or "" for n in root.iter("{http://www.opengis.net/kml/2.2}name")]
    assert any(n.startswith("1 a\ufffdb\ufffdc\ufffdd\ufffde<&>\"'") for n in names), names
    assert len(root.findall(".//k:Placemark", ns)) == 10
if form == "tsv":
    rows = text.split("\n")
    assert rows[-1] == "", rows[-1]
    width = len(rows[0].split("\t"))
    assert len(rows) == 11, rows
    for row in rows[1:-1]:
        assert len(row.split("\t")) == width, row
print("ok")
)PY";
    for (const char *format : {"text", "tsv", "json", "geojson", "kml"}) {
        SCOPED_TRACE(format);
        RunResult r = run_hopglobe({std::string("--report=") + format, "--stdio"}, options);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(python(check, r.out, {format}), "ok\n") << r.out;
    }
}

} // namespace
