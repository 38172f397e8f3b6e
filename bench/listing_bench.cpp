// Reads the listing fixtures (tests/trace/listings: a listing NAME.txt and
// the rows it must give, NAME.rows) as the runner reads them, and prints per
// kind how many hops came out right and what a line costs: the median over
// rounds of reading every line of the kind's fixtures, and the dearest
// single line (the median of its rounds). Also the lines no recogniser takes, which pass all of them.
// Prints figures, is not a test:
//   bench/listing_bench [fixture-directory]
// With --rows it prints the rows each listing given gives instead, in the
// layout of a .rows file:
//   bench/listing_bench --rows listing.txt...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/host_list.h"
#include "trace/listing_formats.h"
#include "trace/trace_line.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of a listing as the trace's assembler hands them over, the
// last one without its newline included.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    LineAssembler assembler;
    for (char c : text)
        if (assembler.feed(c))
            lines.push_back(assembler.line());
    if (assembler.finish())
        lines.push_back(assembler.line());
    return lines;
}

std::string row_of(const HostRecord &r)
{
    return std::string(r.name) + "\t" + r.address + "\t" + std::to_string(r.ping_ms) + "\t" +
           std::to_string(r.listing.as_number) + "\t" + r.listing.responders;
}

HostList records;

void clear_records()
{
    memset(records, 0, sizeof records);
}

int stored()
{
    int n = 0;
    while (n < HOST_LIST_SIZE && records[n].valid)
        n++;
    return n;
}

// The kind a fixture shows, by its name.
const char *kind_of(const std::string &name)
{
    static const std::pair<const char *, const char *> prefixes[] = {
        {"tracert-placeholders", "placeholders"},
        {"paste-placeholders", "placeholders"},
        {"paste-removed", "removed hosts"},
        {"paste-markdown-links", "Markdown links"},
        {"paste-markdown-tracert", "Markdown links"},
        {"paste-one-line", "one-line pastes"},
        {"tracert-zh", "tracert, other languages"},
        {"tracert-es", "tracert, other languages"},
        {"tracert-ru", "tracert, other languages"},
        {"tracert-de", "tracert, other languages"},
        {"tracert-ja", "tracert, other languages"},
        {"tracert-fr", "tracert, other languages"},
        {"tracepath-pmtu", "tracepath pmtu lines"},
        {"mtr-report-cut", "mtr, cut addresses"},
        {"nexttrace", "NextTrace"},
        {"atlas", "RIPE Atlas"},
        {"traceproto", "traceproto"},
        {"csv", "CSV exports"},
        {"web-table", "web tables"},
        {"linux", "Linux traceroute (-n, -A)"},
        {"traceroute6", "Linux traceroute6"},
        {"paris", "paris-traceroute"},
        {"busybox", "busybox traceroute"},
        {"macos", "BSD/macOS traceroute (-a)"},
        {"cisco", "Cisco IOS / IOS XR"},
        {"tracert", "Windows tracert (-d)"},
        {"pathping", "pathping"},
        {"tracetcp", "tracetcp"},
        {"winmtr", "WinMTR"},
        {"mtr-report", "mtr --report (-w, -z)"},
        {"mtr-screen", "mtr screen"},
        {"mtr-json", "mtr --json"},
        {"tracepath", "tracepath"},
        {"paste", "damaged pastes"},
    };
    for (const auto &p : prefixes)
        if (name.compare(0, strlen(p.first), p.first) == 0)
            return p.second;
    return "other";
}

struct Kind {
    int hops = 0, right = 0, lines = 0;
    std::vector<std::string> text; // every line of its fixtures, in order, per fixture
    std::vector<size_t> starts;    // where each fixture's lines begin in text
};

// Reads the lines as one trace each fixture; returns microseconds.
double read_all(const Kind &kind)
{
    auto start = Clock::now();
    for (size_t f = 0; f < kind.starts.size(); f++) {
        clear_records();
        ListingContext context;
        size_t end = f + 1 < kind.starts.size() ? kind.starts[f + 1] : kind.text.size();
        for (size_t i = kind.starts[f]; i < end; i++)
            store_listing_line(kind.text[i].c_str(), records, context);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The dearest line of a kind: per line the median of nine rounds of 50
// reads (a round the machine spent elsewhere does not count), the largest.
double dearest_line(const Kind &kind)
{
    double worst = 0;
    for (const std::string &line : kind.text) {
        std::vector<double> rounds;
        for (int round = 0; round < 9; round++) {
            HostList scratch = {};
            ListingContext context;
            auto start = Clock::now();
            for (int r = 0; r < 50; r++)
                store_listing_line(line.c_str(), scratch, context);
            rounds.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 50);
        }
        std::sort(rounds.begin(), rounds.end());
        worst = std::max(worst, rounds[rounds.size() / 2]);
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--rows") == 0) {
        for (int a = 2; a < argc; a++) {
            clear_records();
            ListingContext context;
            for (const std::string &line : lines_of(file_text(argv[a])))
                store_listing_line(line.c_str(), records, context);
            for (int i = 0; i < stored(); i++)
                printf("%s\n", row_of(records[i]).c_str());
        }
        return 0;
    }
    std::string directory = argc > 1 ? argv[1] : HOPGLOBE_SOURCE_DIR "/tests/trace/listings";
    std::vector<std::string> names;
    if (DIR *dir = opendir(directory.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string file = entry->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
                names.push_back(file.substr(0, file.size() - 4));
        }
        closedir(dir);
    }
    if (names.empty()) {
        fprintf(stderr, "no fixtures in %s\n", directory.c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());

    std::map<std::string, Kind> kinds;
    for (const std::string &name : names) {
        Kind &kind = kinds[kind_of(name)];
        std::vector<std::string> lines = lines_of(file_text(directory + "/" + name + ".txt"));
        kind.starts.push_back(kind.text.size());
        kind.text.insert(kind.text.end(), lines.begin(), lines.end());
        kind.lines += (int)lines.size();

        clear_records();
        ListingContext context;
        for (const std::string &line : lines)
            store_listing_line(line.c_str(), records, context);
        std::istringstream expected(file_text(directory + "/" + name + ".rows"));
        int index = 0;
        for (std::string row; std::getline(expected, row); index++) {
            kind.hops++;
            if (index < stored() && row_of(records[index]) == row)
                kind.right++;
        }
    }

    // Lines that every recogniser looks at and none takes.
    Kind unread;
    unread.starts.push_back(0);
    unread.text = {std::string(297, 'x') + "\n",
                   "Dear support, the route below is slow since Monday, see hop 7 and 8 where it "
                   "goes to 300 ms and stays there for the rest of the way\n",
                   std::string(" 1") + std::string(60, ' ') +
                       "word word word word word word word "
                       "word word word word word word word word word word word word word word\n"};
    unread.lines = (int)unread.text.size();

    printf("%-28s %11s %7s %13s %13s\n", "kind", "hops right", "lines", "us/line", "dearest us");
    int all_hops = 0, all_right = 0;
    auto report = [](const char *name, const Kind &kind, const char *score) {
        std::vector<double> rounds;
        for (int r = 0; r < 51; r++)
            rounds.push_back(read_all(kind) / kind.lines);
        std::sort(rounds.begin(), rounds.end());
        printf("%-28s %11s %7d %13.3f %13.3f\n", name, score, kind.lines, rounds[rounds.size() / 2],
               dearest_line(kind));
    };
    for (const auto &entry : kinds) {
        char score[32];
        snprintf(score, sizeof score, "%d/%d", entry.second.right, entry.second.hops);
        all_hops += entry.second.hops;
        all_right += entry.second.right;
        report(entry.first.c_str(), entry.second, score);
    }
    report("(lines no recogniser takes)", unread, "-");
    printf("all: %d/%d hops right (%.1f %%), budget 5 us a line\n", all_right, all_hops,
           all_hops ? 100.0 * all_right / all_hops : 0.0);
    return 0;
}
