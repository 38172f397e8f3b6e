// Place-hint dictionaries (a user's own in ~/.hopglobe may hold anything)
// and the router names read against them: the input's first part is the
// dictionary, each further part a host name, read as hops after a located
// first hop with growing times.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "locate/name_hints.h"
#include "locate/resolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile input;
    static bool quiet = (silence_standard_output(), true);
    (void)quiet;

    std::vector<std::string> parts = split_input(data, size, 8);
    // Most inputs should get past the header check.
    std::string dictionary =
        parts[0].rfind("# hopglobe", 0) == 0 ? parts[0] : "# hopglobe place hints 1\n" + parts[0];
    // One input in eight is also read grown to a mebibyte, its lines
    // repeated: reading is linear in the file whatever it holds, so even
    // a megabyte of the worst lines ends well within the time limit.
    if (size > 0 && data[size - 1] % 8 == 0 && dictionary.size() > 32) {
        std::string body = dictionary.substr(dictionary.find('\n') + 1);
        std::string grown = dictionary;
        while (!body.empty() && grown.size() < (1u << 20))
            grown += body;
        open_place_hints(input.write(grown.data(), grown.size()).c_str());
    }
    std::unique_ptr<PlaceHints> hints =
        open_place_hints(input.write(dictionary.data(), dictionary.size()).c_str());
    HostList list = {};
    list[0].valid = 1;
    list[0].info_source = SOURCE_PERSONAL;
    list[0].latitude = 48.0;
    list[0].longitude = 11.0;
    for (size_t i = 1; i < parts.size() && i < HOST_LIST_SIZE; i++) {
        HostRecord &hop = list[i];
        hop.valid = 1;
        snprintf(hop.name, sizeof hop.name, "%s", parts[i].c_str());
        hop.ping_ms = (int32_t)(i * 7);
        NameHint hint;
        for (const HostRecord *context : {(const HostRecord *)nullptr, (const HostRecord *)list}) {
            if (!read_name_hint(hints.get(), hop.name, context, (int)i, &hint))
                continue;
            check_terminated(hint.token, "NameHint::token");
            check_terminated(hint.place, "NameHint::place");
            if (!std::isfinite(hint.latitude) || !std::isfinite(hint.longitude) ||
                std::fabs(hint.latitude) > 90 || std::fabs(hint.longitude) > 180)
                fuzz_failure("hint position out of range");
        }
    }
    return 0;
}
