// Whole listings as the tools print them and as people paste them, one
// fixture per kind and variant (tests/trace/listings/NAME.txt), each read as
// the runner reads it: every row must be the one in NAME.rows, "name
// address ms AS responders" separated by tabs.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locate/resolver.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "support/hook_recorder.h"
#include "trace/listing_formats.h"
#include "trace/trace.h"
#include "trace/trace_line.h"

namespace {

const std::string FIXTURES = HOPGLOBE_SOURCE_DIR "/tests/trace/listings";

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> fixture_names()
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(FIXTURES.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string file = entry->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
                names.push_back(file.substr(0, file.size() - 4));
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

HostList records;

// The rows the listing gives, in the layout of the .rows files.
std::vector<std::string> rows_of(const std::string &listing)
{
    memset(records, 0, sizeof records);
    ListingContext context; // each listing starts with nothing told
    LineAssembler lines;
    for (char c : listing)
        if (lines.feed(c))
            store_listing_line(lines.line(), records, context);
    if (lines.finish())
        store_listing_line(lines.line(), records, context);
    std::vector<std::string> rows;
    for (int i = 0; i < HOST_LIST_SIZE && records[i].valid; i++) {
        const HostRecord &r = records[i];
        rows.push_back(std::string(r.name) + "\t" + r.address + "\t" + std::to_string(r.ping_ms) +
                       "\t" + std::to_string(r.listing.as_number) + "\t" + r.listing.responders);
    }
    return rows;
}

TEST(ListingFixtures, EveryKindGivesItsRows)
{
    clear_recorded_hooks();
    std::vector<std::string> names = fixture_names();
    ASSERT_GE(names.size(), 20u);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::vector<std::string> expected;
        std::istringstream rows(file_text(FIXTURES + "/" + name + ".rows"));
        for (std::string row; std::getline(rows, row);)
            expected.push_back(row);
        ASSERT_FALSE(expected.empty()) << "no rows file";
        EXPECT_EQ(rows_of(file_text(FIXTURES + "/" + name + ".txt")), expected);
    }
}

// The target each listing's heading names, read by a trace of the file as
// Open listing reads it; "" for those that name none (tracepath, mtr's
// report, whose "HOST:" is the machine it ran on, tables of hops), whose
// route keeps the file's name.
TEST(ListingFixtures, EveryKindNamesItsTarget)
{
    const std::map<std::string, std::string> named = {
        {"busybox", "www.example.com"},
        {"cisco-ios", "203.0.113.80"},
        {"cisco-iosxr", "203.0.113.80"},
        {"linux", "www.example.com"},
        {"linux-A", "www.example.com"},
        {"linux-A-n", "203.0.113.80"},
        {"linux-masked", "www.example.com"},
        {"linux-n", "203.0.113.80"},
        {"macos", "www.example.com"},
        {"macos-a", "www.example.com"},
        {"macos-n", "203.0.113.80"},
        {"mtr-json", "www.example.com"},
        {"mtr-json-old", "www.example.com"},
        {"mtr-screen", "www.example.com"},
        {"mtr-screen-z", "203.0.113.80"},
        {"nexttrace", "203.0.113.10"},
        {"nexttrace-names", "203.0.113.8"},
        {"nexttrace-no-tty", "203.0.113.196"},
        {"paste-chat-escaped", "www.example.com"},
        {"paste-code-comments", "www.example.com"},
        {"paste-crlf-nbsp", "www.example.com"},
        {"paste-markdown-indent", "www.example.com"},
        {"paste-markdown-links", "www.example.com"},
        {"paste-markdown-tracert", "www.g.example.jp"},
        {"paste-one-line-linux", "www.example.com"},
        {"paste-one-line-tracert", "www.example.com"},
        {"paste-one-line-tracert-zh", "www.example.com"},
        {"paste-placeholders", "www.example.com"},
        {"paste-quoted-mail", "www.example.com"},
        {"paste-removed-hosts", "www.example.com"},
        {"paste-stars-stripped", "www.example.com"},
        {"pathping", "www.example.com"},
        {"traceproto", "www.example.com"},
        {"traceroute6", "www.example.com"},
        {"tracert", "www.example.com"},
        {"tracert-d", "203.0.113.80"},
        {"tracert-de", "www.example.com"},
        {"tracert-es", "www.example.com"},
        {"tracert-fr", "www.example.fr"},
        {"tracert-ipv6-de", "www.example.com"},
        {"tracert-ja", "www.example.jp"},
        {"tracert-placeholders", "www.example.com"},
        {"tracert-ru", "www.example.com"},
        {"tracert-ru-cp866", "www.example.com"},
        {"tracert-zh", "www.example.com"},
        {"tracert-zh-gbk", "www.example.com"},
        {"tracetcp", "www.example.com"},
        {"tracetcp-spaces", "www.example.com"},
    };
    clear_recorded_hooks();
    Trace trace;
    for (const std::string &name : fixture_names()) {
        SCOPED_TRACE(name);
        std::string file = name + ".txt";
        int fd = open((FIXTURES + "/" + file).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        begin_trace(trace, trace_of_listing(fd, file.c_str()));
        while (trace.trace_stream_open())
            g_main_context_iteration(nullptr, TRUE);
        auto target = named.find(name);
        std::string expected = target == named.end() ? "" : target->second;
        EXPECT_EQ(trace.listing_target(), expected);
        EXPECT_STREQ(trace.route_target(), expected.empty() ? file.c_str() : expected.c_str());
        EXPECT_STREQ(trace.trace_target(), file.c_str()) << "the window names the file";
    }
}

// Every field of a record, for comparing two readings of a listing.
std::string record_text(const HostRecord &r)
{
    std::ostringstream out;
    out << r.valid << " " << r.latitude << " " << r.longitude << " " << r.info_source << " ["
        << r.name << "] [" << r.info << "] [" << r.address << "] " << r.ping_ms << " " << r.selected
        << " " << r.answered << " [" << r.listing.best_time << "] [" << r.listing.responders << "] "
        << r.listing.as_number << " " << r.place.database << " [" << r.place.hint << "] "
        << r.place.info_is_own_text << " " << r.as.number << " [" << r.as.name << "] "
        << r.as.origin;
    return out.str();
}

// The records of a listing read and located as a trace does (the built-in
// country table places names by their suffix) with the messages in language.
std::vector<std::string> records_in(const char *language, const std::string &listing)
{
    setenv("LC_ALL", "C.UTF-8", 1); // the C locale would ignore LANGUAGE
    setenv("LANGUAGE", language, 1);
    start_message_catalogue(HOPGLOBE_BUILD_DIR "/locale");
    rows_of(listing);
    LocationSources no_tables;
    std::vector<std::string> texts;
    for (int i = 0; i < HOST_LIST_SIZE && records[i].valid; i++) {
        if (records[i].answered)
            locate_record(no_tables, records, i);
        texts.push_back(record_text(records[i]));
    }
    return texts;
}

// A record says what the listing said and where the hop is, never a text in
// the user's language: every listing gives the same records under Swedish
// as under C, silent hops and unplaced ones included.
TEST(ListingFixtures, RecordsAreTheSameInEveryLanguage)
{
    clear_recorded_hooks();
    records_in("sv", "");
    ASSERT_STREQ(_("No response"), "Inget svar") << "the Swedish catalogue is not in use";
    bool silent = false, unplaced = false, by_suffix = false;
    for (const std::string &name : fixture_names()) {
        SCOPED_TRACE(name);
        std::string listing = file_text(FIXTURES + "/" + name + ".txt");
        std::vector<std::string> swedish = records_in("sv", listing);
        for (int i = 0; i < HOST_LIST_SIZE && records[i].valid; i++) {
            silent = silent || !records[i].answered;
            unplaced = unplaced || (records[i].answered && records[i].info_source == SOURCE_NONE);
            by_suffix = by_suffix || records[i].info_source == SOURCE_SUFFIX;
        }
        EXPECT_EQ(swedish, records_in("", listing));
    }
    EXPECT_TRUE(silent && unplaced && by_suffix) << "the listings hold every kind of hop";
    setenv("LANGUAGE", "", 1);
    setlocale(LC_ALL, "C");
}

} // namespace
