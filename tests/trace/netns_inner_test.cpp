// Run by trace_netns_test inside the first namespace of its route: the real
// traceroute through two routers, read into the real hop list.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "app/main_window.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "support/mmdb_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "dialogs/listing_dialogs.h"
#include "trace/netns_route.h"
#include "trace/trace_fixture.h"
#include "trace/trace.h"

TEST(NetnsRoute, EveryHopIsARow)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    begin_trace(window_trace(), trace_of_target(NETNS_TARGET));
    ASSERT_TRUE(wait_until([] { return !window_trace().trace_stream_open(); }, 30000));

    std::vector<Row> expected;
    for (int i = 0; i < NETNS_HOP_COUNT; i++)
        expected.push_back({std::to_string(i), NETNS_HOPS[i].name, NETNS_HOPS[i].address});
    EXPECT_EQ(hop_rows(), expected);
    EXPECT_EQ(window_trace().hop_count(), NETNS_HOP_COUNT);
    for (int i = 0; i < NETNS_HOP_COUNT; i++) {
        EXPECT_STREQ(window_trace().hop_record(i).name, NETNS_HOPS[i].name);
        EXPECT_STREQ(window_trace().hop_record(i).address, NETNS_HOPS[i].address);
    }
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_TRUE(file_exists("tracelog")) << "traceroute's errors go to the working directory";
}

namespace {

// The listing a command prints, saved where the test can open it.
std::string listing_of(const std::string &program, const std::vector<std::string> &args,
                       const std::string &path)
{
    RunOptions options;
    options.timeout_seconds = 60;
    RunResult run = run_command(program, args, options);
    EXPECT_EQ(run.exit_code, 0) << program << ": " << run.err;
    EXPECT_TRUE(write_file(path, run.out));
    return run.out;
}

std::vector<Row> rows_of_file(const std::string &path)
{
    open_listing_file(window_trace(), path.c_str());
    EXPECT_TRUE(wait_until([] { return !window_trace().trace_stream_open(); }, 10000));
    return hop_rows();
}

} // namespace

// The same route through mtr's two reports and tracepath: opened as listings
// they give the rows and places traceroute's own listing gives. The narrow
// report has no room for the addresses and shows the names alone.
TEST(NetnsListings, MtrAndTracepathGiveTheTracerouteRows)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    TempDir dir;
    listing_of("traceroute", {"-q", "2", "-w", "20", NETNS_TARGET}, dir.file("traceroute.txt"));
    std::vector<Row> expected = rows_of_file(dir.file("traceroute.txt"));
    ASSERT_EQ(expected.size(), (size_t)NETNS_HOP_COUNT);
    EXPECT_EQ(expected.back(), (Row{"2", NETNS_HOPS[2].name, NETNS_HOPS[2].address}));
    std::vector<HostRecord> places(window_trace().host_records(),
                                   window_trace().host_records() + NETNS_HOP_COUNT);
    std::vector<Row> names_only = expected;
    for (Row &row : names_only)
        row.address = "";

    struct {
        const char *program;
        std::vector<std::string> args;
        const std::vector<Row> &rows;
    } listings[] = {
        {"mtr", {"--report", "-c", "2", NETNS_TARGET}, names_only},
        {"mtr", {"--report-wide", "-b", "-c", "2", NETNS_TARGET}, expected},
        {"tracepath", {"-b", NETNS_TARGET}, expected},
    };
    for (const auto &l : listings) {
        std::string path = dir.file("listing.txt");
        std::string text = listing_of(l.program, l.args, path);
        SCOPED_TRACE(std::string(l.program) + " " + l.args[0] + ":\n" + text);
        EXPECT_EQ(rows_of_file(path), l.rows);
        ASSERT_EQ(window_trace().hop_count(), NETNS_HOP_COUNT);
        for (int i = 0; i < NETNS_HOP_COUNT; i++) {
            EXPECT_EQ(window_trace().hop_record(i).latitude, places[i].latitude) << "hop " << i;
            EXPECT_EQ(window_trace().hop_record(i).longitude, places[i].longitude) << "hop " << i;
            EXPECT_EQ(window_trace().hop_record(i).info_source, places[i].info_source)
                << "hop " << i;
        }
    }
}

// Numeric listings ("traceroute -n"), one of them started late ("-f 2"):
// every row holds its hop's address, row i is record i, and the hops the
// listing does not show are silent rows before it.
TEST(NetnsNumeric, EveryRowHoldsItsAddress)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    TempDir dir;
    std::vector<Row> numeric;
    for (int i = 0; i < NETNS_HOP_COUNT; i++)
        numeric.push_back({std::to_string(i), NETNS_HOPS[i].address, NETNS_HOPS[i].address});

    std::string text = listing_of("traceroute", {"-n", "-q", "2", "-w", "20", NETNS_TARGET},
                                  dir.file("numeric.txt"));
    SCOPED_TRACE(text);
    EXPECT_EQ(rows_of_file(dir.file("numeric.txt")), numeric);
    ASSERT_EQ(window_trace().hop_count(), NETNS_HOP_COUNT);
    for (int i = 0; i < NETNS_HOP_COUNT; i++) {
        EXPECT_STREQ(window_trace().hop_record(i).name, NETNS_HOPS[i].address);
        EXPECT_STREQ(window_trace().hop_record(i).address, NETNS_HOPS[i].address);
    }

    std::string late = listing_of(
        "traceroute", {"-n", "-f", "2", "-q", "2", "-w", "20", NETNS_TARGET}, dir.file("late.txt"));
    SCOPED_TRACE(late);
    std::vector<Row> from_two = numeric;
    from_two[0] = {"0", "No response", "No response"};
    EXPECT_EQ(rows_of_file(dir.file("late.txt")), from_two);
    ASSERT_EQ(window_trace().hop_count(), NETNS_HOP_COUNT);
    EXPECT_EQ(window_trace().hop_record(0).info_source, 0);
    EXPECT_STREQ(window_trace().hop_record(1).address, NETNS_HOPS[1].address);
}

// The IPv6 chain (names that no built-in site matches), traced by the real
// traceroute with the IPv6 target as it stands, every hop placed by an IP
// geolocation database; then the same route's listing read from standard
// input, as --stdio reads it.
TEST(NetnsRoute6, EveryHopIsARowPlacedByTheDatabase)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    TempDir dir;
    // Places the hops' times (well under a millisecond here) allow: within
    // 500 km of the first.
    const double latitudes[] = {59.33, 59.86, 59.61};
    const double longitudes[] = {18.07, 17.64, 16.55};
    ASSERT_TRUE(write_mmdb(
        dir.file("route6.mmdb"), 6, "Route",
        {{"2001:db8:201:1::/64", R"({"latitude":59.33,"longitude":18.07,"city":"Stockholm"})"},
         {"2001:db8:201:2::/64", R"({"latitude":59.86,"longitude":17.64,"city":"Uppsala"})"},
         {"2001:db8:201:3::/64", R"({"latitude":59.61,"longitude":16.55,"city":"Vasteras"})"}}));
    ASSERT_EQ(window_sources().geoip.open(dir.file("route6.mmdb").c_str()), 1);

    std::vector<Row> expected;
    for (int i = 0; i < NETNS_HOP_COUNT; i++)
        expected.push_back({std::to_string(i), NETNS6_HOPS[i].name, NETNS6_HOPS[i].address});
    auto check_hops = [&] {
        EXPECT_EQ(hop_rows(), expected);
        ASSERT_EQ(window_trace().hop_count(), NETNS_HOP_COUNT);
        for (int i = 0; i < NETNS_HOP_COUNT; i++) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(window_trace().hop_record(i).name, NETNS6_HOPS[i].name);
            EXPECT_STREQ(window_trace().hop_record(i).address, NETNS6_HOPS[i].address);
            EXPECT_EQ(window_trace().hop_record(i).info_source, SOURCE_GEOIP);
            EXPECT_DOUBLE_EQ(window_trace().hop_record(i).latitude, latitudes[i]);
            EXPECT_DOUBLE_EQ(window_trace().hop_record(i).longitude, longitudes[i]);
        }
    };

    begin_trace(window_trace(), trace_of_target(NETNS6_TARGET));
    ASSERT_TRUE(wait_until([] { return !window_trace().trace_stream_open(); }, 30000));
    check_hops();
    EXPECT_EQ(window_trace().trace_running(), 0);

    RunOptions options;
    options.timeout_seconds = 60;
    RunResult listing = run_command("traceroute", {"-q", "2", "-w", "20", NETNS6_TARGET}, options);
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    ASSERT_TRUE(write_file(dir.file("listing6.txt"), listing.out));
    gtk_clist_clear(GTK_CLIST(the_window().hop_list));
    window_trace().reset_host_list();
    StandardInput input(StandardInput::File{dir.file("listing6.txt")});
    ASSERT_TRUE(input.opened());
    window_trace().start_trace(1);
    bool ended = wait_until([] { return !window_trace().trace_stream_open(); }, 10000);
    input.restore();
    ASSERT_TRUE(ended);
    SCOPED_TRACE(listing.out);
    check_hops();
    window_sources().geoip = GeoipDatabases();
}

namespace {

// Traces NETNS_SILENT_TARGET with the given -w and silent hops that end
// it; returns the seconds it took.
double trace_into_silence(int wait, int max_silent)
{
    window_trace().set_trace_wait(wait);
    window_trace().set_max_silent(max_silent);
    gint64 start = g_get_monotonic_time();
    begin_trace(window_trace(), trace_of_target(NETNS_SILENT_TARGET));
    EXPECT_TRUE(wait_until([] { return !window_trace().trace_stream_open(); }, 50000));
    double took = (g_get_monotonic_time() - start) / 1e6;
    window_trace().set_trace_wait(TRACE_WAIT_DEFAULT);
    window_trace().set_max_silent(TRACE_MAX_SILENT_DEFAULT);
    return took;
}

} // namespace

// A target beyond which nothing answers: the two routers, then the trace
// ends with the fifth silent hop, the rows stopping there, as soon as those
// hops' probes have waited once. Without the limit it goes on to hop 30.
TEST(NetnsSilent, TraceEndsWithTheFifthSilentHop)
{
    ASSERT_NE(getenv(NETNS_INNER_FLAG), nullptr) << "run by trace_netns_test only";
    open_main_window();
    const int wait = 2;
    double took = trace_into_silence(wait, TRACE_MAX_SILENT_DEFAULT);
    std::vector<Row> expected;
    for (int i = 0; i < 2; i++)
        expected.push_back({std::to_string(i), NETNS_HOPS[i].name, NETNS_HOPS[i].address});
    for (int i = 2; i < 7; i++)
        expected.push_back({std::to_string(i), "No response", "No response"});
    EXPECT_EQ(hop_rows(), expected);
    EXPECT_EQ(window_trace().trace_running(), 0);
    EXPECT_EQ(progress_text(), " ");
    EXPECT_LT(took, wait + 1.5) << "more than one wait";

    trace_into_silence(1, 0);
    std::vector<Row> rows = hop_rows();
    ASSERT_EQ(rows.size(), (size_t)HOST_LIST_SIZE);
    EXPECT_EQ(rows.back(), (Row{"29", "No response", "No response"}));
}
