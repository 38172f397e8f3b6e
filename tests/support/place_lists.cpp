#include "support/place_lists.h"

namespace {

std::string varint(uint64_t v)
{
    std::string out;
    for (; v >= 0x80; v >>= 7)
        out += (char)(0x80 | (v & 0x7f));
    out += (char)v;
    return out;
}

} // namespace

std::string city_record(const std::string &name, const char *country, const char *admin,
                        uint64_t population, int64_t dlon, int64_t dlat)
{
    auto text = [](int tag, const std::string &s) {
        return varint(tag << 3 | 2) + varint(s.size()) + s;
    };
    auto number = [](int tag, uint64_t v) { return varint(tag << 3) + varint(v); };
    auto zigzag = [](int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); };
    std::string fields = text(2, name) + text(3, country) + text(7, "PPL") + text(8, admin) +
                         number(9, population) + number(10, zigzag(dlon)) +
                         number(11, zigzag(dlat));
    return varint(fields.size()) + fields;
}
