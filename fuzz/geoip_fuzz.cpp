// IP geolocation database files, as named with --geoip or found in the
// database directories: opened and asked for the place of a few addresses
// (IPv4, IPv6 and IPv4 mapped into IPv6) through the resolver's lookup.
#include <cmath>
#include <cstring>

#include "fuzz_input.h"
#include "locate/geoip.h"

namespace {

const char *const ADDRESSES[] = {"192.0.2.1",   "198.51.100.200",   "10.0.0.1", "0.0.0.0",
                                 "2001:db8::1", "::ffff:192.0.2.1", "::",       "255.255.255.255"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile input;
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;

    GeoipDatabases databases;
    if (databases.open(input.write(data, size).c_str())) {
        if (databases.count() != 1)
            fuzz_failure("database count");
        check_terminated_text(databases.name(0), "database name");
        databases.description(0);
        for (const char *address : ADDRESSES) {
            GeoipAnswer answer;
            if (!databases.lookup(address, &answer))
                continue;
            check_terminated(answer.city, "GeoipAnswer::city");
            check_terminated(answer.country, "GeoipAnswer::country");
            if (answer.database != 0)
                fuzz_failure("answer from a database that is not open");
            if (answer.has_position &&
                (!std::isfinite(answer.latitude) || !std::isfinite(answer.longitude)))
                fuzz_failure("position not finite");
        }
    }
    return 0;
}
