// The fields of one hop of the route, in the order the files give them. One
// row per field says what it holds and how the formats show it; the text,
// TSV, JSON, GeoJSON and KML writers all read their fields from this table.
// Window-free.
#pragma once

#include <cstddef>
#include <string>

struct RouteHop;

// What a field holds, which decides how each format writes it.
enum class FieldForm {
    COUNT,   // a whole number; JSON null when unknown
    DEGREES, // degrees with six decimals; JSON null when unknown
    TIME,    // a time as the listing wrote it: a JSON number when it has the form of one
    TEXT,    // any text; JSON null when unknown
    VERDICT, // "yes", "no" or "" (not checked): JSON true, false or null
};

struct FieldValue {
    std::string text; // as TSV, KML's Data and the text's cell give it (before escaping)
    bool known;       // false: JSON writes null
    // text is one of the program's own texts ("No response", "yes"), which
    // the files give untranslated and the text for a person translated.
    bool own_text = false;
};

struct RouteField {
    const char *key;   // TSV column, JSON member and KML Data name
    FieldForm form;    // numbers are aligned right in the text
    const char *title; // the text's column title (untranslated); nullptr: not in the text
    int text_column;   // where the text shows it, from 1; 0 when it does not
    bool kml_data;     // among KML's Data (name and position have places of their own there)
    FieldValue (*value)(const RouteHop &hop);
};

extern const RouteField ROUTE_FIELDS[];
extern const size_t ROUTE_FIELD_COUNT;
