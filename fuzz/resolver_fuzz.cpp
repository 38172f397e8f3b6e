// The resolver over tables and a hop made from the input: the eight table
// handles are filled with fuzzed records and one hop's name and address are
// placed through the whole chain of sources.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "locate/location_sources.h"
#include "locate/resolver.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "support/hook_recorder.h"

namespace {

using Handle = std::unique_ptr<DbCache> LocationSources::*;
const Handle HANDLES[] = {
    &LocationSources::user_hosts_cache,    &LocationSources::site_hosts_cache,
    &LocationSources::hosts_cache,         &LocationSources::user_networks_cache,
    &LocationSources::site_networks_cache, &LocationSources::networks_cache,
    &LocationSources::user_generic_cache,  &LocationSources::builtin_site_cache};
constexpr size_t TABLES = sizeof HANDLES / sizeof HANDLES[0];

// Keys each table is indexed by, as its loader indexes it.
const int KEYS[] = {DB_KEY_ADDRESS | DB_KEY_NAME,
                    DB_KEY_ADDRESS | DB_KEY_NAME,
                    DB_KEY_ADDRESS | DB_KEY_NAME,
                    DB_KEY_ADDRESS,
                    DB_KEY_ADDRESS,
                    DB_KEY_ADDRESS,
                    DB_KEY_NAME,
                    0};
static_assert(sizeof KEYS / sizeof KEYS[0] == TABLES, "one key set per table");

// Records from "address name info" texts, one per line; each part is
// copied into its field whole or cut, as a loader or a dialog would give.
DbCache *make_table(const std::string &text, int keys)
{
    std::vector<DbRecord> storage;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        DbRecord record = {};
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        copy_text(record.address, line.substr(0, a).c_str());
        if (a != std::string::npos)
            copy_text(record.name,
                      line.substr(a + 1, b == std::string::npos ? b : b - a - 1).c_str());
        if (b != std::string::npos)
            copy_text(record.info, line.substr(b + 1).c_str());
        record.latitude = (double)(storage.size() % 181) - 90;
        record.longitude = (double)(storage.size() % 361) - 180;
        storage.push_back(record);
    }
    return make_db_cache(storage.data(), (int)storage.size(), keys);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Parts: hop name, hop address, then the text of each table in the
    // order of HANDLES. A missing table part leaves that handle null, as a
    // table whose creation failed.
    std::vector<std::string> parts = split_input(data, size, 2 + TABLES);
    size_t given = 1;
    for (size_t i = 0; i < size; i++)
        given += data[i] == '\0';

    LocationSources tables;
    for (size_t t = 0; t < TABLES; t++) {
        std::unique_ptr<DbCache> table(make_table(parts[2 + t], KEYS[t]));
        if (!table)
            fuzz_failure("no table");
        if (2 + t < given)
            tables.*HANDLES[t] = std::move(table);
    }

    HostRecord hop = {};
    copy_text(hop.name, parts[0].c_str());
    copy_text(hop.address, parts[1].c_str());
    resolve_position(tables, &hop);
    if (hop.info_source < SOURCE_NONE || hop.info_source >= SOURCE_COUNT)
        fuzz_failure("info_source", std::to_string(hop.info_source));
    if (hop.valid != 1)
        fuzz_failure("a resolved hop is not valid");
    if (!std::isfinite(hop.latitude) || !std::isfinite(hop.longitude))
        fuzz_failure("position not finite");
    check_terminated(hop.info, "HostRecord::info");
    check_terminated(hop.name, "HostRecord::name");
    check_terminated(hop.address, "HostRecord::address");

    // The same hop as the first and the second of a trace: the warning
    // about a poorly placed first hop and the borrowing run too.
    HostList list = {};
    list[0] = hop;
    list[1] = hop;
    locate_record(tables, list, 0);
    locate_record(tables, list, 1);
    const HostRecord &first = list[0], &second = list[1];
    check_terminated(second.info, "HostRecord::info");
    if (second.info_source == SOURCE_NONE &&
        (second.latitude != first.latitude || second.longitude != first.longitude))
        fuzz_failure("an unplaced hop did not take the previous position");
    return 0;
}
