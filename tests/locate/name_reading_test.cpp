// The stages of the router-name reader, each with a table of its own: what
// a stage makes of a name, or of the readings the stage before gave. The
// whole reader through the resolver is name_hints_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "locate/name_hints.h"
#include "locate/name_reading.h"
#include "locate/resolver.h"
#include "support/printed.h"
#include "support/temp_dir.h"

namespace {

std::string joined(const std::vector<std::string> &texts, const char *between = " ")
{
    std::string out;
    for (const std::string &text : texts)
        out += (out.empty() ? "" : between) + text;
    return out;
}

std::string joined(const std::set<std::string> &texts)
{
    return joined(std::vector<std::string>(texts.begin(), texts.end()));
}

// The domains with codes of their own that the domain and lookup cases use.
const std::set<std::string> OPERATOR_DOMAINS = {"he.net",   "internet2.edu", "ntt.net",
                                                "zayo.com", "zayo.net",      "equinix.com"};

TEST(NameReading, SplitNameFoldsAsciiAndKnowsANameCutShort)
{
    struct Case {
        const char *what, *name;
        const char *labels; // between "|"
        bool cut_short;
    } cases[] = {
        {"capitals folded, trailing dots gone", "ae-1.LHR.Example.Net..", "ae-1|lhr|example|net",
         false},
        {"one label", "lhr", "lhr", false},
        {"an empty label between two dots stays", "x..y", "x||y", false},
        {"only ASCII capitals fold: other bytes stay as they are",
         "\xc3\x89VRY.\xc4\xb0stanbul.net", "\xc3\x89vry|\xc4\xb0stanbul|net", false},
        {"an IPv4 address is no name", "192.0.2.1", "", false},
        {"nor is an IPv6 address", "2001:db8::1", "", false},
        {"empty", "", "", false},
        {"no name", nullptr, "", false},
        {"49 characters fill the name field", "ae-11.mpr1.lhr15.uk.zip.core-network-and-more.zay",
         "ae-11|mpr1|lhr15|uk|zip|core-network-and-more|zay", true},
        {"one character fewer is whole", "ae-11.mpr1.lhr15.core-network-and-more-things.se",
         "ae-11|mpr1|lhr15|core-network-and-more-things|se", false},
        {"one label of 49 has lost nothing that could be a domain",
         "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghi",
         "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghi", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SplitName split = split_name(c.name);
        EXPECT_EQ(joined(split.labels, "|"), c.labels);
        EXPECT_EQ(split.cut_short, c.cut_short);
    }
    // Only the first 255 characters of a longer name are read.
    std::string longer = std::string(250, 'a') + ".bcdefgh.net";
    EXPECT_EQ(joined(split_name(longer.c_str()).labels, "|"), std::string(250, 'a') + "|bcde");
}

TEST(NameReading, FindDomainSetsTheNamesOwnLabelsApart)
{
    struct Case {
        const char *what, *name;
        size_t own;
        const char *operators;
    } cases[] = {
        {"an operator's domain", "100ge0-1.core1.ash1.he.net", 3, "he.net"},
        {"a domain with no codes of its own", "xe-0.lhr.example.net", 2, ""},
        {"the domain alone holds no label of its own", "level3.net", 0, ""},
        {"a single label is its own", "lhr", 1, ""},
        {"three labels under a second level", "lax.aarnet.net.au", 1, ""},
        {"under .co.uk too", "ae-1.lon.example.co.uk", 2, ""},
        {"under a Canadian province", "xe-1.tor2.example.on.ca", 2, ""},
        {"a two-letter second level under a longer top level is not one", "a.co.example", 1, ""},
        {"cut short: the operator's domain its last label begins",
         "fourhundredge-0-0-0-17.4079.core1.seat.net.intern", 5, "internet2.edu"},
        {"cut short: a domain that two begin is neither, and the last label is none of its own",
         "ae-11.mpr1.lhr15.uk.zip.core-network-and-more.zay", 6, ""},
        {"cut short without a domain: the last label alone is not its own",
         "HundredGigE0-0-0-1.rtr-bcr00.frankfurt.example-pr", 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NameDomain domain = find_domain(split_name(c.name), OPERATOR_DOMAINS);
        EXPECT_EQ(domain.own, c.own);
        EXPECT_EQ(joined(domain.operators), c.operators);
    }
}

TEST(NameReading, FindPlaceLabelsReadsCountryAndStateLabels)
{
    struct Case {
        const char *what, *name;
        const char *all, *inner;
    } cases[] = {
        {"the top-level domain", "ae-1.bar1.syd.example.net.au", "au", ""},
        {"a label of its own speaks of the router", "xe-1.tnr.hki.fi.example.net", "fi", "fi"},
        {"both", "ae-3.birmingham1.uk.example.co.uk", "uk", "uk"},
        {"before a dash at a label's start", "tx-dal1.example.net", "tx", ""},
        {"interface and role words are no countries", "ae-1.xe-2.br.example.net", "", ""},
        {"the domain's own labels are none", "xe-1.example.de.net", "", ""},
        {"but a Canadian province's domain says it", "xe-1.tor2.example.on.ca", "ca on", ""},
        {"a name cut short has lost its top-level domain",
         "ae-11.mpr1.lhr15.core-network-and-more-thingss.se", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SplitName split = split_name(c.name);
        PlaceLabels labels = find_place_labels(split, find_domain(split, OPERATOR_DOMAINS));
        EXPECT_EQ(joined(labels.all), c.all);
        EXPECT_EQ(joined(labels.inner), c.inner);
    }
}

TEST(NameReading, OwnLabelCountryIsOneCountryNoStateCanBe)
{
    struct Case {
        const char *what, *name, *country;
    } cases[] = {
        {"a label of its own", "ae-4.r20.newthk01.hk.bb.gin.ntt.net", "HK"},
        {"the United Kingdom's", "xe-1.lon.uk.example.net", "GB"},
        {"two labels of one country", "xe-1.gb.uk.example.net", "GB"},
        {"two countries", "xe-1.hk.jp.example.net", ""},
        {"a state's letters as well", "ge-4-13-ur01.rockville.md.bad.comcast.net", ""},
        {"a province's letters as well", "ae-1.r02.amstnl02.nl.bb.gin.ntt.net", ""},
        {"a state beside a country", "pal-5-6k.ca.us", ""},
        {"the top-level domain alone", "xe-1.core.example.co.jp", ""},
        {"a label's first letters", "is-rey.nordu.net", ""},
        {"two letters of no country", "xe-1.zz.example.net", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SplitName split = split_name(c.name);
        PlaceLabels labels = find_place_labels(split, find_domain(split, OPERATOR_DOMAINS));
        EXPECT_EQ(own_label_country(labels), c.country);
    }
}

TEST(NameReading, MakeTokensJoinsWordsAcrossDashes)
{
    struct Case {
        const char *what, *name;
        const char *tokens; // "text@label"
    } cases[] = {
        {"runs of letters, label by label", "ae-1.cr6-lon1.gtt.net", "ae@0 cr@1 lon@1"},
        {"words joined across a dash", "new-york1.example.net", "new@0 newyork@0 york@0"},
        {"up to three words", "san-luis-obispo-ca.example.net",
         "san@0 sanluis@0 sanluisobispo@0 luis@0 luisobispo@0 luisobispoca@0 obispo@0 obispoca@0 "
         "ca@0"},
        {"not across a digit", "sv1-santa-clara.example.net", "sv@0 santa@0 santaclara@0 clara@0"},
        {"a single letter joins nothing", "c-mi.example.net", "c@0 mi@0"},
        {"nor does a role word", "10ge-khi1.example.net", "ge@0 khi@0"},
        {"a word before an address is none", "ool-18b8a0c1.pool-71-1-2-3.nyc.example.net", "nyc@2"},
        {"seven hex digits are no address", "ool-18b8a0c.example.net", "ool@0 b@0 a@0 c@0"},
        {"the domain holds no tokens", "level3.net", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SplitName split = split_name(c.name);
        std::vector<std::string> tokens;
        for (const NameToken &t : make_tokens(split, find_domain(split, OPERATOR_DOMAINS)))
            tokens.push_back(t.text + "@" + std::to_string(t.label));
        EXPECT_EQ(joined(tokens), c.tokens);
    }
}

// What reads more surely wins: an operator's own code over a CLLI-style
// code, a UN/LOCODE, a city's name of up to nine letters (a longer one over a
// shorter: ten letters weigh as a LOCODE), and an airport or metro code last,
// alike; a code of a length its kind never has is no reading.
TEST(NameReading, HintSpecificityByKindAndLength)
{
    struct Reading {
        HintKind kind;
        size_t length;
    };
    const Reading surest_first[] = {
        {HintKind::Operator, 3}, {HintKind::Clli, 6},    {HintKind::Locode, 5},
        {HintKind::City, 9},     {HintKind::City, 6},    {HintKind::City, 5},
        {HintKind::City, 4},     {HintKind::Airport, 3}, {HintKind::Clli, 4},
    };
    for (size_t i = 0; i + 1 < sizeof surest_first / sizeof surest_first[0]; i++) {
        const Reading &a = surest_first[i], &b = surest_first[i + 1];
        SCOPED_TRACE(std::string(1, (char)a.kind) + std::to_string(a.length) + " over " +
                     std::string(1, (char)b.kind) + std::to_string(b.length));
        EXPECT_GT(hint_specificity(a.kind, a.length), hint_specificity(b.kind, b.length));
        EXPECT_GT(hint_specificity(b.kind, b.length), 0);
    }
    EXPECT_EQ(hint_specificity(HintKind::Airport, 3), hint_specificity(HintKind::Metro, 3));
    EXPECT_EQ(hint_specificity(HintKind::City, 10), hint_specificity(HintKind::Locode, 5));
    const Reading none[] = {{HintKind::Clli, 7}, {HintKind::Clli, 5},    {HintKind::Locode, 4},
                            {HintKind::City, 3}, {HintKind::Airport, 4}, {HintKind::Airport, 2},
                            {HintKind::Metro, 2}};
    for (const Reading &r : none)
        EXPECT_EQ(hint_specificity(r.kind, r.length), 0)
            << (char)r.kind << " of " << r.length << " letters";
    // An operator's code is one at any length.
    EXPECT_GT(hint_specificity(HintKind::Operator, 8), hint_specificity(HintKind::Clli, 6));
}

// One line per row, sorted by key: key, kind, latitude, longitude, country,
// region, place, weight.
const char DICTIONARY[] = "# hopglobe place hints 1\n"
                          "ash\ta\t42.78\t-71.51\tUS\tNH\tNashua\t200000\n"
                          "ash@he.net\to\t39.04\t-77.49\tUS\tVA\tAshburn\t100000000\n"
                          "buffny\tc\t42.89\t-78.88\tUS\tNY\tBuffalo\t278349\n"
                          "buffny\tx\t42.89\t-78.88\tUS\tNY\tUnknown kind\t1\n"
                          "chic\tc\t41.85\t-87.65\tUS\tIL\tChicago\t2720546\n"
                          "dublin\tc\t39.81\t-85.21\tUS\tIN\tDublin\t790\n"
                          "dublin\tn\t53.35\t-6.26\tIE\tL\tDublin\t1024027\n"
                          "dublin\tn\t40.10\t-83.11\tUS\tOH\tDublin\t49328\n"
                          "fmtx*@he.net\to\t37.55\t-121.99\tUS\tCA\tFremont\t100000000\n"
                          "ibr\ta\t36.18\t140.41\tJP\t08\tOmitama\t246538\n"
                          "lon\tm\t51.51\t-0.13\tGB\tENG\tLondon\t100000000\n"
                          "sttlwa\tc\t47.61\t-122.33\tUS\tWA\tSeattle\t684451\n"
                          "ty@equinix.com\to\t35.68\t139.65\tJP\t13\tTokyo\t100000000\n"
                          "win\ta\t-22.36\t143.09\tAU\tQLD\tWinton Airport\t1238\n"
                          "xcr\ta\t48.78\t4.21\tFR\tGES\tVatry\t51257\n";

class NameLookup : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(data.file("hints.tsv"), DICTIONARY);
        printed([&] { hints = open_place_hints(data.file("hints.tsv").c_str()); });
        ASSERT_NE(hints, nullptr);
    }

    TempDir data;
    std::unique_ptr<PlaceHints> hints;
};

const char *reading_name(HintReading reading)
{
    switch (reading) {
    case HintReading::OperatorCode:
        return "code";
    case HintReading::WholeToken:
        return "whole";
    case HintReading::ClliPrefix:
        return "prefix";
    case HintReading::ClliSplit:
        return "split";
    }
    return "?";
}

// A reading as "token kind way label candidates".
std::string reading_text(const HintCandidates &h)
{
    return h.token + " " + (char)h.kind + " " + reading_name(h.reading) + " " +
           std::to_string(h.label) + " " + std::to_string(h.candidates.size());
}

TEST_F(NameLookup, LookUpTokensGivesEveryReadingWithAllItsCandidates)
{
    struct Case {
        const char *what, *name;
        const char *readings; // those with candidates, in order, "; " between
    } cases[] = {
        {"an operator's code before the generic one", "100ge0-1.core1.ash1.he.net",
         "ash o code 2 1; ash a whole 2 1"},
        {"a small town's airport is still a candidate here", "xe-0.win1.example.net",
         "win a whole 1 1"},
        {"one reading for each kind of a key", "as-0-0.bbr2.Dublin2.example.net",
         "dublin c whole 2 1; dublin n whole 2 2"},
        {"a full CLLI code read by its first six letters", "gig2-1-2.buffnyntw-pe02.example.net",
         "buffny c prefix 1 1"},
        {"a CLLI-style code split in two labels", "int1-s1-0.buff.ny.example.net",
         "buff.ny c split 1 1"},
        {"an operator's code by its first four letters", "ae1.fmtxb2.he.net", "fmtxb o code 1 1"},
        {"Equinix's metro codes in any name", "e3-9.ty-eqxty2-bb4.example.com", "eqxty o code 1 1"},
        {"role words are not looked up", "ae-1.core.example.net", ""},
        {"not under another operator's domain", "100ge0-1.core1.ash1.example.net",
         "ash a whole 2 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SplitName split = split_name(c.name);
        NameDomain domain = find_domain(split, hints->domains);
        std::vector<std::string> found;
        for (const HintCandidates &h :
             look_up_tokens(*hints, split, domain, make_tokens(split, domain)))
            if (!h.candidates.empty())
                found.push_back(reading_text(h));
        EXPECT_EQ(joined(found, "; "), c.readings);
    }
    // A row of a kind the reader does not know is none.
    std::vector<PlaceCandidate> rows = look_up_place_key(*hints, "buffny");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, HintKind::Clli);
}

// What the whole reader makes of a name: codes are read from whole tokens
// (runs of letters, words joined across dashes) and the splits operators
// write (a CLLI code's first six letters, a code in two labels, an
// operator's four-letter prefixes under its own domain), never from inside
// or the start of a longer word; router roles are no places.
TEST_F(NameLookup, CodesAreReadFromWholeTokensOnly)
{
    struct Case {
        const char *what, *name;
        const char *chosen; // "token place"; empty: none
    } cases[] = {
        {"a code at the start of a longer word", "core1.longbeach.example.net", ""},
        {"at its end", "xe-1.avalon2.example.net", ""},
        {"a word of its own", "lon-core1.example.net", "lon London, GB"},
        {"between digits", "r1lon2.example.net", "lon London, GB"},
        {"a CLLI code's place from a token of its length", "xe-1.sttlwamd01.example.net",
         "sttlwa Seattle, WA, US"},
        {"not from a longer word", "xe-1.sttlwaterfront.example.net", ""},
        {"nor from inside one", "xe-1.asttlwa.example.net", ""},
        {"an operator's prefix rule under its domain", "ae1.fmtxb2.he.net",
         "fmtxb Fremont, CA, US"},
        {"nowhere else", "ae1.fmtxb2.example.net", ""},
        {"a role word is no airport", "ae-1.xcr1.example.net", ""},
        {"the place beside it is read", "ae-1.ibr2.lon.example.net", "lon London, GB"},
        {"an operator's code before the generic one", "core1.ash1.he.net", "ash Ashburn, VA, US"},
        {"the generic one elsewhere", "core1.ash1.example.net", "ash Nashua, NH, US"},
        {"a large city's four letters", "xe-1.chic2.example.net", "chic Chicago, IL, US"},
        {"not against a country label", "xe-1.chic2.example.de", ""},
        {"the weakest reading: an airport code before it", "xe-1.lon.chic.example.net",
         "lon London, GB"},
        {"a listing's placeholder is no name", "Hidden lon privacy", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NameHint hint = {};
        int placed = choose_name_hint(read_name(hints.get(), c.name), nullptr, -1, &hint);
        EXPECT_EQ(placed ? std::string(hint.token) + " " + hint.place : "", c.chosen);
    }
}

PlaceCandidate place(const char *name, const char *country, const char *region, long weight,
                     double latitude = 0, double longitude = 0)
{
    PlaceCandidate c = {};
    c.latitude = latitude;
    c.longitude = longitude;
    snprintf(c.country, sizeof c.country, "%s", country);
    snprintf(c.region, sizeof c.region, "%s", region);
    snprintf(c.place, sizeof c.place, "%s", name);
    c.weight = weight;
    return c;
}

HintCandidates reading(const char *token, HintKind kind, HintReading way, int label,
                       std::vector<PlaceCandidate> candidates, const char *word = nullptr)
{
    for (PlaceCandidate &c : candidates)
        c.kind = kind;
    return {token,     word != nullptr ? word : token,
            kind,      way,
            label,     hint_specificity(kind, std::string(token).size()),
            candidates};
}

TEST(NameReading, PruneHintsTakesOutWhatTheLabelsRuleOut)
{
    const HintReading whole = HintReading::WholeToken;
    const HintKind airport = HintKind::Airport;
    PlaceCandidate winton = place("Winton", "AU", "QLD", 1238);
    PlaceCandidate nashua = place("Nashua", "US", "NH", 200000);
    PlaceCandidate tana = place("Antananarivo", "MG", "T", 2000000);
    struct Case {
        const char *what;
        std::vector<HintCandidates> in;
        PlaceLabels labels;
        const char *left; // "token kind way label candidates", "; " between
    } cases[] = {
        {"a small town's airport without its country",
         {reading("win", airport, whole, 1, {winton})},
         {},
         ""},
        {"with it", {reading("win", airport, whole, 1, {winton})}, {{"au"}, {}}, "win a whole 1 1"},
        {"or its state",
         {reading("win", airport, whole, 1, {winton})},
         {{"qld"}, {}},
         "win a whole 1 1"},
        {"an airport of another country than the labels say",
         {reading("ash", airport, whole, 1, {nashua})},
         {{"de"}, {}},
         ""},
        {"without a label it stands",
         {reading("ash", airport, whole, 1, {nashua})},
         {},
         "ash a whole 1 1"},
        {"a large airport stands against the top-level domain",
         {reading("tnr", airport, whole, 1, {tana})},
         {{"au"}, {}},
         "tnr a whole 1 1"},
        {"but not against a label of its own",
         {reading("tnr", airport, whole, 1, {tana})},
         {{"fi"}, {"fi"}},
         ""},
        {"only the ruled-out candidates go",
         {reading("ash", airport, whole, 1, {nashua, place("Ashby", "US", "MA", 3000)})},
         {},
         "ash a whole 1 1"},
        {"a short name of a small place",
         {reading("star", HintKind::City, whole, 1, {place("Star", "US", "ID", 11000)})},
         {},
         ""},
        {"of a large one it stands",
         {reading("oslo", HintKind::City, whole, 1, {place("Oslo", "NO", "03", 580000)})},
         {},
         "oslo n whole 1 1"},
        {"a large city's four letters against a country label",
         {reading("chic", HintKind::Clli, whole, 1, {place("Chicago", "US", "IL", 2720546)})},
         {{"de"}, {}},
         ""},
        {"four letters of two large cities of two countries say neither",
         {reading("nash", HintKind::Clli, whole, 1,
                  {place("Nashik", "IN", "16", 1289497), place("Nashville", "US", "TN", 601222)})},
         {},
         ""},
        {"unless one is three times the other",
         {reading("chic", HintKind::Clli, whole, 1,
                  {place("Chicago", "US", "IL", 2720546), place("Chiclayo", "PE", "14", 552508)})},
         {},
         "chic c whole 1 2"},
        {"or a label chooses",
         {reading("nash", HintKind::Clli, whole, 1,
                  {place("Nashik", "IN", "16", 1289497), place("Nashville", "US", "TN", 601222)})},
         {{"tn"}, {"tn"}},
         "nash c whole 1 1"},
        {"or in its state",
         {reading("chic", HintKind::Clli, whole, 1, {place("Chicago", "US", "IL", 2720546)})},
         {{"il"}, {"il"}},
         "chic c whole 1 1"},
        {"a reading of no specificity",
         {reading("buffn", HintKind::Clli, whole, 1, {place("Buffalo", "US", "NY", 278349)})},
         {},
         ""},
        {"a CLLI prefix of a token read whole",
         {reading("richmond", HintKind::City, whole, 1, {place("Richmond", "US", "VA", 226610)}),
          reading("richmo", HintKind::Clli, HintReading::ClliPrefix, 1,
                  {place("Richmond", "US", "MO", 5797)}, "richmond")},
         {},
         "richmond n whole 1 1"},
        {"a CLLI prefix stands for no other kind",
         {reading("buffny", HintKind::Clli, HintReading::ClliPrefix, 1,
                  {place("Buffalo", "US", "NY", 278349)}, "buffnyntw"),
          reading("buffny", HintKind::City, HintReading::ClliPrefix, 1,
                  {place("Buffny", "US", "NY", 278349)}, "buffnyntw")},
         {},
         "buffny c prefix 1 1"},
        {"a CLLI-style code that is the name of a larger city",
         {reading("dublin", HintKind::Clli, whole, 2, {place("Dublin", "US", "IN", 790)}),
          reading("dublin", HintKind::City, whole, 2, {place("Dublin", "IE", "L", 1024027)})},
         {},
         "dublin n whole 2 1"},
        {"of a smaller one it stands",
         {reading("londen", HintKind::Clli, whole, 1, {place("London", "GB", "ENG", 7556900)}),
          reading("londen", HintKind::City, whole, 1, {place("Londen", "XX", "", 100)})},
         {},
         "londen c whole 1 1; londen n whole 1 1"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        prune_hints(c.in, c.labels);
        std::vector<std::string> left;
        for (const HintCandidates &h : c.in)
            left.push_back(reading_text(h));
        EXPECT_EQ(joined(left, "; "), c.left);
    }
    // A reading's weight is that of its largest candidate left.
    std::vector<HintCandidates> hints = {
        reading("ash", airport, whole, 1, {place("Ashby", "US", "MA", 3000), nashua, winton})};
    prune_hints(hints, {});
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].weight, 200000);
}

// A reading after pruning: its weight that of its largest candidate.
HintCandidates pruned(const char *token, HintKind kind, int label,
                      std::vector<PlaceCandidate> candidates)
{
    HintCandidates h = reading(token, kind, HintReading::WholeToken, label, candidates);
    for (const PlaceCandidate &c : h.candidates)
        h.weight = std::max(h.weight, c.weight);
    return h;
}

TEST(NameReading, ChooseNameHintTakesTheMostSpecificPossiblePlace)
{
    const HintKind city = HintKind::City, airport = HintKind::Airport;
    PlaceCandidate lhr = place("London", "GB", "ENG", 2000000, 51.47, -0.46);
    PlaceCandidate syd = place("Sydney", "AU", "NSW", 2000000, -33.95, 151.18);
    PlaceCandidate birmingham_gb = place("Birmingham", "GB", "ENG", 984333, 52.48, -1.89);
    PlaceCandidate birmingham_al = place("Birmingham", "US", "AL", 212237, 33.52, -86.80);
    PlaceCandidate clara_cu = place("Santa Clara", "CU", "16", 250512, 22.41, -79.96);
    PlaceCandidate clara_ca = place("Santa Clara", "US", "CA", 126215, 37.35, -121.96);
    PlaceCandidate dublin_ie = place("Dublin", "IE", "L", 1024027, 53.35, -6.26);
    PlaceCandidate dublin_oh = place("Dublin", "US", "OH", 49328, 40.10, -83.11);
    // The hop before, placed; the hop read is hop 2.
    struct Before {
        double latitude, longitude;
        int ping_ms; // of the hop read; -1: no list at all
    };
    const Before none = {0, 0, -1};
    const Before san_jose = {37.34, -121.89, 0}, columbus = {39.96, -83.0, 0};
    const Before dallas_10ms = {32.78, -96.8, 10}, dallas_90ms = {32.78, -96.8, 90};
    struct Case {
        const char *what;
        std::vector<HintCandidates> hints;
        PlaceLabels labels;
        Before before;
        const char *chosen; // "token place"; empty: none
    } cases[] = {
        {"the more specific reading",
         {pruned("lhr", airport, 0, {lhr}),
          pruned("londen", HintKind::Clli, 0, {place("London", "GB", "ENG", 100)})},
         {},
         none,
         "londen London, GB"},
        {"of equals the one nearer the domain",
         {pruned("lhr", airport, 0, {lhr}), pruned("syd", airport, 1, {syd})},
         {},
         none,
         "syd Sydney, NSW, AU"},
        {"of equals at one label the larger place",
         {pruned("syd", airport, 1, {place("Sydney", "AU", "NSW", 1000)}),
          pruned("lhr", airport, 1, {lhr})},
         {},
         none,
         "lhr London, GB"},
        {"the largest candidate",
         {pruned("birmingham", city, 1, {birmingham_al, birmingham_gb})},
         {},
         none,
         "birmingham Birmingham, GB"},
        {"the one in a labelled state",
         {pruned("birmingham", city, 1, {birmingham_gb, birmingham_al})},
         {{"al"}, {"al"}},
         none,
         "birmingham Birmingham, AL, US"},
        {"a label no candidate has changes nothing",
         {pruned("birmingham", city, 1, {birmingham_al, birmingham_gb})},
         {{"jp"}, {"jp"}},
         none,
         "birmingham Birmingham, GB"},
        {"of two about as large, the one nearer the hop before",
         {pruned("santaclara", city, 2, {clara_cu, clara_ca})},
         {},
         san_jose,
         "santaclara Santa Clara, CA, US"},
        {"without a hop before, the larger",
         {pruned("santaclara", city, 2, {clara_ca, clara_cu})},
         {},
         none,
         "santaclara Santa Clara, CU"},
        {"twenty times as large wins however near the other",
         {pruned("dublin", city, 1, {dublin_oh, dublin_ie})},
         {},
         columbus,
         "dublin Dublin, IE"},
        {"the round-trip time rules the larger out",
         {pruned("birmingham", city, 1, {birmingham_gb, birmingham_al})},
         {},
         dallas_10ms,
         "birmingham Birmingham, AL, US"},
        {"with time enough it stands",
         {pruned("birmingham", city, 1, {birmingham_gb, birmingham_al})},
         {},
         dallas_90ms,
         "birmingham Birmingham, GB"},
        {"a reading ruled out gives way to the next",
         {pruned("londen", HintKind::Clli, 1, {place("London", "GB", "ENG", 100, 51.51, -0.13)}),
          pruned("birmingham", city, 0, {birmingham_al})},
         {},
         dallas_10ms,
         "birmingham Birmingham, AL, US"},
        {"a labelled place ruled out: not another instead",
         {pruned("birmingham", city, 1, {birmingham_gb, birmingham_al})},
         {{"uk"}, {"uk"}},
         dallas_10ms,
         ""},
        {"nothing to read", {}, {}, none, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostList list = {};
        list[0].valid = 1;
        list[0].latitude = c.before.latitude;
        list[0].longitude = c.before.longitude;
        list[0].info_source = SOURCE_PERSONAL;
        list[0].ping_ms = 1;
        list[1].valid = 1;
        list[2].valid = 1;
        list[2].ping_ms = c.before.ping_ms;
        NameReading reading{c.labels, c.hints, {}, {}};
        NameHint hint = {};
        int placed = choose_name_hint(reading, c.before.ping_ms < 0 ? nullptr : list, 2, &hint);
        EXPECT_EQ(placed, c.chosen[0] != '\0');
        if (placed) {
            EXPECT_EQ(std::string(hint.token) + " " + hint.place, c.chosen);
        }
    }
}

// How a chosen place is named: with its state or province in the countries
// whose routers say it.
TEST(NameReading, ChooseNameHintNamesThePlace)
{
    struct Case {
        PlaceCandidate candidate;
        const char *named;
    } cases[] = {
        {place("Seattle", "US", "WA", 1, 47.61, -122.33), "Seattle, WA, US"},
        {place("Toronto", "CA", "ON", 1), "Toronto, ON, CA"},
        {place("Sydney", "AU", "NSW", 1), "Sydney, NSW, AU"},
        {place("Hamburg", "DE", "HH", 1), "Hamburg, DE"},
        {place("Qionghai", "US", "46", 1), "Qionghai, US"},
        {place("Nowhere", "", "", 1), "Nowhere"},
    };
    for (const Case &c : cases) {
        NameReading reading{{}, {pruned("xyz", HintKind::Airport, 0, {c.candidate})}, {}, {}};
        NameHint hint = {};
        ASSERT_EQ(choose_name_hint(reading, nullptr, -1, &hint), 1);
        EXPECT_STREQ(hint.place, c.named);
        EXPECT_DOUBLE_EQ(hint.latitude, c.candidate.latitude);
        EXPECT_DOUBLE_EQ(hint.longitude, c.candidate.longitude);
    }
}

} // namespace
