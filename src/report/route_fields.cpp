#include "report/route_fields.h"

#include <cmath>

#include <glib.h>

#include "model/i18n.h"
#include "report/route_report.h"

namespace {

FieldValue count(long value)
{
    return {std::to_string(value), true};
}

FieldValue text(const std::string &value)
{
    return {value, true};
}

FieldValue unknown()
{
    return {"", false};
}

FieldValue degrees(bool placed, double value)
{
    if (!placed || !std::isfinite(value))
        return unknown();
    char formatted[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(formatted, sizeof formatted, "%.6f", value);
    return {formatted, true};
}

FieldValue own_text(const std::string &value)
{
    return {value, true, true};
}

FieldValue verdict(int plausible)
{
    return {plausible > 0 ? N_("yes") : plausible == 0 ? N_("no") : "", plausible >= 0, true};
}

} // namespace

// A renamed member of RouteHop is one line here (and one in collect_route).
const RouteField ROUTE_FIELDS[] = {
    {"hop", FieldForm::COUNT, N_("Hop"), 1, true, [](const RouteHop &h) { return count(h.hop); }},
    {"name", FieldForm::TEXT, N_("Name"), 2, false,
     [](const RouteHop &h) { return h.answered ? text(h.name) : own_text(h.name); }},
    {"address", FieldForm::TEXT, N_("Address"), 3, true,
     [](const RouteHop &h) { return h.answered ? text(h.address) : own_text(h.address); }},
    {"ms", FieldForm::TIME, N_("ms"), 4, true, [](const RouteHop &h) { return text(h.ms); }},
    {"latitude", FieldForm::DEGREES, N_("Latitude"), 5, false,
     [](const RouteHop &h) { return degrees(h.placed, h.latitude); }},
    {"longitude", FieldForm::DEGREES, N_("Longitude"), 6, false,
     [](const RouteHop &h) { return degrees(h.placed, h.longitude); }},
    {"source", FieldForm::COUNT, nullptr, 0, true,
     [](const RouteHop &h) { return count(h.source); }},
    {"accuracy", FieldForm::TEXT, nullptr, 0, true,
     [](const RouteHop &h) { return text(h.accuracy); }},
    {"info", FieldForm::TEXT, N_("Place"), 9, true,
     [](const RouteHop &h) { return h.info_is_own_text ? own_text(h.info) : text(h.info); }},
    {"asn", FieldForm::COUNT, N_("AS"), 7, true,
     [](const RouteHop &h) { return h.asn ? count(h.asn) : unknown(); }},
    // The name of an unknown AS is null in JSON, whatever its text.
    {"as_name", FieldForm::TEXT, N_("AS name"), 8, true,
     [](const RouteHop &h) {
         return FieldValue{h.as_name, h.asn != 0};
     }},
    {"plausible", FieldForm::VERDICT, N_("Plausible"), 10, true,
     [](const RouteHop &h) { return verdict(h.plausible); }},
};

const size_t ROUTE_FIELD_COUNT = G_N_ELEMENTS(ROUTE_FIELDS);
