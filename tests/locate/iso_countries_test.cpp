// The country of a two-letter code, in any case, by plain ASCII folding.
#include <gtest/gtest.h>

#include <string>

#include "locate/iso_countries.h"

namespace {

TEST(IsoCountries, FindsTheCodeInAnyCaseAndNothingElse)
{
    struct Case {
        const char *code;
        const char *found; // its row's code; null: none
        const char *name;
    } cases[] = {
        {"SE", "SE", "Kingdom of Sweden"},
        {"se", "SE", "Kingdom of Sweden"},
        {"sE", "SE", "Kingdom of Sweden"},
        {"gb", "GB", "United Kingdom"},
        {"Rs", "RS", nullptr},
        {"AD", "AD", nullptr}, // the table's first row
        {"zw", "ZW", nullptr}, // and its last
        {"xk", "XK", "Kosovo"},
        {"ZZ", nullptr, nullptr},
        {"S", nullptr, nullptr},
        {"SEX", nullptr, nullptr},
        {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        // Only ASCII letters fold: a byte above them is no letter of a code.
        {"S\xc5", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code != nullptr ? c.code : "(null)");
        const IsoCountry *country = find_iso_country(c.code);
        ASSERT_EQ(country != nullptr, c.found != nullptr);
        if (country == nullptr)
            continue;
        EXPECT_STREQ(country->code, c.found);
        if (c.name != nullptr) {
            EXPECT_STREQ(iso_country_name(*country), c.name);
        }
    }
}

} // namespace
