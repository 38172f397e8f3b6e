// The releases of the data files in use, from the ".about" beside each: the
// line start-up and About show, and the notice of old IP data, on real
// files opened as the program opens them.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <utime.h>

#include "locate/data_release.h"
#include "locate/location_sources.h"
#include "support/mmdb_fixture.h"
#include "support/temp_dir.h"

namespace {

time_t day(const char *date)
{
    struct tm when = {};
    strptime(date, "%Y-%m-%d", &when);
    return timegm(&when);
}

// Writes a file's .about as set-up writes it on the day it fetches the file:
// the day of the release it names (or 2020-01-01 when it names none).
bool write_about(const std::string &path, const std::string &text)
{
    size_t at = text.find("Released: ");
    std::string date = at == std::string::npos ? "2020-01-01" : text.substr(at + 10, 10);
    struct utimbuf fetched = {day(date.c_str()), day(date.c_str())};
    return write_file(path + ".about", text) && utime((path + ".about").c_str(), &fetched) == 0;
}

class DataRelease : public testing::Test {
protected:
    TempDir own, shared;
    LocationSources sources;

    // An IP geolocation database with its .about (no .about when about is
    // null), opened into the sources.
    void database(const TempDir &dir, const char *name, const char *about)
    {
        std::string path = dir.file(name);
        ASSERT_TRUE(write_mmdb(path, 4, "", {{"192.0.2.0/24", R"({"country_code":"SE"})"}}));
        if (about != nullptr) {
            ASSERT_TRUE(write_about(path, about));
        }
        ASSERT_EQ(sources.geoip.open(path.c_str()), 1);
    }
    void as_table(const char *about)
    {
        write_file(shared.file("ranges.csv"), "192.0.2.0,192.0.2.255,64496,Example\n");
        std::string error, path = shared.file(AS_TABLE_FILE);
        ASSERT_TRUE(build_as_table({shared.file("ranges.csv")}, path, &error)) << error;
        ASSERT_TRUE(write_about(path, about));
        ASSERT_EQ(sources.as_tables.open(path.c_str()), 1);
    }
};

// Each name once, with the newest of its copies, in the order of the
// sources; a file whose .about names no release (or none in the form
// YYYY-MM-DD) is left out, and without any the line is empty.
TEST_F(DataRelease, TheLineNamesEachFileWithItsNewestRelease)
{
    EXPECT_EQ(data_release_line(sources), "");
    database(own, "dbip-city-ipv4.mmdb", "IP Geolocation by DB-IP\nReleased: 2026-12-15\n");
    database(own, "mine.mmdb", nullptr);
    database(shared, "dbip-city-ipv4.mmdb", "IP Geolocation by DB-IP\nReleased: 2026-06-05\n");
    database(shared, "iptoasn-country.mmdb", "Countries\nReleased: June 2026\n");
    database(shared, "other.mmdb", "Other\nReleased: 2026-06-17\n");
    as_table("AS data\nLicense: CC-BY-4.0\nReleased: 2026-11-30\n");
    EXPECT_EQ(data_release_line(sources), "Data released: dbip-city-ipv4.mmdb 2026-12-15, "
                                          "other.mmdb 2026-06-17, ip-asn.table 2026-11-30.");
}

// The notice comes when the newest copy of some IP data file is older than
// six months, and names the oldest such release.
TEST_F(DataRelease, OldIpDataGetTheNotice)
{
    database(shared, "dbip-city-ipv4.mmdb", "x\nReleased: 2026-06-05\n");
    as_table("x\nReleased: 2026-03-01\n");
    const std::string notice = "The IP location data are more than six months old (released "
                               "2026-03-01): run hopglobe-update-data to fetch the current "
                               "release.";
    struct Case {
        const char *now;
        bool old;
    } cases[] = {
        {"2026-08-31", false}, {"2026-09-01", false}, {"2026-09-02", true}, {"2027-01-03", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(old_ip_data_notice(sources, day(c.now)), c.old ? notice : "");
    }
    // Six months before 31 August are 28 February.
    for (const char *released : {"2026-02-27", "2026-02-28"}) {
        LocationSources february;
        ASSERT_TRUE(write_file(shared.file("ranges.csv"), "192.0.2.0,192.0.2.255,1,A\n"));
        std::string error, path = shared.file("february.table");
        ASSERT_TRUE(build_as_table({shared.file("ranges.csv")}, path, &error)) << error;
        ASSERT_TRUE(write_about(path, std::string("x\nReleased: ") + released + "\n"));
        ASSERT_EQ(february.as_tables.open(path.c_str()), 1);
        EXPECT_EQ(old_ip_data_notice(february, day("2026-08-31")).empty(),
                  std::string(released) == "2026-02-28")
            << released;
    }
    // A newer copy in ~/.hopglobe/ stands for the old one of its name.
    LocationSources updated;
    std::swap(sources.geoip, updated.geoip);
    database(own, "dbip-city-ipv4.mmdb", "x\nReleased: 2026-12-15\n");
    database(shared, "dbip-city-ipv4.mmdb", "x\nReleased: 2026-06-05\n");
    EXPECT_EQ(old_ip_data_notice(sources, day("2027-01-03")),
              "The IP location data are more than six months old (released 2026-03-01): run "
              "hopglobe-update-data to fetch the current release.");
    sources.as_tables = AsTables();
    EXPECT_EQ(old_ip_data_notice(sources, day("2027-01-03")), "");
}

// An old release fetched within the last 30 days (by set-up or an update)
// is the newest there was then: no notice asks for an update that would
// fetch it again. From 30 days after the fetch on, the notice comes.
TEST_F(DataRelease, AnOldReleaseFetchedLatelyGetsNoNotice)
{
    database(shared, "dbip-city-ipv4.mmdb", "x\nReleased: 2026-06-05\n");
    std::string about = shared.file("dbip-city-ipv4.mmdb.about");
    const struct {
        const char *fetched;
        bool told;
    } cases[] = {{"2027-01-03", false}, {"2026-12-05", false}, {"2026-12-04", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fetched);
        struct utimbuf when = {day(c.fetched), day(c.fetched)};
        ASSERT_EQ(utime(about.c_str(), &when), 0);
        EXPECT_EQ(old_ip_data_notice(sources, day("2027-01-03")).empty(), !c.told);
    }
    // A copy of the same release fetched lately into ~/.hopglobe/ stands
    // for the shared one fetched long ago.
    database(own, "dbip-city-ipv4.mmdb", "x\nReleased: 2026-06-05\n");
    struct utimbuf lately = {day("2027-01-01"), day("2027-01-01")};
    ASSERT_EQ(utime(own.file("dbip-city-ipv4.mmdb.about").c_str(), &lately), 0);
    EXPECT_EQ(old_ip_data_notice(sources, day("2027-01-03")), "");
}

// The dictionary of router names is no IP data: however old, no notice.
TEST_F(DataRelease, AnOldDictionaryIsNoIpData)
{
    std::string path = shared.file(PLACE_HINTS_FILE);
    ASSERT_TRUE(write_file(path, "# hopglobe place hints 1\n"
                                 "jnb\ta\t-26.13\t28.24\tZA\tGT\tJohannesburg\t2000000\n"));
    ASSERT_TRUE(write_about(path, "Cities\nReleased: 2020-01-01\n"));
    sources.place_hints = open_place_hints(path.c_str());
    ASSERT_NE(sources.place_hints, nullptr);
    EXPECT_EQ(data_release_line(sources), "Data released: place_hints.tsv 2020-01-01.");
    EXPECT_EQ(old_ip_data_notice(sources, day("2027-01-03")), "");
}

} // namespace
