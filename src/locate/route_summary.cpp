#include "locate/route_summary.h"

#include "locate/geo_math.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"

bool hop_is_placed(const HostRecord &record)
{
    // Every source checks its positions; a record made otherwise (a test's,
    // a fuzzer's) with one off the earth is no place all the same.
    return record.valid && record.info_source != SOURCE_NONE &&
           on_earth(record.latitude, record.longitude);
}

RouteSummary summarise_route(const HostRecord *list, int last_index)
{
    RouteSummary summary = {-1, -1, 0.0, 0.0, 0.0};
    if (last_index >= HOST_LIST_SIZE)
        last_index = HOST_LIST_SIZE - 1;
    if (last_index < 0)
        return summary;
    for (int i = 0; i <= last_index && list[i].valid; i++)
        if (hop_is_placed(list[i])) {
            if (summary.first_placed < 0)
                summary.first_placed = i;
            summary.last_placed = i;
        }
    summary.length_km = path_distance(list, last_index) / 1000.0;
    if (summary.first_placed >= 0) {
        const HostRecord &a = list[summary.first_placed], &b = list[summary.last_placed];
        // On the sphere the route length is measured on, so that a route
        // straight from end to end has a detour of 1.
        summary.great_circle_km = great_circle_km(a.latitude, a.longitude, b.latitude, b.longitude);
    }
    if (summary.great_circle_km > 0)
        summary.detour = summary.length_km / summary.great_circle_km;
    return summary;
}
