// Checks location data files before they replace the ones in use:
//   hopglobe-check-data [--bounds TABLE] FILE...
// hopglobe-update-data runs it on what it fetched. Each file is opened as
// the program opens it at start-up, by its name: "*.mmdb" as an IP
// geolocation database (and a sample of addresses spread over its address
// space looked up, each record read), "place_hints.tsv" as the dictionary
// of router names, "ip-asn.table" as the IP-to-AS table. Its size and its
// number of records (search-tree nodes, hints, ranges) must lie within the
// bounds of its name: the default data's below, or those of TABLE, a file
// of lines "NAME MIN-BYTES MAX-BYTES MIN-RECORDS" ('#' starts a comment).
// One line per file: on standard output "NAME: RECORDS KIND, SIZE bytes,
// released DATE" for a good one, on standard error "NAME: why" for one
// refused. Status 0 when every file is good, 1 when one is refused, 2 on a
// wrong command line.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <maxminddb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locate/as_table.h"
#include "locate/geoip.h"
#include "locate/name_hints.h"

namespace {

struct Bounds {
    std::string name;
    long long min_bytes, max_bytes, min_records;
};

// The default data as released in 2026, with room for several times less
// and more: a release far smaller is a broken one (a cut-off download, a
// list left empty upstream, the dictionary of the project's own table alone,
// about 850 hints).
const Bounds DEFAULT_BOUNDS[] = {
    {"dbip-city-ipv4.mmdb", 10000000, 2000000000, 1000000},
    {"dbip-city-ipv6.mmdb", 10000000, 2000000000, 1000000},
    {"iptoasn-country.mmdb", 1000000, 500000000, 100000},
    {"place_hints.tsv", 1000000, 200000000, 20000},
    {"ip-asn.table", 2000000, 500000000, 100000},
};

bool read_bounds(const char *path, std::vector<Bounds> &table)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "hopglobe-check-data: cannot read %s: %s\n", path, strerror(errno));
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Bounds b;
        if (!(fields >> b.name))
            continue;
        if (!(fields >> b.min_bytes >> b.max_bytes >> b.min_records)) {
            fprintf(stderr, "hopglobe-check-data: %s:%d: NAME MIN-BYTES MAX-BYTES MIN-RECORDS\n",
                    path, number);
            return false;
        }
        table.push_back(b);
    }
    return true;
}

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with(const std::string &text, const char *end)
{
    size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Runs open, which prints its start-up line as the program would, and
// returns that line (without its newline) rather than printing it.
template <typename Open> std::string start_up_line(Open open)
{
    fflush(stdout);
    FILE *capture = tmpfile();
    int saved = dup(STDOUT_FILENO);
    if (capture == nullptr || saved < 0) {
        open();
        return "";
    }
    dup2(fileno(capture), STDOUT_FILENO);
    open();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    rewind(capture);
    char buffer[512];
    while (fgets(buffer, sizeof buffer, capture) != nullptr)
        text += buffer;
    fclose(capture);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The reason in a start-up line "Skipped <path>: <reason>."
std::string reason_of(const std::string &line, const std::string &path)
{
    std::string prefix = "Skipped " + path + ": ";
    std::string reason = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason.empty() ? "it cannot be opened" : reason;
}

// Looks up addresses spread over the database's address space (IPv4, and
// the global IPv6 unicast range in an IPv6 tree) and reads every record
// found: a tree or data section damaged where its header is not is found
// here. Empty when all went well.
std::string sample_lookups(const char *path)
{
    MMDB_s mmdb;
    int status = MMDB_open(path, MMDB_MODE_MMAP, &mmdb);
    if (status != MMDB_SUCCESS)
        return MMDB_strerror(status);
    std::string problem;
    const int samples = 4096;
    for (int i = 0; i < 2 * samples && problem.empty(); i++) {
        struct sockaddr_in v4 = {};
        struct sockaddr_in6 v6 = {};
        const struct sockaddr *address;
        if (i < samples) {
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl((uint32_t)i << 20 | 0x10101);
            address = reinterpret_cast<const struct sockaddr *>(&v4);
        } else {
            if (mmdb.metadata.ip_version != 6)
                break;
            v6.sin6_family = AF_INET6;
            uint32_t top = 0x20000000u | (uint32_t)(i - samples) << 17 | 0x101;
            for (int b = 0; b < 4; b++)
                v6.sin6_addr.s6_addr[b] = (unsigned char)(top >> (24 - 8 * b));
            v6.sin6_addr.s6_addr[15] = 1;
            address = reinterpret_cast<const struct sockaddr *>(&v6);
        }
        int error = MMDB_SUCCESS;
        MMDB_lookup_result_s result = MMDB_lookup_sockaddr(&mmdb, address, &error);
        if (error != MMDB_SUCCESS) {
            problem = MMDB_strerror(error);
            break;
        }
        if (!result.found_entry)
            continue;
        MMDB_entry_data_list_s *list = nullptr;
        error = MMDB_get_entry_data_list(&result.entry, &list);
        MMDB_free_entry_data_list(list);
        if (error != MMDB_SUCCESS)
            problem = MMDB_strerror(error);
    }
    time_t built = (time_t)mmdb.metadata.build_epoch;
    if (problem.empty() && (built < 946684800 || built > time(nullptr) + 2 * 86400))
        problem = "its build date is not plausible";
    MMDB_close(&mmdb);
    return problem;
}

// The "Released: YYYY-MM-DD" line of the .about beside path, "?" without.
std::string release_of(const std::string &path)
{
    std::ifstream in(path + ".about");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Released: ", 0) == 0)
            return line.substr(10);
    return "?";
}

// Checks one file; true when good. Prints its line.
bool check(const std::string &path, const std::vector<Bounds> &table)
{
    std::string name = base_name(path);
    const Bounds *bounds = nullptr;
    for (const Bounds &b : table)
        if (b.name == name)
            bounds = &b;
    struct stat info;
    std::string problem;
    long long records = 0, size = 0;
    const char *kind = "";
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "it is missing";
    } else if ((size = (long long)info.st_size, bounds == nullptr)) {
        problem = "no bounds are known for it";
    } else if (ends_with(name, ".mmdb")) {
        kind = "search-tree nodes";
        GeoipDatabases databases;
        std::string line = start_up_line([&] { databases.open(path.c_str()); });
        if (databases.count() == 0) {
            problem = reason_of(line, path);
        } else {
            problem = sample_lookups(path.c_str());
            MMDB_s mmdb;
            if (MMDB_open(path.c_str(), MMDB_MODE_MMAP, &mmdb) == MMDB_SUCCESS) {
                records = mmdb.metadata.node_count;
                MMDB_close(&mmdb);
            }
        }
    } else if (name == PLACE_HINTS_FILE) {
        kind = "place hints";
        std::unique_ptr<PlaceHints> hints;
        std::string line = start_up_line([&] { hints = open_place_hints(path.c_str()); });
        if (hints == nullptr)
            problem = reason_of(line, path);
        else
            records = place_hint_count(hints.get());
    } else if (name == AS_TABLE_FILE) {
        kind = "ranges";
        AsTables tables;
        std::string line = start_up_line([&] { tables.open(path.c_str()); });
        if (tables.count() == 0) {
            problem = reason_of(line, path);
        } else {
            uint32_t v4 = 0, v6 = 0;
            tables.ranges(0, &v4, &v6);
            records = (long long)v4 + v6;
            if (v4 == 0 || v6 == 0)
                problem = "it lacks the IPv4 or the IPv6 ranges";
        }
    } else {
        problem = "it is no kind of location data";
    }
    if (problem.empty() && (size < bounds->min_bytes || size > bounds->max_bytes))
        problem = "its size, " + std::to_string(size) + " bytes, is not between " +
                  std::to_string(bounds->min_bytes) + " and " + std::to_string(bounds->max_bytes);
    if (problem.empty() && records < bounds->min_records)
        problem = "it holds " + std::to_string(records) + " " + kind + ", fewer than " +
                  std::to_string(bounds->min_records);
    if (!problem.empty()) {
        fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
        return false;
    }
    printf("%s: %lld %s, %lld bytes, released %s\n", name.c_str(), records, kind, size,
           release_of(path).c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Bounds> table(std::begin(DEFAULT_BOUNDS), std::end(DEFAULT_BOUNDS));
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--bounds") == 0) {
        table.clear();
        if (!read_bounds(argv[2], table))
            return 2;
        first = 3;
    }
    if (first >= argc || argv[first][0] == '-') {
        fprintf(stderr, "usage: %s [--bounds TABLE] FILE...\n", argv[0]);
        return 2;
    }
    bool good = true;
    for (int i = first; i < argc; i++)
        good = check(argv[i], table) && good;
    fflush(stdout);
    return good ? 0 : 1;
}
