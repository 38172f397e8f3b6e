// Placeholder until the location subsystem lands.
#include "locate/builtin_tables.h"

const CountryRow country_table[COUNTRY_COUNT] = {};
const DbRecord builtin_site_table[BUILTIN_SITE_COUNT] = {};
