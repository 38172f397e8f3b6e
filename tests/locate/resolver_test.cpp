// The chain of location sources, the built-in tables and locate_record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "locate/builtin_tables.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "support/hook_recorder.h"
#include "support/listed_hop.h"
#include "support/printed.h"
#include "support/temp_dir.h"

namespace {

// One small database per origin. The latitude tells which record answered.
class Resolver : public testing::Test {
protected:
    void SetUp() override
    {
        std::string user = home.path() + "/.hopglobe";
        mkdir(user.c_str(), 0700);
        write_file(user + "/user_hosts.cache", "10.9.9.9 personal.example.com 1 0 0n 1 0 0e\n");
        write_file(user + "/user_networks.cache", "10\t\t2 0 0n 2 0 0e\t\t#personal net 10\n");
        write_file(user + "/user_generic.cache", "7 0 0n 7 0 0e\t-gbg-\t#personal generic\n");
        write_file(data.file("site_hosts.cache"), "10.1.2.3 site.example.com 3 0 0n 3 0 0e\n"
                                                  "172.16.0.1 sitehost.example 3 30 0n 3 30 0e\n");
        write_file(data.file("site_networks.cache"), "172.17\t\t4 0 0n 4 0 0e\t\t#site net\n");
        write_file(data.file("hosts.cache"),
                   "192.0.2.7 ndg.example.org 5 0 0n 5 0 0e\n"
                   "192.0.2.8 r1-gbg-Boston.example.net 5 30 0n 5 0 0e\n");
        write_file(data.file("networks.cache"),
                   "198.51\t\t6 0 0n 6 0 0e\t\t#ndg net 198.51\n"
                   "198.51.100\t\t6 30 0n 6 0 0e\t\t#ndg net 198.51.100\n");
        set_data_directory(data.path().c_str());
        load_lines = printed([&] { load_location_tables(tables); });
        clear_recorded_hooks();
    }
    // The hop as the parser stores it before it is located.
    void set_hop(int index, const char *name, const char *address);
    // Locates hop index of list; counts the first hops placed too poorly.
    void locate(int index) { poor_sites += locate_record(tables, list, index) ? 1 : 0; }
    HostList list = {};
    int poor_sites = 0;
    void TearDown() override { set_data_directory(HOPGLOBE_DATA_DIR); }

    TempDir home;
    TempDir data;
    ScopedHome scoped_home{home.path().c_str()};
    std::string load_lines;
    LocationSources tables;
};

void Resolver::set_hop(int index, const char *name, const char *address)
{
    list[index] = listed_hop(name, address);
}

} // namespace

TEST_F(Resolver, LoadsTheSevenFilesInStartUpOrder)
{
    EXPECT_EQ(load_lines, "Found a hosts.cache with 2 entries.\n"
                          "Found a site_hosts.cache with 2 entries.\n"
                          "Found a user_hosts.cache with 1 entries.\n"
                          "Found a networks.cache with 2 entries.\n"
                          "Found a site_networks.cache with 1 entries.\n"
                          "Found a user_networks.cache with 1 entries.\n"
                          "Found a user_generic.cache with 1 entries.\n");
    ASSERT_TRUE(tables.builtin_site_cache);
    EXPECT_EQ(tables.builtin_site_cache->count, BUILTIN_SITE_COUNT);
}

TEST_F(Resolver, TakesTheFirstSourceInOrderOfTrust)
{
    struct Case {
        const char *what;
        const char *name;
        const char *address;
        int source;
        double latitude;
        const char *info;
    } cases[] = {
        {"personal host before an NDG network", "personal.example.com", "198.51.100.5",
         SOURCE_PERSONAL, 1, ""},
        {"personal host by address alone", "renamed.example.com", "10.9.9.9", SOURCE_PERSONAL, 1,
         ""},
        {"personal network before a site host with that address", "site.example.com", "10.1.2.3",
         SOURCE_PERSONAL, 2, "personal net 10"},
        {"site host by address alone", "other.name", "172.16.0.1", SOURCE_SITE, 3.5, ""},
        {"site network", "x", "172.17.5.5", SOURCE_SITE, 4, "site net"},
        {"NDG host", "ndg.example.org", "203.0.113.1", SOURCE_NDG_HOSTS, 5, ""},
        {"NDG host is never looked up in the generic tables", "r1-gbg-Boston.example.net",
         "203.0.113.2", SOURCE_NDG_HOSTS, 5.5, ""},
        {"longest prefix within one table", "x", "198.51.100.9", SOURCE_NDG_NETWORKS, 6.5,
         "ndg net 198.51.100"},
        {"shorter prefix", "x", "198.51.7.7", SOURCE_NDG_NETWORKS, 6, "ndg net 198.51"},
        {"personal generic after every host and network table", "r2-gbg-Boston.example.se",
         "203.0.113.3", SOURCE_PERSONAL, 7, "personal generic"},
        {"earlier built-in row wins", "core-dc-Boston.example.net", "203.0.113.4", SOURCE_BUILTIN,
         38.53, "Washington, DC"},
        {"-uk- before London", "r1-uk-London.example.net", "203.0.113.4", SOURCE_BUILTIN, 51.5,
         "London, UK"},
        {"built-in city with its capital", "ae1.Amsterdam.example.net", "203.0.113.4",
         SOURCE_BUILTIN, 52.35, "Amsterdam, Holland"},
        {"built-in before the country", "ge0.Stockholm.example.se", "203.0.113.4", SOURCE_BUILTIN,
         59.33, "Sweden"},
        {"country code in lower case", "host.example.se", "203.0.113.4", SOURCE_SUFFIX, 59.33,
         "Kingdom of Sweden"},
        {"generic domain gov", "www.agency.gov", "203.0.113.4", SOURCE_SUFFIX, 38.53,
         "US Government"},
        {"a row without position still matches", "host.TF", "203.0.113.4", SOURCE_SUFFIX, 0,
         "French Southern Territories"},
        // Host names are case-insensitive: so is the built-in table.
        {"built-in row in lower case", "amsterdam.example.com", "203.0.113.4", SOURCE_BUILTIN,
         52.35, "Amsterdam, Holland"},
        {"built-in London in a lower-case name", "l78-london.example.net", "203.0.113.4",
         SOURCE_BUILTIN, 51.5, "UK"},
        {"built-in rows keep their order in any case", "R1-UK-LONDON.EXAMPLE.NET", "203.0.113.4",
         SOURCE_BUILTIN, 51.5, "London, UK"},
        {"personal generic still with case", "r2-GBG-boston.example.com", "203.0.113.3",
         SOURCE_BUILTIN, 42.33, "Massachusetts, USA"},
        {"com", "host.example.com", "203.0.113.4", SOURCE_NONE, 0, "I don't know where this is!"},
        {"longer label that starts with a code", "host.example.govt", "203.0.113.4", SOURCE_NONE, 0,
         "I don't know where this is!"},
        {"bare dotted address", "203.0.113.200", "203.0.113.200", SOURCE_NONE, 0,
         "I don't know where this is!"},
        {"name without a dot", "localhost", "127.0.0.1", SOURCE_NONE, 0,
         "I don't know where this is!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostRecord record = located_hop(tables, c.name, c.address);
        EXPECT_EQ(record.info_source, c.source);
        EXPECT_EQ(record.valid, 1);
        EXPECT_DOUBLE_EQ(record.latitude, c.latitude);
        EXPECT_STREQ(record.info, c.info);
    }
}

// Host names are case-insensitive: the last label finds its country in any
// case, whichever case the table stores the code in.
TEST_F(Resolver, CountryBySuffixInAnyCase)
{
    const char *const unknown = "I don't know where this is!";
    struct Case {
        std::vector<const char *> names; // one place for each
        int source;
        const char *info;
        double latitude, longitude;
    } cases[] = {
        {{"rtr.example.se", "rtr.example.SE", "rtr.example.Se"},
         SOURCE_SUFFIX,
         "Kingdom of Sweden",
         59.33,
         18.08},
        {{"rtr.example.it", "rtr.example.It", "rtr.example.IT"},
         SOURCE_SUFFIX,
         "Italy",
         41.9028,
         12.4964},
        {{"rtr.example.jp"}, SOURCE_SUFFIX, "Japan", 35.6762, 139.6503},
        {{"rtr.example.uk", "rtr.example.UK"}, SOURCE_SUFFIX, "United Kingdom", 51.5, 0},
        {{"www.agency.gov", "www.agency.GOV", "www.agency.Gov"},
         SOURCE_SUFFIX,
         "US Government",
         38.53,
         -77.02},
        // No row for these, in any case.
        {{"rtr.example.com", "rtr.example.COM", "rtr.example.gb", "rtr.example.GOVT"},
         SOURCE_NONE,
         unknown,
         0,
         0},
        // A name without a dot has the suffix "None", which is no code.
        {{"None", "rtr.example.None", "NO"}, SOURCE_NONE, unknown, 0, 0},
        {{"rtr.example.NO"}, SOURCE_SUFFIX, "Kingdom of Norway", 59.9139, 10.7522},
    };
    for (const auto &c : cases)
        for (const char *name : c.names) {
            SCOPED_TRACE(name);
            HostRecord record = located_hop(tables, name, "203.0.113.4");
            EXPECT_EQ(record.info_source, c.source);
            EXPECT_STREQ(record.info, c.info);
            EXPECT_NEAR(record.latitude, c.latitude, 1e-9);
            EXPECT_NEAR(record.longitude, c.longitude, 1e-9);
        }
}

// The built-in table's keywords are whole tokens of the name, as the name
// reader makes them; the user's own keywords are found anywhere, as the
// manual says.
TEST_F(Resolver, BuiltinKeywordsAreWholeTokensAndTheUsersAnyText)
{
    const char *const unknown = "I don't know where this is!";
    DbRecord mine = {};
    mine.latitude = 8;
    snprintf(mine.name, sizeof mine.name, "rome");
    snprintf(mine.info, sizeof mine.info, "my rome");
    struct Case {
        const char *name;
        int source;
        const char *info;
    } cases[] = {
        // Inside a longer word, at its start or its end: no keyword.
        {"cdn-chrome-gw1.example.net", SOURCE_NONE, unknown},
        {"gw.climate.example.org", SOURCE_NONE, unknown},
        {"ae-1.portlandia.example.com", SOURCE_NONE, unknown},
        {"londonderry-gw.example.net", SOURCE_NONE, unknown},
        {"xe-0.perthshire.example.com", SOURCE_NONE, unknown},
        {"r1.athensville.example.com", SOURCE_NONE, unknown},
        {"stanford.education.example.com", SOURCE_NONE, unknown},
        {"www.notkth.se", SOURCE_SUFFIX, "Kingdom of Sweden"},
        // A whole run of letters, between dots, dashes, digits or the ends,
        // in any case.
        {"University-of-Cambridge.cambab-rbr1.eastern.ja.net", SOURCE_BUILTIN, "Cambridge, MA"},
        {"ae-3.Paris2.example.net", SOURCE_BUILTIN, "France"},
        {"rome.example.it", SOURCE_BUILTIN, "Italy"},
        {"ge0.lima1-core.example.pe", SOURCE_BUILTIN, "Peru"},
        {"core3-dc-2.example.net", SOURCE_BUILTIN, "Washington, DC"},
        {"gw.cs.stanford.edu", SOURCE_BUILTIN, "Stanford, CA"},
        {"www.KTH.se", SOURCE_BUILTIN, "Stockholm, Sweden"},
        // Runs of one label joined across single dashes, as the reader
        // joins them; never across a dot.
        {"new-york-gw.example.net", SOURCE_BUILTIN, "New York, NY"},
        {"r1.Hong-Kong.example.net", SOURCE_BUILTIN, "Hong Kong"},
        {"r1.hong.kong.example.net", SOURCE_NONE, unknown},
        {"r1.hong--kong.example.net", SOURCE_NONE, unknown},
    };
    for (int with_mine = 0; with_mine < 2; with_mine++) {
        if (with_mine == 1)
            tables.user_generic_cache.reset(make_db_cache(&mine, 1, 0));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            HostRecord record = located_hop(tables, c.name, "203.0.113.4");
            // The user's "rome" is found inside "chrome", with case.
            bool is_mine = with_mine == 1 && strstr(c.name, "rome") != nullptr;
            EXPECT_EQ(record.info_source, is_mine ? SOURCE_PERSONAL : c.source);
            EXPECT_STREQ(record.info, is_mine ? "my rome" : c.info);
        }
    }
}

TEST_F(Resolver, AddedRecordsAffectLaterLookups)
{
    DbRecord record = {};
    record.latitude = 57.5;
    record.longitude = 12;
    snprintf(record.address, sizeof record.address, "203.0.113");
    snprintf(record.info, sizeof record.info, "Gothenburg");
    ASSERT_EQ(add_net_record(tables.user_networks_cache.get(), &record), 1);
    HostRecord found = listed_hop("host.example.com", "203.0.113.77");
    resolve_position(tables, &found);
    EXPECT_EQ(found.info_source, SOURCE_PERSONAL);
    EXPECT_STREQ(found.info, "Gothenburg");
}

TEST_F(Resolver, MissingTablesAreEmptyTables)
{
    tables.user_hosts_cache.reset();
    tables.user_networks_cache.reset();
    tables.site_hosts_cache.reset();
    HostRecord record = located_hop(tables, "personal.example.com", "10.9.9.9");
    EXPECT_EQ(record.info_source, SOURCE_NONE);
}

TEST_F(Resolver, ABlankLineInAGenericFileMatchesNoHost)
{
    // A hand-edited file with a blank line: the line still counts as a
    // record, but one without a match string must not claim every host.
    std::string path = home.path() + "/.hopglobe/user_generic.cache";
    write_file(path, "7 0 0n 7 0 0e\t-gbg-\t#personal generic\n\n");
    EXPECT_EQ(
        printed([&] { tables.user_generic_cache.reset(load_generic_cache("user_generic.cache")); }),
        "Found a user_generic.cache with 2 entries.\n");
    ASSERT_EQ(tables.user_generic_cache->count, 2);

    HostRecord unknown = listed_hop("nowhere.example.com", "203.0.113.9");
    resolve_position(tables, &unknown);
    EXPECT_EQ(unknown.info_source, SOURCE_NONE);
    HostRecord known = listed_hop("r3-gbg-x.example.com", "203.0.113.9");
    resolve_position(tables, &known);
    EXPECT_EQ(known.info_source, SOURCE_PERSONAL);
}

TEST_F(Resolver, LongDescriptionsAreCutBeforeAWholeCharacter)
{
    DbRecord rows[2] = {};
    snprintf(rows[0].name, sizeof rows[0].name, "-ascii-");
    snprintf(rows[0].info, sizeof rows[0].info, "%s", std::string(50, 'a').c_str());
    snprintf(rows[1].name, sizeof rows[1].name, "-utf8-");
    // 48 ASCII characters, then a two-byte character across the 49-byte cut.
    snprintf(rows[1].info, sizeof rows[1].info, "%s\xc3\xa5x", std::string(48, 'a').c_str());
    tables.user_generic_cache.reset(make_db_cache(rows, 2, 0));
    HostRecord ascii = listed_hop("r-ascii-.example.com", "203.0.113.1");
    HostRecord utf8 = listed_hop("r-utf8-.example.com", "203.0.113.1");
    resolve_position(tables, &ascii);
    resolve_position(tables, &utf8);
    EXPECT_EQ(std::string(ascii.info), std::string(49, 'a'));
    EXPECT_EQ(std::string(utf8.info), std::string(48, 'a'));
}

TEST_F(Resolver, FirstHopKnownOnlyPoorlyBringsUpOneWarning)
{
    set_hop(0, "gw.example.se", "192.0.2.1");
    locate(0);
    EXPECT_EQ(poor_sites, 1);
    EXPECT_DOUBLE_EQ(list[0].latitude, 59.33) << "the country's position stays";

    set_hop(1, "next.example.se", "192.0.2.2");
    locate(1);
    EXPECT_EQ(poor_sites, 1) << "only the first hop warns";
    EXPECT_EQ(list[1].info_source, SOURCE_SUFFIX);

    // An unknown hop borrows the position of the one before.
    set_hop(2, "core.example.net", "192.0.2.3");
    locate(2);
    EXPECT_EQ(list[2].info_source, SOURCE_NONE);
    EXPECT_STREQ(list[2].info, "I don't know where this is!");
    EXPECT_DOUBLE_EQ(list[2].latitude, 59.33);
    EXPECT_DOUBLE_EQ(list[2].longitude, 18.08);
    EXPECT_EQ(poor_sites, 1);
    EXPECT_TRUE(recorded_notices.empty()) << "the resolver tells nothing itself";
}

TEST_F(Resolver, FirstHopUnknownWarnsAndStaysAtZero)
{
    set_hop(0, "gw.example.com", "192.0.2.1");
    locate(0);
    EXPECT_EQ(poor_sites, 1);
    EXPECT_EQ(list[0].info_source, SOURCE_NONE);
    EXPECT_DOUBLE_EQ(list[0].latitude, 0);
    EXPECT_DOUBLE_EQ(list[0].longitude, 0);
}

TEST_F(Resolver, FirstHopWellKnownDoesNotWarn)
{
    set_hop(0, "r9.Stockholm.example.net", "192.0.2.1");
    locate(0);
    EXPECT_EQ(poor_sites, 0);
    EXPECT_EQ(list[0].info_source, SOURCE_BUILTIN);
    HostList before;
    memcpy(before, list, sizeof before);
    locate(-1);
    locate(HOST_LIST_SIZE);
    EXPECT_EQ(memcmp(before, list, sizeof before), 0) << "indices outside the list are ignored";
    EXPECT_EQ(poor_sites, 0);
}

TEST(HostSuffix, IsTheLastLabel)
{
    struct Case {
        const char *name;
        int size;
        const char *suffix;
    } cases[] = {
        {"host.example.se", 8, "se"},
        {"a.b.gov", 8, "gov"},
        {"192.0.2.200", 8, "200"},
        {"localhost", 8, "None"},
        {"", 8, "None"},
        {".se", 8, "None"},
        {"..se", 8, "se"},
        {"host.", 8, ""},
        {"host.example.govt", 4, ""},
        {"host.example.govt", 6, "govt"},
        {"x", 4, ""},
    };
    for (const Case &c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        host_suffix(c.name, out, c.size);
        EXPECT_STREQ(out, c.suffix) << c.name << " " << c.size;
    }
}

TEST(ContainsText, FindsARunAnywhereWithCase)
{
    struct Case {
        const char *pattern;
        const char *text;
        int found;
    } cases[] = {
        {"-dc-", "r1-dc-core.example", 1},
        {"core", "r1-dc-core", 1},
        {"r1", "r1-dc", 1},
        {"Boston", "boston.example", 0},
        {"longer", "long", 0},
        {"", "anything", 1},
        {"", "", 1},
        {"a", "", 0},
        {"San Jose", "SanJose", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contains_text(c.pattern, c.text), c.found) << c.pattern << " in " << c.text;
}

TEST(BuiltinTables, CountryRowsAreTheListedOnes)
{
    const std::set<std::string> lower = {"gov", "ad", "ae", "af", "ag", "au", "be",
                                         "ca",  "cn", "de", "fi", "fr", "uk", "gr",
                                         "is",  "mx", "no", "ro", "se", "za"};
    std::set<std::string> codes;
    int no_position = 0;
    for (const CountryRow &row : country_table) {
        std::string code = row.code;
        EXPECT_TRUE(codes.insert(code).second) << "twice: " << code;
        bool is_lower = islower((unsigned char)code[0]);
        EXPECT_EQ(is_lower, lower.count(code) == 1) << code;
        EXPECT_LE(std::fabs(row.latitude), 90) << code;
        EXPECT_LE(std::fabs(row.longitude), 180) << code;
        for (double v : {row.latitude, row.longitude})
            EXPECT_NEAR(v * 10000, std::round(v * 10000), 1e-6) << code << " has five decimals";
        if (row.latitude == 0 && row.longitude == 0)
            no_position++;
    }
    EXPECT_EQ(codes.size(), 239u);
    EXPECT_EQ(no_position, 3);
    for (const char *absent : {"com", "edu", "net", "org", "mil", "int", "GB", "gb"})
        EXPECT_EQ(codes.count(absent), 0u) << absent;

    struct Fixed {
        int row;
        const char *code;
        double latitude, longitude;
    } fixed[] = {
        {1, "gov", 38.53, -77.02},  {9, "AN", 0, 0},
        {11, "AQ", -90, 0},         {37, "ca", 45.4166, -75.7},
        {74, "uk", 51.5, 0},        {187, "se", 59.33, 18.08},
        {204, "TF", 0, 0},          {220, "UM", 0, 0},
        {221, "US", 38.53, -77.02}, {239, "ZW", -17.8252, 31.0335},
    };
    for (const Fixed &f : fixed) {
        const CountryRow &row = country_table[f.row - 1];
        EXPECT_STREQ(row.code, f.code) << "row " << f.row;
        EXPECT_EQ(row.latitude, f.latitude) << f.code;
        EXPECT_EQ(row.longitude, f.longitude) << f.code;
    }
    EXPECT_STREQ(country_table[186].name, "Kingdom of Sweden");
    EXPECT_STREQ(country_table[73].name, "United Kingdom");
}

TEST(BuiltinTables, SiteRowsAreInTheirPlaces)
{
    struct Row {
        int row;
        const char *name, *info;
        double latitude, longitude;
    } rows[] = {
        {5, "-dc-", "Washington, DC", 38.53, -77.02},
        {7, "-uk-", "London, UK", 51.5, 0},
        {10, "cambridge", "Cambridge, MA", 42.21, -71.06},
        {12, "newyork", "New York, NY", 40.42, -74},
        {15, "Amsterdam", "Amsterdam, Holland", 52.35, 4.9},
        {26, "Buenos", "Aires", -34.67, -58.5},
        {52, "London", "UK", 51.5, -0.17},
        {75, "Stockholm", "Sweden", 59.33, 18.08},
        {82, "Ulan", "Bator", 47.9, 106.9},
        {87, "Yellowknife", "N.T., Canada", 62.5, -114.3},
    };
    for (const Row &r : rows) {
        const DbRecord &row = builtin_site_table[r.row - 1];
        EXPECT_STREQ(row.name, r.name) << "row " << r.row;
        EXPECT_STREQ(row.info, r.info) << "row " << r.row;
        EXPECT_EQ(row.latitude, r.latitude) << "row " << r.row;
        EXPECT_EQ(row.longitude, r.longitude) << "row " << r.row;
    }
    for (int row : {1, 2, 3, 4, 11, 13, 14}) {
        const char *domain = builtin_site_table[row - 1].name;
        EXPECT_NE(strchr(domain, '.'), nullptr) << "row " << row << " is a domain";
        EXPECT_EQ(strchr(domain, ' '), nullptr) << "row " << row;
    }
    for (const DbRecord &row : builtin_site_table)
        EXPECT_STREQ(row.address, "");

    std::unique_ptr<DbCache> table(make_builtin_site_cache());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->count, 87);
    for (int i = 0; i < table->count; i++) {
        DbRecord copy = table->entries[i];
        EXPECT_EQ(memcmp(&copy, &builtin_site_table[i], sizeof copy), 0) << "row " << i + 1;
    }
}

TEST(InfoSourceTexts, AreIndexedByTheCode)
{
    EXPECT_STREQ(source_texts[SOURCE_NONE], "There is no info on this site.");
    EXPECT_STREQ(source_texts[SOURCE_BUILTIN], "This info came from hopglobes' internal database.");
    EXPECT_STREQ(source_texts[SOURCE_NDG_NETWORKS],
                 "This info came from the \"networks.cache\" file from NDG software.");
    EXPECT_STREQ(source_texts[SOURCE_PERSONAL], "This info came from your personal database.");
}
