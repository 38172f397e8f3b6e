// The places of whole routes: listings read line by line into a trace, with
// a small dictionary of place hints, a personal host file and an IP
// geolocation database written by the test in a temporary HOME, and the
// final place of each hop checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "db/db_paths.h"
#include "locate/location_sources.h"
#include "locate/name_hints.h"
#include "locate/resolver.h"
#include "report/route_report.h"
#include "support/hook_recorder.h"
#include "support/mmdb_fixture.h"
#include "support/printed.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

namespace {

// Sorted by key, as set-up writes them: key, kind, latitude, longitude,
// country, region, place, weight.
const char DICTIONARY[] = "# hopglobe place hints 1\n"
                          "ams\ta\t52.31\t4.76\tNL\tNH\tAmsterdam\t2000000\n"
                          "ash\ta\t42.78\t-71.51\tUS\tNH\tNashua\t200000\n"
                          "ash@he.net\to\t39.04\t-77.49\tUS\tVA\tAshburn\t100000000\n"
                          "cambridge\tn\t52.20\t0.12\tGB\tENG\tCambridge\t158434\n"
                          "cambridge\tn\t43.36\t-80.31\tCA\tON\tCambridge\t120372\n"
                          "cambridge\tn\t42.38\t-71.11\tUS\tMA\tCambridge\t110402\n"
                          "fra\ta\t50.03\t8.56\tDE\tHE\tFrankfurt\t2000000\n"
                          "icn\ta\t37.46\t126.44\tKR\t28\tSeoul\t2000000\n"
                          "kingston\tn\t18.00\t-76.79\tJM\t01\tKingston\t937700\n"
                          "kingston\tn\t51.41\t-0.30\tGB\tENG\tKingston upon Thames\t43000\n"
                          "lax\ta\t33.94\t-118.41\tUS\tCA\tLos Angeles\t2000000\n"
                          "lhr\ta\t51.47\t-0.46\tGB\tENG\tLondon\t2000000\n"
                          "lon\tm\t51.51\t-0.13\tGB\tENG\tLondon\t100000000\n"
                          "london\tn\t51.51\t-0.13\tGB\tENG\tLondon\t7556900\n"
                          "london\tn\t42.98\t-81.25\tCA\tON\tLondon\t346765\n"
                          "longbeach\tn\t33.77\t-118.19\tUS\tCA\tLong Beach\t466742\n"
                          "richmond\tn\t37.54\t-77.44\tUS\tVA\tRichmond\t226610\n"
                          "richmond\tn\t51.46\t-0.30\tGB\tENG\tRichmond\t20000\n"
                          "syd\ta\t-33.95\t151.18\tAU\tNSW\tSydney\t2000000\n"
                          "tokyo\tn\t35.68\t139.65\tJP\t13\tTokyo\t8336599\n"
                          "xcr\ta\t48.77\t4.21\tFR\tGES\tVatry\t60000\n";

// The user's own site in New York and in Stockholm, and a router the user
// placed in Tokyo.
const char USER_HOSTS[] = "192.0.2.1 gw.nyc.home.example 40 42 0n 74 0 0w\n"
                          "192.0.2.2 gw.sthlm.home.example 59 20 0n 18 4 0e\n"
                          "192.0.2.9 core.mine.example 35 41 0n 139 42 0e\n";

class RoutePlaces : public testing::Test {
protected:
    void SetUp() override
    {
        std::string user = home.file(".hopglobe");
        ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
        ASSERT_TRUE(write_file(user + "/user_hosts.cache", USER_HOSTS));
        ASSERT_TRUE(write_file(data.file(PLACE_HINTS_FILE), DICTIONARY));
        std::string error;
        auto city = [](const char *name, double latitude, double longitude, const char *country) {
            std::ostringstream json;
            json << "{\"latitude\":" << latitude << ",\"longitude\":" << longitude << ",\"city\":\""
                 << name << "\",\"country_code\":\"" << country << "\"}";
            return json.str();
        };
        cities = {city("New York", 40.71, -74.01, "US"), city("Amsterdam", 52.37, 4.89, "NL"),
                  city("Los Angeles", 34.05, -118.24, "US"), city("Inverness", 57.48, -4.22, "GB"),
                  city("Toronto", 43.65, -79.38, "CA")};
        ASSERT_TRUE(write_mmdb(data.file("routers.mmdb"), 4, "Router test data",
                               {{"198.51.100.30/32", cities[0].c_str()},
                                {"198.51.100.40/32", cities[1].c_str()},
                                {"198.51.100.41/32", cities[1].c_str()},
                                {"198.51.100.50/32", cities[2].c_str()},
                                {"198.51.100.60/32", cities[3].c_str()},
                                {"198.51.100.70/32", cities[4].c_str()}},
                               &error))
            << error;
        set_data_directory(data.path().c_str());
        printed([&] {
            load_location_tables(tables);
            tables.place_hints = open_default_place_hints();
            tables.geoip.open(data.file("routers.mmdb").c_str());
        });
        ASSERT_EQ(place_hint_count(tables.place_hints.get()), 21);
        ASSERT_EQ(tables.geoip.count(), 1);
        clear_recorded_hooks();
    }
    void TearDown() override { set_data_directory(HOPGLOBE_DATA_DIR); }

    // The trace of listing, read line by line as a stream delivers it.
    void read_listing(Trace &trace, const std::string &listing)
    {
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);)
            trace.parse_trace_line((line + "\n").c_str());
    }

    TempDir home, data;
    ScopedHome scoped_home{home.path().c_str()};
    LocationSources tables;
    std::vector<std::string> cities;
};

std::string accuracy(const HostRecord &record)
{
    char text[512];
    describe_source(&record, text, sizeof text, false);
    return text;
}

TEST_F(RoutePlaces, FinalPlacesFollowTheEvidenceOfTheWholeRoute)
{
    struct Case {
        const char *what;
        const char *listing;
        int index; // the hop checked
        int source;
        const char *info;
        double latitude, longitude;
        const char *said; // part of its accuracy text; "" for none beyond the source's
    };
    std::vector<Case> cases = {
        {"same-name towns: the operator's other routers are in Britain",
         " 1  ae-0.lhr.carrier.net (203.0.113.1)  40.1 ms  40.3 ms\n"
         " 2  xe-1.fra.other.net (203.0.113.2)  45.0 ms  45.2 ms\n"
         " 3  ae-3.richmond.carrier.net (203.0.113.3)  46.0 ms  46.1 ms\n",
         2, SOURCE_NAME_HINT, "Richmond, GB", 51.46, -0.30,
         "\"richmond\" → Richmond, VA, US, a place of the same name, was not taken"},
        {"same-name towns: the hop before is in Britain",
         " 1  be-1.lhr.alpha.net (203.0.113.1)  60.0 ms  60.2 ms\n"
         " 2  ge-2.kingston.beta.net (203.0.113.2)  61.0 ms  61.1 ms\n",
         1, SOURCE_NAME_HINT, "Kingston upon Thames, GB", 51.41, -0.30, "Kingston, JM"},
        {"the operator's way of naming its routers decides between two readings",
         " 1  ae-1.cr1.lhr2.carrier.net (203.0.113.1)  40.0 ms  40.2 ms\n"
         " 2  ae-2.cr2.ams1.carrier.net (203.0.113.2)  45.0 ms  45.1 ms\n"
         " 3  be-3.richmond-cust.fra3.carrier.net (203.0.113.3)  46.0 ms  46.1 ms\n",
         2, SOURCE_NAME_HINT, "Frankfurt, DE", 50.03, 8.56,
         "\"richmond\" → Richmond, VA, US was not taken: the operator's other routers on the "
         "route are named another way."},
        {"an operator's own code, not the airport's",
         " 1  100ge0-1.core1.ash1.he.net (203.0.113.1)  1.2 ms  1.3 ms\n", 0, SOURCE_NAME_HINT,
         "Ashburn, VA, US", 39.04, -77.49, ""},
        {"a code inside a longer word is no code",
         " 1  ae-1.longbeach.example.net (203.0.113.1)  5.0 ms  5.1 ms\n", 0, SOURCE_NAME_HINT,
         "Long Beach, CA, US", 33.77, -118.19, ""},
        {"a role word is no place",
         " 1  gw.nyc.home.example (192.0.2.1)  0.3 ms  0.4 ms\n"
         " 2  ae9-xcr1.gamma.net (198.51.100.30)  1.1 ms  1.2 ms\n",
         1, SOURCE_GEOIP, "New York, US", 40.71, -74.01, ""},
        {"a hop between two hops of one city, the IP database elsewhere",
         " 1  ae-1.fra.alpha.net (203.0.113.1)  5.1 ms  5.2 ms\n"
         " 2  198.51.100.40 (198.51.100.40)  5.3 ms  5.4 ms\n"
         " 3  203.0.113.50 (203.0.113.50)  5.2 ms  5.9 ms\n"
         " 4  ae-2.fra.alpha.net (203.0.113.4)  6.0 ms  6.1 ms\n",
         1, SOURCE_ROUTE, "Frankfurt, DE", 50.03, 8.56,
         "This info follows the hops around it: hops 0 and 3 stand at Frankfurt, DE. The IP "
         "geolocation database's Amsterdam, NL was not taken"},
        {"a hop without a name or any answer between two hops of one city",
         " 1  ae-1.fra.alpha.net (203.0.113.1)  5.1 ms  5.2 ms\n"
         " 2  198.51.100.40 (198.51.100.40)  5.3 ms  5.4 ms\n"
         " 3  203.0.113.50 (203.0.113.50)  5.2 ms  5.9 ms\n"
         " 4  ae-2.fra.alpha.net (203.0.113.4)  6.0 ms  6.1 ms\n",
         2, SOURCE_ROUTE, "Frankfurt, DE", 50.03, 8.56, "hops 0 and 3"},
        {"a sub-millisecond hop whose only candidate is far from the first",
         " 1  gw.sthlm.home.example (192.0.2.2)  0.21 ms  0.25 ms\n"
         " 2  xe-1.syd.alpha.net (203.0.113.60)  0.62 ms  0.70 ms\n",
         1, SOURCE_NONE, "I don't know where this is!", 59.333333, 18.066667,
         "\"syd\" → Sydney, NSW, AU was not taken: the round-trip time rules it out."},
        {"an IP city the names around it contradict, of another country",
         " 1  ae-1.lhr.alpha.net (203.0.113.1)  80.0 ms  80.2 ms\n"
         " 2  198.51.100.50 (198.51.100.50)  81.0 ms  81.5 ms\n"
         " 3  ae-2.ams.alpha.net (203.0.113.3)  85.0 ms  85.1 ms\n",
         1, SOURCE_NONE, "I don't know where this is!", 51.47, -0.46,
         "The IP geolocation database's Los Angeles, US was not taken: the hops around it "
         "contradict it."},
        {"an IP city the names around it contradict, of a neighbour's country",
         " 1  ae-1.lhr.alpha.net (203.0.113.1)  80.0 ms  80.2 ms\n"
         " 2  198.51.100.60 (198.51.100.60)  81.0 ms  81.5 ms\n"
         " 3  ae-2.ams.alpha.net (203.0.113.3)  85.0 ms  85.1 ms\n",
         1, SOURCE_GEOIP_COUNTRY, "United Kingdom", 0, 0, "Inverness, GB was not taken"},
        {"a place the user set stays, whatever the hops around it say",
         " 1  ae-1.lhr.alpha.net (203.0.113.1)  1.0 ms  1.1 ms\n"
         " 2  core.mine.example (192.0.2.9)  1.5 ms  1.6 ms\n"
         " 3  ae-2.lhr.alpha.net (203.0.113.3)  2.0 ms  2.1 ms\n",
         1, SOURCE_PERSONAL, "", 35.683333, 139.7, ""},
        {"two later names that agree outweigh the first hop's",
         " 1  Stockholm-gw1.rvw.test (10.201.1.2)  0.249 ms\n"
         " 2  ae-1.lhr.alpha.net (203.0.113.1)  0.30 ms\n"
         " 3  ae-2.lon.alpha.net (203.0.113.3)  0.35 ms\n",
         0, SOURCE_NONE, "I don't know where this is!", 0, 0,
         "Sweden was not taken: the round-trip time rules it out."},
        // A built-in city whose name cities of other countries bear.
        {"the same name in the country of the address",
         " 1  University-of-Cambridge.cambab-rbr1.eastern.ja.net (198.51.100.60)  3.0 ms\n", 0,
         SOURCE_NAME_HINT, "Cambridge, GB", 52.20, 0.12,
         "Cambridge, MA, a place of the same name, was not taken: the countries of the route "
         "point elsewhere."},
        {"the address in the table's country",
         " 1  University-of-Cambridge.cambab-rbr1.eastern.ja.net (198.51.100.30)  3.0 ms\n", 0,
         SOURCE_BUILTIN, "Cambridge, MA", 42.21, -71.06, ""},
        {"no country known", " 1  xe-0.cambridge.example.net (203.0.113.5)  3.0 ms\n", 0,
         SOURCE_BUILTIN, "Cambridge, MA", 42.21, -71.06, ""},
        {"the address's country chooses among the places of the name",
         " 1  xe-0.cambridge.example.net (198.51.100.70)  3.0 ms\n", 0, SOURCE_NAME_HINT,
         "Cambridge, ON, CA", 43.36, -80.31, "Cambridge, MA, a place of the same name"},
        {"the address alone does not move a hub",
         " 1  ae-2.London1.example.net (198.51.100.70)  3.0 ms\n", 0, SOURCE_BUILTIN, "UK", 51.5,
         -0.17, ""},
        {"the name's top-level domain does",
         " 1  ae-2.london1.example.ca (198.51.100.70)  3.0 ms\n", 0, SOURCE_NAME_HINT,
         "London, ON, CA", 42.98, -81.25, "UK, a place of the same name"},
        // An IP city of another country than a label of the name's own.
        {"an IP city of another country than a label gives",
         " 1  ae-4.r20.abcdhk01.hk.bb.example.net (198.51.100.30)  3.0 ms\n", 0, SOURCE_SUFFIX,
         "Hong Kong", 22.3193, 114.1694,
         "The IP geolocation database's New York, US was not taken: a label of the name gives "
         "another country."},
        {"an IP city of the country a label gives",
         " 1  ae-4.r20.abcdny01.us.bb.example.net (198.51.100.30)  3.0 ms\n", 0, SOURCE_GEOIP,
         "New York, US", 40.71, -74.01, ""},
        {"a label that may be a state says no country",
         " 1  ae-4.r20.abcdef01.nl.bb.example.net (198.51.100.30)  3.0 ms\n", 0, SOURCE_GEOIP,
         "New York, US", 40.71, -74.01, ""},
        // A built-in keyword of another word in a name of another country.
        {"the top-level domain's city the name reads",
         " 1  tokyo-dc-rm-ae4.s4.example.ad.jp (203.0.113.5)  3.0 ms\n", 0, SOURCE_NAME_HINT,
         "Tokyo, JP", 35.68, 139.65,
         "Washington, DC was not taken: the name's top-level domain points to another country."},
        {"no city of the top-level domain's country read",
         " 1  core3-dc-2.example.jp (203.0.113.5)  3.0 ms\n", 0, SOURCE_BUILTIN, "Washington, DC",
         38.53, -77.02, ""},
        {"a record alone does not outweigh the first hop's place",
         " 1  Stockholm-gw1.rvw.test (10.201.1.2)  0.249 ms\n"
         " 2  core.mine.example (192.0.2.9)  0.30 ms\n",
         0, SOURCE_BUILTIN, "Sweden", 59.33, 18.08, ""},
        // How the sources' answers are weighed against each other.
        {"of two readings, the one the IP database confirms",
         " 1  ae11.r01.lax01.icn.netarch.example.com (198.51.100.50)  166.0 ms\n", 0,
         SOURCE_NAME_HINT, "Los Angeles, CA, US", 33.94, -118.41,
         "\"icn\" → Seoul, KR was not taken: the IP geolocation database agrees with another "
         "reading of the name."},
        {"a country's code and a city's before a dash",
         " 1  uk-hex.nordu.example.net (198.51.100.40)  37.9 ms\n", 0, SOURCE_SUFFIX,
         "United Kingdom", 51.5074, -0.1278, "Amsterdam, NL was not taken"},
        {"a university's department is no country",
         " 1  gwa.cc.stevens.edu (198.51.100.30)  3.0 ms\n", 0, SOURCE_GEOIP, "New York, US", 40.71,
         -74.01, ""},
        {"a hop without a place between an IP city and a name of that city",
         " 1  198.51.100.40 (198.51.100.40)  5.0 ms\n"
         " 2  10.0.0.1 (10.0.0.1)  5.2 ms\n"
         " 3  ae-1.ams.alpha.net (203.0.113.3)  5.5 ms\n",
         1, SOURCE_ROUTE, "Amsterdam, NL", 52.37, 4.89, "hops 0 and 2 stand at Amsterdam, NL"},
        {"an IP city far from the IP cities and the name around it",
         " 1  198.51.100.40 (198.51.100.40)  80.0 ms\n"
         " 2  198.51.100.50 (198.51.100.50)  80.5 ms\n"
         " 3  198.51.100.41 (198.51.100.41)  81.0 ms\n"
         " 4  ae-1.ams.alpha.net (203.0.113.4)  81.5 ms\n",
         1, SOURCE_ROUTE, "Amsterdam, NL", 52.37, 4.89,
         "The IP geolocation database's Los Angeles, US was not taken: the hops around it "
         "contradict it."},
        // The plausibility check measures from the first located hop (here
        // an IP city at 1 ms), the route's bound from the first named one.
        {"an IP city the first located hop's time rules out, the country not",
         " 1  198.51.100.40 (198.51.100.40)  1.0 ms\n"
         " 2  ae-1.fra.alpha.net (203.0.113.2)  60.0 ms\n"
         " 3  198.51.100.50 (198.51.100.50)  60.5 ms\n",
         2, SOURCE_GEOIP_COUNTRY, "United States of America", 0, 0,
         "Los Angeles, US was not taken: the round-trip time rules it out."},
        {"an IP city and its country the first located hop's time rules out",
         " 1  198.51.100.40 (198.51.100.40)  1.0 ms\n"
         " 2  ae-1.fra.alpha.net (203.0.113.2)  50.0 ms\n"
         " 3  198.51.100.50 (198.51.100.50)  50.5 ms\n",
         2, SOURCE_NONE, "I don't know where this is!", 50.03, 8.56,
         "Los Angeles, US was not taken: the round-trip time rules it out."},
        {"the country of an IP city the route's bound rules out, which that time rules out too",
         " 1  198.51.100.40 (198.51.100.40)  1.0 ms\n"
         " 2  ae-1.fra.alpha.net (203.0.113.2)  40.0 ms\n"
         " 3  198.51.100.50 (198.51.100.50)  40.5 ms\n",
         2, SOURCE_NONE, "I don't know where this is!", 50.03, 8.56,
         "Los Angeles, US was not taken: the round-trip time rules it out."},
        {"the first hop's IP city, which the next hops' times rule out",
         "  1    <1 ms    <1 ms    <1 ms  198.51.100.50\n"
         "  2     1 ms     1 ms     2 ms  198.51.100.40\n"
         "  3     2 ms     2 ms     2 ms  198.51.100.41\n",
         0, SOURCE_ROUTE, "Amsterdam, NL", 52.37, 4.89,
         "This info follows hop 1, the first with a place, at Amsterdam, NL: both answered soon "
         "enough to be near you. Los Angeles, US was not taken: the round-trip time rules it "
         "out."},
        {"a private first hop near the user",
         " 1  192.168.1.1 (192.168.1.1)  1.0 ms\n"
         " 2  198.51.100.40 (198.51.100.40)  2.0 ms\n"
         " 3  198.51.100.41 (198.51.100.41)  3.0 ms\n",
         0, SOURCE_ROUTE, "Amsterdam, NL", 52.37, 4.89, "follows hop 1, the first with a place"},
        {"a first hop near the user's own record, which has no description",
         " 1  192.168.1.1 (192.168.1.1)  1.0 ms\n"
         " 2  gw.sthlm.home.example (192.0.2.2)  2.0 ms\n",
         0, SOURCE_ROUTE, "", 59 + 20 / 60.0, 18 + 4 / 60.0,
         "follows hop 1, the first with a place, at 59.33, 18.07:"},
        {"but not at an IP city that no near hop confirms",
         " 1  192.168.1.1 (192.168.1.1)  1.0 ms\n"
         " 2  198.51.100.40 (198.51.100.40)  2.0 ms\n"
         " 3  198.51.100.50 (198.51.100.50)  40.0 ms\n",
         0, SOURCE_NONE, "I don't know where this is!", 0, 0, ""},
    };
    // Three routers a few hundred microseconds away whose names contradict
    // each other's (the namespace tests' route): the first keeps its place,
    // the later ones give way to it, however the times differ.
    const double sub_ms[][3] = {{0.249, 0.215, 0.200},
                                {0.183, 0.158, 0.190},
                                {0.006, 0.008, 0.150},
                                {0.200, 0.249, 0.230},
                                {0.215, 0.215, 0.215}};
    std::vector<std::string> listings;
    for (const auto &ms : sub_ms) {
        char listing[256];
        snprintf(listing, sizeof listing,
                 " 1  Stockholm-gw1.rvw.test (10.201.1.2)  %.3f ms\n"
                 " 2  London-gw2.rvw.test (10.201.2.2)  %.3f ms\n"
                 " 3  newyork-end.rvw.test (10.201.3.2)  %.3f ms\n",
                 ms[0], ms[1], ms[2]);
        listings.push_back(listing);
    }
    for (const std::string &listing : listings) {
        const char *what = "sub-millisecond routers whose names contradict each other";
        cases.push_back({what, listing.c_str(), 0, SOURCE_BUILTIN, "Sweden", 59.33, 18.08, ""});
        cases.push_back({what, listing.c_str(), 1, SOURCE_NONE, "I don't know where this is!",
                         59.33, 18.08, "UK was not taken: the round-trip time rules it out."});
        cases.push_back({what, listing.c_str(), 2, SOURCE_NONE, "I don't know where this is!",
                         59.33, 18.08,
                         "New York, NY was not taken: the round-trip time rules it out."});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + "\n" + c.listing);
        Trace trace(recorder_hooks(), &tables);
        read_listing(trace, c.listing);
        const HostRecord &hop = trace.hop_record(c.index);
        EXPECT_EQ(hop.info_source, c.source);
        EXPECT_STREQ(hop.info, c.info);
        if (c.source != SOURCE_GEOIP_COUNTRY) {
            EXPECT_NEAR(hop.latitude, c.latitude, 1e-6);
            EXPECT_NEAR(hop.longitude, c.longitude, 1e-6);
        }
        std::string said = accuracy(hop);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.said[0] == '\0') {
            HostRecord alone = hop;
            alone.place.decision = 0;
            EXPECT_EQ(said, accuracy(alone)) << "nothing was overruled";
        }
    }
}

TEST_F(RoutePlaces, ALaterHopPlacesAnEarlierOneAnewOnceAndTheReportShowsIt)
{
    Trace trace(recorder_hooks(), &tables);
    auto placed_anew = [&] {
        std::vector<int> told;
        for (const auto &change : recorded_hop_changes)
            if (change.first == HOPS_PLACED)
                told.push_back(change.second);
        return told;
    };
    trace.parse_trace_line(" 1  ge-2.kingston.beta.net (203.0.113.70)  60.0 ms  60.2 ms\n");
    EXPECT_STREQ(trace.hop_record(0).info, "Kingston, JM");
    EXPECT_TRUE(placed_anew().empty());

    // A router of the same operator in London: the first was in England.
    trace.parse_trace_line(" 2  ae-1.lhr.beta.net (203.0.113.71)  61.0 ms  61.1 ms\n");
    EXPECT_STREQ(trace.hop_record(0).info, "Kingston upon Thames, GB");
    EXPECT_NEAR(trace.hop_record(0).latitude, 51.41, 1e-9);
    EXPECT_EQ(placed_anew(), std::vector<int>{0});
    EXPECT_EQ(trace.placed_anew(), 1u);
    // Told after the new hop's rows are due, once.
    ASSERT_GE(recorded_hop_changes.size(), 2u);
    EXPECT_EQ(recorded_hop_changes.back(), std::make_pair(HOPS_PLACED, 0));
    EXPECT_EQ(recorded_hop_changes[recorded_hop_changes.size() - 2], std::make_pair(HOP_STORED, 1));

    trace.parse_trace_line(" 3  ae-2.lhr.beta.net (203.0.113.72)  62.0 ms  62.3 ms\n");
    EXPECT_EQ(placed_anew(), std::vector<int>{0}) << "placed anew once";

    Route route = collect_route(trace.host_records(), "", 0);
    std::string tsv = route_tsv(route);
    EXPECT_NE(tsv.find("1\tge-2.kingston.beta.net\t203.0.113.70\t60.0\t51.410000\t-0.300000\t11\t"),
              std::string::npos)
        << tsv;
    EXPECT_NE(tsv.find("\tKingston upon Thames, GB\t"), std::string::npos) << tsv;

    // A place the user sets is never moved by the hops after it.
    trace.move_hop(1, 35.68, 139.69, SOURCE_PERSONAL);
    trace.parse_trace_line(" 4  ae-3.lhr.beta.net (203.0.113.73)  63.0 ms  63.3 ms\n");
    EXPECT_EQ(trace.hop_record(1).info_source, SOURCE_PERSONAL);
    EXPECT_DOUBLE_EQ(trace.hop_record(1).latitude, 35.68);
    EXPECT_DOUBLE_EQ(trace.hop_record(1).longitude, 139.69);
    // A silent hop follows the hop before it, unless the user placed it.
    trace.parse_trace_line(" 5  * * *\n");
    EXPECT_DOUBLE_EQ(trace.hop_record(4).latitude, trace.hop_record(3).latitude);
    trace.move_hop(4, 10.5, 20.5, SOURCE_PERSONAL);
    trace.parse_trace_line(" 6  ae-4.lhr.beta.net (203.0.113.74)  64.0 ms  64.3 ms\n");
    EXPECT_DOUBLE_EQ(trace.hop_record(4).latitude, 10.5);
    EXPECT_DOUBLE_EQ(trace.hop_record(4).longitude, 20.5);
}

// The site notice follows the first hop's final place: told when a later
// choice takes its place away, after the list shows that, and once a trace
// however the route goes on.
TEST_F(RoutePlaces, TheSiteNoticeFollowsTheFirstHopsFinalPlaceOnce)
{
    static std::vector<std::string> sites;
    static std::vector<std::pair<HopChange, int>> shown; // the last change told before each
    CoreHooks hooks = recorder_hooks();
    hooks.site_notice = [](void *, const char *text, const char *name, const char *address) {
        sites.push_back(std::string(text) + "|" + name + "|" + address);
        shown.push_back(recorded_hop_changes.empty() ? std::make_pair(HOPS_CLEARED, -2)
                                                     : recorded_hop_changes.back());
    };
    const std::string notice = "You should enter better\ndata for your site!|"
                               "Stockholm-gw1.rvw.test|10.201.1.2";

    {
        SCOPED_TRACE("later hops take the first hop's place away");
        sites.clear(), shown.clear();
        Trace trace(hooks, &tables);
        trace.parse_trace_line(" 1  Stockholm-gw1.rvw.test (10.201.1.2)  0.249 ms\n");
        trace.parse_trace_line(" 2  ae-1.lhr.alpha.net (203.0.113.1)  0.30 ms\n");
        EXPECT_STREQ(trace.hop_record(0).info, "Sweden");
        EXPECT_TRUE(sites.empty());
        trace.parse_trace_line(" 3  ae-2.lon.alpha.net (203.0.113.3)  0.35 ms\n");
        EXPECT_EQ(trace.hop_record(0).info_source, SOURCE_NONE);
        EXPECT_EQ(sites, std::vector<std::string>{notice});
        EXPECT_EQ(shown, (std::vector<std::pair<HopChange, int>>{{HOPS_PLACED, 0}}));
        trace.parse_trace_line(" 4  ae-3.lon.alpha.net (203.0.113.4)  0.40 ms\n");
        trace.parse_trace_line(" 5  ae-4.lon.alpha.net (203.0.113.5)  0.45 ms\n");
        EXPECT_EQ(sites.size(), 1u) << "told once";
    }
    {
        SCOPED_TRACE("a correction of a later hop takes it away");
        sites.clear(), shown.clear();
        Trace trace(hooks, &tables);
        trace.parse_trace_line(" 1  Stockholm-gw1.rvw.test (10.201.1.2)  0.249 ms\n");
        trace.parse_trace_line(" 2  r2.example.net (203.0.113.9)  0.30 ms\n");
        trace.parse_trace_line(" 3  ae-1.lhr.alpha.net (203.0.113.1)  0.35 ms\n");
        EXPECT_STREQ(trace.hop_record(0).info, "Sweden");
        EXPECT_EQ(trace.hop_record(2).info_source, SOURCE_NONE) << "gives way to the first";
        // The user places the second hop in London too: two that agree.
        trace.move_hop(1, 51.51, -0.13, SOURCE_PERSONAL);
        EXPECT_EQ(trace.hop_record(0).info_source, SOURCE_NONE);
        EXPECT_STREQ(trace.hop_record(2).info, "London, GB");
        EXPECT_EQ(sites, std::vector<std::string>{notice});
        EXPECT_EQ(shown, (std::vector<std::pair<HopChange, int>>{{HOPS_PLACED, 0}}));
    }
    {
        SCOPED_TRACE("placed poorly as it arrives, then nothing moves it");
        sites.clear(), shown.clear();
        Trace trace(hooks, &tables);
        trace.parse_trace_line(" 1  r1.example.net (203.0.113.8)  0.249 ms\n");
        ASSERT_EQ(sites.size(), 1u);
        EXPECT_EQ(shown, (std::vector<std::pair<HopChange, int>>{{HOP_STORED, 0}}))
            << "after the hop is stored";
        trace.parse_trace_line(" 2  ae-1.lhr.alpha.net (203.0.113.1)  0.30 ms\n");
        trace.parse_trace_line(" 3  ae-2.lon.alpha.net (203.0.113.3)  0.35 ms\n");
        EXPECT_EQ(sites.size(), 1u);
    }
}

} // namespace
