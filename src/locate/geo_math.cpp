// The distances of the traced route.
#include "locate/geo_math.h"

#include <cmath>

#include "locate/route_summary.h"
#include "model/host_list.h"

bool on_earth(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 180.0;
}

double great_circle_km(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double degree = M_PI / 180.0;
    double phi1 = latitude1 * degree, phi2 = latitude2 * degree;
    double dphi = phi2 - phi1, dlambda = (longitude2 - longitude1) * degree;
    double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
               std::cos(phi1) * std::cos(phi2) * std::sin(dlambda / 2) * std::sin(dlambda / 2);
    if (h > 1)
        h = 1;
    return 2 * EARTH_RADIUS_KM * std::asin(std::sqrt(h));
}

int32_t path_distance(const HostRecord *list, int n)
{
    if (n >= HOST_LIST_SIZE)
        n = HOST_LIST_SIZE - 1;
    // From each placed hop to the next placed one: a hop no source knows
    // lies nowhere (a first hop whose private address nothing places would
    // otherwise start the route at 0 degrees north, 0 east).
    int32_t sum = 0;
    const HostRecord *from = nullptr;
    for (int i = 0; i <= n; i++) {
        if (!hop_is_placed(list[i]))
            continue;
        if (from)
            sum += (int32_t)std::rint(1000 * great_circle_km(from->latitude, from->longitude,
                                                             list[i].latitude, list[i].longitude));
        from = &list[i];
    }
    return sum;
}
