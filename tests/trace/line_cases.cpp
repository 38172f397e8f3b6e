#include "line_cases.h"

#include <cstring>

#include <gtest/gtest.h>

#include "trace/listing_formats.h"

const char *const NO_RESPONSE = "No response";

namespace {

// Records from 0 while valid, as hop_count counts the host list.
int record_count(const HostList &records)
{
    int n = 0;
    while (n < HOST_LIST_SIZE && records[n].valid == 1)
        n++;
    return n;
}

} // namespace

void check_line_cases(const LineCase *cases, size_t count, HostList &records)
{
    for (size_t k = 0; k < count; k++) {
        const LineCase &c = cases[k];
        SCOPED_TRACE(c.what);
        memset(records, 0, sizeof records);
        // Each line read alone, as the first of a listing.
        ListingContext context;
        TraceLine parsed = store_listing_line(c.line, records, context);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.index, c.index);
        if (c.index < 0) {
            EXPECT_EQ(record_count(records), 0) << "nothing may be stored";
            for (const HostRecord &r : records)
                EXPECT_STREQ(r.name, "");
            continue;
        }
        const HostRecord &r = records[c.index];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_STREQ(r.address, c.address);
        EXPECT_EQ(r.ping_ms, c.ping_ms);
        EXPECT_EQ(r.valid, 1);
        if (c.kind == LINE_SILENT_HOP) {
            EXPECT_EQ(r.info_source, 0);
            EXPECT_STREQ(r.info, "There were no response from this machine.");
        }
        // Into an empty list, the hops before this one are filled in as
        // silent hops; nothing after it is touched.
        EXPECT_EQ(parsed.first, 0);
        EXPECT_EQ(record_count(records), c.index + 1);
        for (int i = 0; i < HOST_LIST_SIZE; i++) {
            if (i < c.index) {
                EXPECT_STREQ(records[i].name, NO_RESPONSE) << "record " << i;
            } else if (i > c.index) {
                EXPECT_STREQ(records[i].name, "") << "record " << i;
            }
        }
    }
}
