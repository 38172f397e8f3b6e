#include "globe/marker_colours.h"

#include "locate/resolver.h"
#include "model/i18n.h"

// Yellow, red and green are the program's first colours; magenta (IP
// geolocation) and orange (a router's name) are shown by neither sea nor
// land nor another marker; the place of the hops around a hop is the
// names' orange lightened, since it comes from their names.
const MarkerColour marker_colours[MARKER_COLOUR_COUNT] = {
    {{0.1f, 1.0f, 0.1f, 1.0f},
     N_("Green"),
     N_("A database gives the place: yours, your site's, an NDG file or the built-in sites.")},
    {{1.0f, 0.5f, 0.0f, 1.0f}, N_("Orange"), N_("The router's name says the place.")},
    {{1.0f, 0.8f, 0.55f, 1.0f},
     N_("Pale orange"),
     N_("The hops before and after it stand at one city, and it is no farther: it stands "
        "there too.")},
    {{1.0f, 0.1f, 1.0f, 1.0f},
     N_("Magenta"),
     N_("An IP geolocation database's city, which is often wrong for routers.")},
    {{1.0f, 1.0f, 0.1f, 1.0f},
     N_("Yellow"),
     N_("Only the country is known (the name's domain or the IP database), or the evidence "
        "conflicts.")},
    {{1.0f, 0.1f, 0.1f, 1.0f},
     N_("Red"),
     N_("No place is known: the marker stands at the hop before.")},
};

const MarkerColour &marker_colour(int source)
{
    switch (source) {
    case SOURCE_BUILTIN:
    case SOURCE_NDG_NETWORKS:
    case SOURCE_NDG_HOSTS:
    case SOURCE_DNS_GPOS:
    case SOURCE_DNS_LOC:
    case SOURCE_SITE:
    case SOURCE_PERSONAL:
        return marker_colours[0];
    case SOURCE_NAME_HINT:
        return marker_colours[1];
    case SOURCE_ROUTE:
        return marker_colours[2];
    case SOURCE_GEOIP:
        return marker_colours[3];
    case SOURCE_SUFFIX:
    case SOURCE_GEOIP_COUNTRY:
        return marker_colours[4];
    default:
        return marker_colours[5];
    }
}

const MarkerColour marker_marks[MARKER_MARK_COUNT] = {
    {{0.1f, 1.0f, 1.0f, 1.0f},
     N_("Cyan outline"),
     N_("The hop's round-trip time rules its place out: it cannot be that far away.")},
    {{1.0f, 1.0f, 1.0f, 1.0f},
     N_("White ring, glowing"),
     N_("The hop selected in the list (click a marker to select its hop).")},
};
