// Mapped files changed under the program: the IP geolocation databases (and
// the IP-to-AS table, and a place-hint dictionary with its index) are
// mapped, and the README tells users to copy files into ~/.hopglobe/. A
// database truncated in place killed the program with SIGBUS at its next
// lookup; now the change is noticed before the lookup (or the fault caught
// during it), the database is dropped with one line, and the others answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include <sched.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "db/db_paths.h"
#include "db/mapped_files.h"
#include "locate/as_table.h"
#include "locate/geoip.h"
#include "locate/location_sources.h"
#include "locate/name_hints.h"
#include "support/mmdb_fixture.h"
#include "support/printed.h"
#include "support/temp_dir.h"
#include "trace/trace.h"

namespace {

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Two databases of 192.0.2.0/24 written and opened in this order, first at
// 10, 20 and second at 30, 40: the first answers.
void open_two_databases(const std::string &first, const std::string &second,
                        GeoipDatabases &databases)
{
    std::string error;
    ASSERT_TRUE(write_mmdb(first, 4, "first",
                           {{"192.0.2.0/24", R"({"latitude": 10.0, "longitude": 20.0})"}}, &error))
        << error;
    ASSERT_TRUE(write_mmdb(second, 4, "second",
                           {{"192.0.2.0/24", R"({"latitude": 30.0, "longitude": 40.0})"}}, &error))
        << error;
    printed([&] {
        databases.open(first.c_str());
        databases.open(second.c_str());
    });
    GeoipAnswer answer = {};
    ASSERT_EQ(databases.lookup("192.0.2.7", &answer), 1);
    EXPECT_EQ(answer.database, 0);
}

struct Touch {
    const volatile char *byte;
    char seen;
};
void touch(void *data)
{
    Touch &t = *(Touch *)data;
    t.seen = *t.byte;
}

// The file truncated between the check and the read: the read's SIGBUS,
// which ended the program, is caught and the file dropped, once.
TEST(MappedFiles, FaultOfATruncatedMappingIsCaught)
{
    TempDir dir;
    std::string path = dir.file("table.bin");
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    ASSERT_TRUE(write_file(path, std::string(3 * page, 'x')));
    int fd = open(path.c_str(), O_RDONLY);
    void *map = mmap(nullptr, 3 * page, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(map, MAP_FAILED);
    int handle = watch_mapped_file(path.c_str(), "test table", map, 3 * page);
    ASSERT_GE(handle, 0);
    Touch before = {(const char *)map + 2 * page, 0};
    ASSERT_TRUE(read_mapped(handle, touch, &before));
    EXPECT_EQ(before.seen, 'x');

    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    Touch after = {(const char *)map + 2 * page, 0};
    bool read = true;
    std::string out = printed([&] { read = read_mapped(handle, touch, &after); });
    EXPECT_FALSE(read);
    EXPECT_EQ(count_of(out, "Dropped the test table " + path), 1u) << out;
    out = printed([&] { EXPECT_FALSE(mapped_file_usable(handle)); });
    EXPECT_EQ(out, "") << "dropped twice";
    // The way back from the fault leaves SIGBUS blocked in the handler's
    // mask unless it is restored: a second fault would then end the program.
    out = printed([&] { EXPECT_FALSE(read_mapped(handle, touch, &after)); });
    EXPECT_EQ(out, "") << "dropped twice";
    EXPECT_TRUE(mapped_file_dropped(handle));
    forget_mapped_file(handle);
    munmap(map, 3 * page);
}

// Each way a database file changes: the first database is dropped with one
// line at the next trace's first lookup, which the second database answers;
// About's note names it.
TEST(MappedFiles, ChangedGeolocationDatabaseIsDroppedAndTheNextAnswers)
{
    struct Case {
        const char *change;
        void (*make)(const std::string &path);
    } cases[] = {
        {"truncated", [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 16), 0); }},
        {"rewritten in place, same size",
         [](const std::string &path) {
             std::string text = read_file(path);
             int fd = open(path.c_str(), O_WRONLY);
             std::string zeros(text.size() / 2, '\0');
             ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), 0), (ssize_t)zeros.size());
             close(fd);
         }},
        {"removed", [](const std::string &path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
        {"replaced by another file",
         [](const std::string &path) {
             std::string text = read_file(path);
             ASSERT_TRUE(write_file(path + ".new", text));
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        TempDir dir;
        std::string first = dir.file("first.mmdb"), second = dir.file("second.mmdb");
        GeoipDatabases databases;
        ASSERT_NO_FATAL_FAILURE(open_two_databases(first, second, databases));
        GeoipAnswer answer = {};

        c.make(first);
        recheck_mapped_files(); // a new trace begins
        std::string out = printed([&] {
            EXPECT_EQ(databases.lookup("192.0.2.7", &answer), 1);
            EXPECT_EQ(databases.lookup("192.0.2.8", &answer), 1);
        });
        EXPECT_EQ(answer.database, 1);
        EXPECT_EQ(answer.latitude, 30.0);
        EXPECT_EQ(count_of(out, "Dropped the IP geolocation database " + first + ":"), 1u) << out;
        EXPECT_EQ(databases.dropped(0), 1);
        EXPECT_EQ(databases.dropped(1), 0);
        EXPECT_STREQ(databases.name(0), "first.mmdb");
        EXPECT_EQ(databases.dropped_lines(),
                  std::vector<std::string>{dropped_file_line("IP geolocation database", first)});
    }
}

// Within a trace the file is looked at once per burst of lookups: a change
// made after the burst's check is seen by a lookup of a later burst,
// without a new trace.
TEST(MappedFiles, ChangeIsSeenByALaterBurst)
{
    TempDir dir;
    std::string first = dir.file("first.mmdb"), second = dir.file("second.mmdb");
    GeoipDatabases databases;
    ASSERT_NO_FATAL_FAILURE(open_two_databases(first, second, databases));
    GeoipAnswer answer = {};

    // Replaced by another file: the old mapping still reads, so only the
    // file's stamp tells. Lookups go on until one sees it.
    ASSERT_TRUE(write_file(first + ".new", read_file(first)));
    ASSERT_EQ(rename((first + ".new").c_str(), first.c_str()), 0);
    std::string out = printed([&] {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (databases.lookup("192.0.2.7", &answer) == 1 && answer.database == 0 &&
               std::chrono::steady_clock::now() < give_up)
            sched_yield();
    });
    EXPECT_EQ(answer.database, 1);
    EXPECT_EQ(databases.dropped(0), 1);
    EXPECT_EQ(count_of(out, "Dropped the IP geolocation database " + first + ":"), 1u) << out;
}

// The IP-to-AS table is mapped too: one truncated under the program was a
// SIGBUS at the next hop's lookup. It is dropped with one line and the next
// table answers.
TEST(MappedFiles, TruncatedAsTableIsDroppedAndTheNextAnswers)
{
    TempDir dir;
    ASSERT_TRUE(write_file(dir.file("first.csv"), "192.0.2.0,192.0.2.255,64496,First\n"));
    ASSERT_TRUE(write_file(dir.file("second.csv"), "192.0.2.0,192.0.2.255,64497,Second\n"));
    std::string error;
    AsTables tables;
    for (const char *name : {"first", "second"}) {
        ASSERT_TRUE(build_as_table({dir.file(name + std::string(".csv"))},
                                   dir.file(name + std::string(".table")), &error))
            << error;
        printed([&] { ASSERT_EQ(tables.open(dir.file(name + std::string(".table")).c_str()), 1); });
    }
    AsAnswer answer = {};
    ASSERT_EQ(tables.lookup("192.0.2.1", &answer), 1);
    EXPECT_EQ(answer.number, 64496u);

    ASSERT_EQ(truncate(dir.file("first.table").c_str(), 0), 0);
    std::string out = printed([&] {
        EXPECT_EQ(tables.lookup("192.0.2.1", &answer), 1);
        EXPECT_EQ(tables.lookup("192.0.2.2", &answer), 1);
    });
    EXPECT_EQ(answer.number, 64497u);
    EXPECT_STREQ(answer.name, "Second");
    EXPECT_EQ(count_of(out, "Dropped the IP-to-AS table " + dir.file("first.table") + ":"), 1u)
        << out;
    EXPECT_EQ(tables.dropped_lines(), std::vector<std::string>{dropped_file_line(
                                          "IP-to-AS table", dir.file("first.table"))});
}

// A dictionary taken with its index is mapped, and so is the index: either
// file changed under the program was a SIGBUS at the next hop's name
// lookup, or a lookup of other bytes than the index was made from. The
// dictionary is dropped with one line (About's note names it), and gives no
// more hints.
TEST(MappedFiles, ChangedPlaceHintDictionaryIsDroppedAndGivesNoMoreHints)
{
    struct Case {
        const char *change;
        bool of_index;
        void (*make)(const std::string &path);
        bool recheck; // a new trace begins (else the read faults)
    } cases[] = {
        {"truncated", false,
         [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }, false},
        {"truncated, then a new trace", false,
         [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 30), 0); }, true},
        {"rewritten in place", false,
         [](const std::string &path) {
             std::string text = read_file(path);
             text.replace(text.find("London"), 6, "Lindon");
             ASSERT_TRUE(write_file(path, text));
         },
         true},
        {"replaced by another file", false,
         [](const std::string &path) {
             ASSERT_TRUE(write_file(path + ".new", read_file(path)));
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         },
         true},
        {"its index truncated", true,
         [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }, false},
        {"its index removed", true,
         [](const std::string &path) { ASSERT_EQ(unlink(path.c_str()), 0); }, true},
    };
    std::string text = "# hopglobe place hints 1\n";
    // Enough lines for a few pages, so that a cut file faults.
    char line[96];
    for (int i = 0; i < 2000; i++) {
        snprintf(line, sizeof line, "aaa%05d\tn\t%d.5\t%d.25\tSE\tAB\tPlace %d\t%d\n", i, i % 89,
                 i % 179, i, 1000 + i);
        text += line;
    }
    text += "lhr\ta\t51.47\t-0.46\tGB\tENG\tLondon\t2000000\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        TempDir dir;
        std::string path = dir.file("place_hints.tsv"), index = path + ".index";
        ASSERT_TRUE(write_file(path, text));
        printed([&] { ASSERT_TRUE(write_place_hints_index(path.c_str())); });
        std::unique_ptr<PlaceHints> hints;
        printed([&] { hints = open_place_hints(path.c_str()); });
        ASSERT_NE(hints, nullptr);
        ASSERT_TRUE(hints->indexed);
        ASSERT_EQ(look_up_place_key(*hints, "lhr").size(), 1u);
        EXPECT_EQ(place_hints_dropped_line(hints.get()), "");

        c.make(c.of_index ? index : path);
        if (c.recheck)
            recheck_mapped_files();
        std::string out = printed([&] {
            EXPECT_TRUE(look_up_place_key(*hints, "lhr").empty());
            EXPECT_TRUE(look_up_place_key(*hints, "aaa00001").empty());
        });
        std::string dropped = c.of_index ? index : path;
        // (A read that faults in the index drops the dictionary it read
        // too, with its own line.)
        EXPECT_EQ(count_of(out, "Dropped the place-hint dictionary " + dropped + ":"), 1u) << out;
        EXPECT_EQ(count_of(out, "Dropped the"), c.of_index && !c.recheck ? 2u : 1u) << out;
        EXPECT_NE(place_hints_dropped_line(hints.get()), "");
    }
}

// The data updated while the program runs (hopglobe-update-data renames a
// new file over each old one): the next trace opens each changed source
// again, with its lines, and asks the new files; unchanged ones stay as
// they were opened, without a line.
TEST(MappedFiles, DataUpdatedWhileTheProgramRunsIsOpenedAgainAtTheNextTrace)
{
    TempDir home, data, staging;
    ScopedHome scoped_home{home.path().c_str()};
    set_data_directory(data.path().c_str());
    // The default data of one release, made in staging and renamed into
    // the data directory as the update command does.
    auto release = [&](const char *city, const char *place, const char *as) {
        std::string error;
        std::string record =
            R"({"latitude":50,"longitude":8,"city":")" + std::string(city) + R"("})";
        ASSERT_TRUE(write_mmdb(staging.file("city.mmdb"), 4, "City",
                               {{"203.0.113.0/24", record.c_str()}}, &error))
            << error;
        std::string dictionary = "# hopglobe place hints 1\n";
        for (int i = 0; i < 20; i++)
            dictionary += "aaa" + std::to_string(i) + "\tn\t10\t20\tSE\tAB\tPlace\t100\n";
        dictionary += std::string("frankfurt\tn\t50.11\t8.68\tDE\tHE\t") + place + "\t100\n";
        ASSERT_TRUE(write_file(staging.file(PLACE_HINTS_FILE), dictionary));
        printed(
            [&] { ASSERT_TRUE(write_place_hints_index(staging.file(PLACE_HINTS_FILE).c_str())); });
        ASSERT_TRUE(write_file(staging.file("as.csv"),
                               std::string("203.0.113.0,203.0.113.255,") + as + "\n"));
        ASSERT_TRUE(build_as_table({staging.file("as.csv")}, staging.file(AS_TABLE_FILE), &error))
            << error;
        for (std::string name :
             {"city.mmdb", PLACE_HINTS_FILE, "place_hints.tsv.index", AS_TABLE_FILE})
            ASSERT_EQ(rename(staging.file(name).c_str(), data.file(name).c_str()), 0) << name;
    };
    auto answers = [](const LocationSources &sources) {
        GeoipAnswer city = {};
        AsAnswer as = {};
        std::vector<PlaceCandidate> rows;
        if (sources.place_hints)
            rows = look_up_place_key(*sources.place_hints, "frankfurt");
        return std::string(sources.geoip.lookup("203.0.113.9", &city) ? city.city : "-") + "/" +
               (rows.size() == 1 ? rows[0].place : "-") + "/" +
               (sources.as_tables.lookup("203.0.113.9", &as) ? std::to_string(as.number) : "-");
    };
    ASSERT_NO_FATAL_FAILURE(release("Before", "Frankfurt am Main", "64496,Before"));
    LocationSources sources;
    printed([&] { open_location_sources(sources, {}); });
    ASSERT_TRUE(sources.place_hints != nullptr && sources.place_hints->indexed);
    EXPECT_EQ(answers(sources), "Before/Frankfurt am Main/64496");
    Trace trace(CoreHooks(), &sources);
    auto new_trace = [&] {
        return printed([&] {
            begin_trace(trace, trace_of_listing(open("/dev/null", O_RDONLY), "next.example"));
            trace.end_trace();
        });
    };
    EXPECT_EQ(new_trace(), "") << "opened again unchanged";

    ASSERT_NO_FATAL_FAILURE(release("After", "Frankfurt (Oder)", "64497,After"));
    std::string out = new_trace();
    EXPECT_EQ(answers(sources), "After/Frankfurt (Oder)/64497") << out;
    for (const std::string &line :
         {"Dropped the IP geolocation database " + data.file("city.mmdb"),
          "Found a " + data.file("city.mmdb") + " (IP geolocation",
          "Dropped the place-hint dictionary " + data.file(PLACE_HINTS_FILE) + ":",
          "Found a " + data.file(PLACE_HINTS_FILE) + " with 21 place hints.",
          "Dropped the IP-to-AS table " + data.file(AS_TABLE_FILE),
          "Found the IP-to-AS table " + data.file(AS_TABLE_FILE)})
        EXPECT_EQ(count_of(out, line), 1u) << line << "\n" << out;
    EXPECT_TRUE(sources.place_hints->indexed);
    EXPECT_EQ(new_trace(), "") << "opened again unchanged";
    set_data_directory(HOPGLOBE_DATA_DIR);
}

} // namespace
