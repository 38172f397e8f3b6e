// IP-to-AS tables: the set-up step's CSV ranges written into a table, and
// any bytes opened as a table (a damaged or foreign file in the data
// directory or ~/.hopglobe/); either is then asked for the AS of a few
// addresses. The first byte chooses which.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "locate/as_table.h"

namespace {

const char *const ADDRESSES[] = {
    "192.0.2.1", "198.51.100.200",  "10.0.0.1",
    "0.0.0.0",   "2001:db8::1",     "::ffff:192.0.2.1",
    "::",        "255.255.255.255", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"};

void ask_every_address(const AsTables &tables)
{
    for (const char *address : ADDRESSES) {
        AsAnswer answer = {};
        if (!tables.lookup(address, &answer))
            continue;
        if (answer.number == 0)
            fuzz_failure("AS number 0 given as an answer");
        check_terminated_text(answer.name, "AsAnswer::name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile input;
    static const std::string table = scratch_directory() + "/fuzz.table";
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;
    if (size == 0)
        return 0;

    bool csv = data[0] & 1;
    input.write(data + 1, size - 1);
    std::string path = input.path();
    AsTables tables;
    if (csv) {
        std::string error;
        if (!build_as_table({input.path()}, table, &error))
            fuzz_failure("a readable CSV was not written", error);
        path = table;
        if (!tables.open(path.c_str()))
            fuzz_failure("a table just written was refused");
    } else if (!tables.open(path.c_str())) {
        return 0;
    }
    if (tables.count() != 1)
        fuzz_failure("table count");
    tables.description(0);
    ask_every_address(tables);
    return 0;
}
