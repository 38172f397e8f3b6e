// What the record dialogs' entries may hold: every form the checks accept
// must be stored whole, so the record is written to its kind of file and
// read back, and must come back as it was built.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "db/db_files.h"
#include "db/degrees.h"
#include "dialogs/record_form.h"
#include "fuzz_input.h"

namespace {

std::string degree_text(double value, int axis)
{
    char *text = format_degrees(value, axis);
    std::string result = text ? text : "";
    free(text);
    return result;
}

void check_stored(RecordKind kind, const DbRecord &built)
{
    static const std::string file = scratch_directory() + "/record.cache";
    DbRecord copy = built;
    std::unique_ptr<DbCache> table(make_db_cache(&copy, 1, 0));
    if (!table)
        fuzz_failure("no table");
    DbCache *again = nullptr;
    switch (kind) {
    case HOST_RECORD:
        if (!write_hosts_file(table.get(), file.c_str()))
            fuzz_failure("write_hosts_file");
        again = load_hosts_cache(file.c_str());
        break;
    case NETWORK_RECORD:
        if (!write_nets_file(table.get(), file.c_str()))
            fuzz_failure("write_nets_file");
        again = load_nets_cache(file.c_str());
        break;
    case GENERIC_RECORD:
        if (!write_generic_file(table.get(), file.c_str()))
            fuzz_failure("write_generic_file");
        again = load_generic_cache(file.c_str());
        break;
    }
    if (again == nullptr || again->count != 1)
        fuzz_failure("an accepted record is not one line of its file");
    const DbRecord read = again->entries[0];
    if (kind != GENERIC_RECORD && strcmp(read.address, built.address) != 0)
        fuzz_failure("address not stored whole",
                     std::string(built.address) + " -> " + read.address);
    if (kind != NETWORK_RECORD && strcmp(read.name, built.name) != 0)
        fuzz_failure("name not stored whole", std::string(built.name) + " -> " + read.name);
    if (kind != HOST_RECORD && strcmp(read.info, built.info) != 0)
        fuzz_failure("info not stored whole", std::string(built.info) + " -> " + read.info);
    for (int axis = 0; axis < 2; axis++) {
        double before = axis ? built.longitude : built.latitude;
        double after = axis ? read.longitude : read.latitude;
        if (degree_text(before, axis) != degree_text(after, axis))
            fuzz_failure("position not stored whole",
                         degree_text(before, axis) + " -> " + degree_text(after, axis));
    }
    delete again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    // The first byte picks the dialog; the rest are its five entries,
    // separated by NUL bytes (which no entry can hold).
    int dialog = data[0] % 4;
    std::vector<std::string> texts = split_input(data + 1, size - 1, 5);
    RecordForm form = {
        {"Hostname:", texts[0].c_str()}, {"IP address:", texts[1].c_str()},
        {"Latitude:", texts[2].c_str()}, {"Longitude:", texts[3].c_str()},
        {"Info:", texts[4].c_str()},
    };
    DbRecord record;
    RecordKind kind = dialog == 3 ? HOST_RECORD : (RecordKind)dialog;
    std::string problem =
        dialog == 3 ? build_hop_record(form, true, &record) : build_db_record(kind, form, &record);
    if (!problem.empty())
        return 0;
    check_terminated(record.address, "DbRecord::address");
    check_terminated(record.name, "DbRecord::name");
    check_terminated(record.info, "DbRecord::info");
    check_stored(kind, record);
    return 0;
}
