// What every output of the route must be, whatever went in: the checks the
// route harness makes on each format. Each returns "" when the text holds,
// else what is wrong with it.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A JSON value as a strict reader gives it.
struct JsonValue {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member key of an object; null when it has none.
    const JsonValue *member(const std::string &key) const;
};

// Reads text as one JSON value (RFC 8259, nothing more): valid UTF-8, no
// NaN, Infinity or other words, numbers of JSON's form that are finite as
// doubles, no control character in a string, escapes of JSON's kinds with
// surrogates in pairs, nothing after the value but white space.
std::string parse_json(const std::string &text, JsonValue *out);

// A GeoJSON route as the writer makes it: a FeatureCollection of Points
// whose coordinates are on the earth, then at most one LineString or
// MultiLineString, each line of two positions or more on the earth with no
// position twice in a row, the parts of a MultiLineString meeting on the
// antimeridian.
std::string check_geojson(const JsonValue &root);

// Whether text is a well-formed XML document (a real parser's verdict).
std::string check_xml(const std::string &text);

// A TSV file: valid UTF-8, ending in a newline, every row with the
// header's number of columns.
std::string check_tsv(const std::string &text);
