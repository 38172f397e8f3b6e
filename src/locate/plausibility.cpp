#include "locate/plausibility.h"

#include <cmath>

#include <glib.h>

#include "locate/geo_math.h"
#include "locate/resolver.h"
#include "model/i18n.h"

namespace {

bool has_own_position(const HostRecord &record)
{
    return record.valid && record.info_source != SOURCE_NONE;
}

} // namespace

bool within_reach(double distance_km, int ping_ms)
{
    // In whole kilometres, as the dialog shows them.
    return ping_ms <= 0 ||
           std::floor(distance_km) <= FIBRE_KM_PER_RTT_MS * ping_ms + FIRST_HOP_MARGIN_KM;
}

Plausibility check_plausibility(const HostRecord *list, int index)
{
    Plausibility check = {false, -1, 0.0, 0.0, 0};
    if (index < 0 || index >= HOST_LIST_SIZE)
        return check;
    for (int i = 0; i < HOST_LIST_SIZE && list[i].valid; i++)
        if (has_own_position(list[i])) {
            check.from_index = i;
            break;
        }
    const HostRecord &hop = list[index];
    check.ping_ms = hop.ping_ms;
    if (check.from_index < 0 || index <= check.from_index || !has_own_position(hop) ||
        hop.ping_ms <= 0)
        return check;
    const HostRecord &first = list[check.from_index];
    check.distance_km =
        great_circle_km(first.latitude, first.longitude, hop.latitude, hop.longitude);
    check.reach_km = FIBRE_KM_PER_RTT_MS * hop.ping_ms + FIRST_HOP_MARGIN_KM;
    check.impossible = !within_reach(check.distance_km, hop.ping_ms);
    return check;
}

bool position_possible(const HostRecord *list, int index, double latitude, double longitude)
{
    if (list == nullptr || index <= 0 || index >= HOST_LIST_SIZE || list[index].ping_ms <= 0)
        return true;
    for (int i = 0; i < index && list[i].valid; i++)
        if (has_own_position(list[i])) {
            return within_reach(
                great_circle_km(list[i].latitude, list[i].longitude, latitude, longitude),
                list[index].ping_ms);
        }
    return true;
}

std::string plausibility_text(const Plausibility &check)
{
    if (!check.impossible)
        return "";
    gchar *text = g_strdup_printf(
        _("Impossible position: %ld km from hop %d, but in %d ms light in fibre reaches "
          "only %ld km."),
        (long)std::floor(check.distance_km), check.from_index, check.ping_ms,
        (long)std::floor(check.reach_km));
    std::string result = text;
    g_free(text);
    return result;
}
