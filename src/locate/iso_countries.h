// Countries by their ISO 3166-1 alpha-2 code, as IP geolocation databases
// name them: all of them, with a position each.
#pragma once

struct IsoCountry {
    char code[3];    // in capitals
    double latitude; // a representative point, usually the capital
    double longitude;
    const char *name; // catalogue key; empty: the country table's row names it
};

int iso_country_count();

// The country of a two-letter code in any case ("GB", "gb", "Rs"), or null.
const IsoCountry *find_iso_country(const char *code);

// The country's name, untranslated (a key of the message catalogue): the
// country table's where it has a row for the code ("GB" is its "uk",
// "United Kingdom"), else the table's own.
const char *iso_country_name(const IsoCountry &country);
