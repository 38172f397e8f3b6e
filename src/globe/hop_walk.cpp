#include "globe/hop_walk.h"

#include <cmath>

#include "globe/arcs.h"
#include "locate/resolver.h"

static bool has_position(const HostRecord &record)
{
    return record.info_source != SOURCE_NONE;
}

void walk_hops(const HostRecord *records, int trace_running, HopWalkSink &sink)
{
    int located_seen = 0, pending_count = 0, stack_level = 0;
    int i = 0;
    for (; i < HOST_LIST_SIZE && records[i].valid == 1; i++) {
        const HostRecord &hop = records[i];
        float lat = (float)hop.latitude, lon = (float)hop.longitude;
        if (!located_seen) {
            if (!has_position(hop))
                continue;
            // The hops so far form a column at the first located place.
            for (int j = 0; j < i; j++)
                sink.marker(j, lat, lon, j, records[j].selected, records[j].info_source);
            sink.marker(i, lat, lon, i, hop.selected, hop.info_source);
            located_seen = 1;
            continue;
        }

        sink.marker(i, lat, lon, 0, hop.selected, hop.info_source);
        const HostRecord &previous = records[i - 1];
        if ((float)fabs(hop.longitude - previous.longitude) > ARC_SPACING_DEGREES ||
            (float)fabs(hop.latitude - previous.latitude) > ARC_SPACING_DEGREES) {
            stack_level = 0;
            sink.arc((float)previous.latitude, (float)previous.longitude, lat, lon);
            if (pending_count > 0) {
                GeoPosition mid = arc_midpoint(previous.latitude, previous.longitude, hop.latitude,
                                               hop.longitude);
                for (int k = 0; k < pending_count; k++) {
                    int j = i - pending_count + k;
                    sink.marker(j, (float)mid.latitude, (float)mid.longitude, k + 1,
                                records[j].selected, SOURCE_NONE);
                }
                pending_count = 0;
            }
            continue;
        }
        if (!has_position(hop)) {
            pending_count++;
            continue;
        }
        for (int k = 0; k < pending_count; k++) {
            int j = i - pending_count + k;
            sink.marker(j, lat, lon, ++stack_level, records[j].selected, SOURCE_NONE);
        }
        pending_count = 0;
        sink.marker(i, lat, lon, ++stack_level, hop.selected, hop.info_source);
    }

    if (pending_count > 0 && trace_running == 0) {
        int n = i;
        float lat = (float)records[n - 1].latitude, lon = (float)records[n - 1].longitude;
        for (int k = 0; k < pending_count; k++) {
            int j = n - pending_count + k;
            sink.marker(j, lat, lon, ++stack_level, records[j].selected, SOURCE_NONE);
        }
    }
}
