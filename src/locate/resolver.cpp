// Where a hop is: the location sources in their fixed order of trust.
#include "locate/resolver.h"

#include "model/address_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "locate/as_table.h"
#include "locate/builtin_tables.h"
#include "locate/geo_math.h"
#include "locate/geoip.h"
#include "locate/iso_countries.h"
#include "locate/name_hints.h"
#include "locate/name_reading.h"
#include "locate/route_places.h"
#include "model/ascii_text.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

const char *const source_texts[SOURCE_COUNT] = {
    N_("There is no info on this site."),
    N_("This info is guessed from the site's suffix."),
    N_("This info came from hopglobes' internal database."),
    N_("This info came from the \"networks.cache\" file from NDG software."),
    N_("This info came from the \"hosts.cache\" file from NDG software."),
    N_("This info came from the GPOS field in the DNS server."),
    N_("This info came from the LOC field in the DNS server."),
    N_("This info came from your site-wide database."),
    N_("This info came from your personal database."),
    N_("This info came from the IP geolocation database \"%s\"."),
    N_("This info is guessed from the country of the address (\"%s\")."),
    N_("This info was read from the host name: \"%s\" → %s."),
    N_("This info follows the hops around it: hops %d and %d stand at %s."),
};

namespace {

// Descriptions longer than the hop's field are cut to 49 bytes, never
// inside a UTF-8 character. own_text: info is one of the program's own
// texts, untranslated, which the window shows translated.
void copy_info(HostRecord *record, const char *info, bool own_text = false)
{
    copy_text(record->info, info);
    record->place.info_is_own_text = own_text;
}

// Takes the position of record i of table; false, the hop untouched, for
// a position off the earth (a file edited by hand may hold "200 0 0n"),
// which is no answer: the next record or source is asked.
bool take_position(HostRecord *record, const DbCache *table, int i)
{
    double latitude = table->entries.latitude(i), longitude = table->entries.longitude(i);
    if (!on_earth(latitude, longitude))
        return false;
    record->latitude = latitude;
    record->longitude = longitude;
    record->valid = 1;
    return true;
}

// DNS names are case-insensitive: "SE", "se" and "Se" are one label.
bool same_label(const char *a, const char *b)
{
    for (;; a++, b++) {
        char x = fold_ascii(*a), y = fold_ascii(*b);
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

// Two ISO country codes are one country, in any case; an empty code is none.
bool same_iso_country(const char *a, const char *b)
{
    return a[0] != '\0' && fold_ascii(a[0]) == fold_ascii(b[0]) && a[1] != '\0' &&
           fold_ascii(a[1]) == fold_ascii(b[1]) && a[2] == '\0' && b[2] == '\0';
}

int match_country(HostRecord *record)
{
    int row = suffix_country_row(record->name);
    if (row < 0)
        return 0;
    record->latitude = country_table[row].latitude;
    record->longitude = country_table[row].longitude;
    copy_info(record, country_table[row].name, true);
    record->valid = 1;
    return 1;
}

// The IP geolocation databases by the hop's address: a position (with the
// city and country code as its description), or only a country code, which
// gives that country (by its ISO code, in any case). 0 = no answer.
int match_geoip(const GeoipDatabases &databases, HostRecord *record)
{
    GeoipAnswer answer;
    // A database that knows only a code of no country has no
    // answer: the next one is asked.
    for (int first = 0; databases.lookup(record->address, &answer, first);
         first = answer.database + 1) {
        if (answer.has_position) {
            record->latitude = answer.latitude;
            record->longitude = answer.longitude;
            char info[sizeof answer.city + sizeof answer.country + 2];
            if (answer.city[0] != '\0' && answer.country[0] != '\0')
                snprintf(info, sizeof info, "%s, %s", answer.city, answer.country);
            else
                snprintf(info, sizeof info, "%s",
                         answer.city[0] != '\0' ? answer.city : answer.country);
            copy_info(record, info);
            record->valid = 1;
            copy_text(record->place.database, databases.name(answer.database));
            return SOURCE_GEOIP;
        }
        if (const IsoCountry *country = find_iso_country(answer.country)) {
            record->latitude = country->latitude;
            record->longitude = country->longitude;
            copy_info(record, iso_country_name(*country), true);
            record->valid = 1;
            copy_text(record->place.database, databases.name(answer.database));
            return SOURCE_GEOIP_COUNTRY;
        }
    }
    return 0;
}

// The place the hop's name names (after the built-in site table, before
// the IP databases): the text read and the place it names are kept.
// The IP databases' city answered for record: the country a label of the
// name's own gives instead, when it is another country than the city's
// ("ae-4.r20.newthk01.hk.bb.gin.ntt.net" answering from a US city is in
// Hong Kong). 0 = the city stands.
int match_label_country(const LocationSources &sources, HostRecord *record)
{
    // Read only a name with a label of two letters before its last one.
    const char *name = record->name, *dot = strchr(name, '.');
    bool two = false;
    for (const char *start = name; dot != nullptr && !two;
         start = dot + 1, dot = strchr(start, '.'))
        two = dot - start == 2 && ascii_letter(start[0]) && ascii_letter(start[1]);
    if (!two)
        return 0;
    NameReading reading = read_name(sources.place_hints.get(), record->name);
    const IsoCountry *labelled = find_iso_country(own_label_country(reading.labels).c_str());
    GeoipAnswer answer;
    if (labelled == nullptr || !sources.geoip.lookup(record->address, &answer, 0))
        return 0;
    const IsoCountry *answered = find_iso_country(answer.country);
    if (answered == nullptr || strcmp(answered->code, labelled->code) == 0)
        return 0;
    record->latitude = labelled->latitude;
    record->longitude = labelled->longitude;
    copy_info(record, iso_country_name(*labelled), true);
    record->place.database[0] = '\0';
    return 1;
}

// The record placed where the name's hint says.
int place_by_hint(HostRecord *record, const NameHint &hint)
{
    record->latitude = hint.latitude;
    record->longitude = hint.longitude;
    copy_info(record, hint.place);
    copy_text(record->place.hint, hint.token);
    record->valid = 1;
    return 1;
}

int match_name_hint(const PlaceHints *hints, HostRecord *record, const HostRecord *list, int index)
{
    NameHint hint;
    if (!read_name_hint(hints, record->name, list, index, &hint))
        return 0;
    return place_by_hint(record, hint);
}

// The built-in site table's row answered: the place the name reads, when
// it is the row's keyword read as a city of another country that the name
// itself gives (its top-level domain, or a label that chose the place) and
// the address does not contradict, or that the address's country gives
// alone for a row that is no hub ("University-of-Cambridge...ja.net" from a
// British address is Cambridge, GB, not the row's Cambridge, MA). Each of
// the two signals is one vote; the route's choice weighs more
// (name_over_table in locate/route_places.cpp).
int match_name_over_builtin(const LocationSources &sources, HostRecord *record, int row,
                            const HostRecord *list, int index)
{
    if (row < 0 || row >= BUILTIN_SITE_COUNT)
        return 0;
    NameReading reading = read_name(sources.place_hints.get(), record->name);
    NameHint hint;
    if (!choose_name_hint(reading, list, index, &hint) ||
        (!same_name_elsewhere(row, hint.token, hint.country) &&
         !domain_elsewhere(row, reading.domain_country, hint.country)))
        return 0;
    char address_country[3] = "";
    GeoipAnswer answer;
    for (int first = 0; sources.geoip.lookup(record->address, &answer, first);
         first = answer.database + 1)
        if (const IsoCountry *country = find_iso_country(answer.country)) {
            copy_text(address_country, country->code);
            break;
        }
    auto votes = [&](const char *country) {
        return (same_iso_country(reading.domain_country, country) ? 1 : 0) +
               (same_iso_country(address_country, country) ? 1 : 0);
    };
    // The name itself gives the country (its top-level domain, or a label
    // that chose the place), or the address alone does, for a place that is
    // no hub: operators of every country stand in hubs.
    int against = votes(builtin_site_countries[row]), with = votes(hint.country);
    bool named = hint.by_label || same_iso_country(reading.domain_country, hint.country);
    bool addressed = same_iso_country(address_country, hint.country) &&
                     builtin_row_weight(sources.place_hints.get(), row) < HUB_WEIGHT;
    if (!(named && with >= against) && !(addressed && with > against))
        return 0;
    return place_by_hint(record, hint);
}

} // namespace

long builtin_row_weight(const PlaceHints *hints, int builtin_row)
{
    if (hints == nullptr || builtin_row < 0 || builtin_row >= BUILTIN_SITE_COUNT)
        return 0;
    long weight = 0;
    const char *country = builtin_site_countries[builtin_row];
    for (const PlaceCandidate &c :
         look_up_place_key(*hints, folded_ascii(builtin_site_table[builtin_row].name)))
        if (same_iso_country(c.country, country))
            weight = std::max(weight, c.weight);
    return weight;
}

int suffix_country_row(const char *name)
{
    if (!could_be_host_name(name))
        return -1;
    char suffix[8];
    host_suffix(name, suffix, sizeof suffix);
    for (int i = 0; i < COUNTRY_COUNT; i++)
        if (same_label(suffix, country_table[i].code))
            return i;
    return -1;
}

void describe_source(const HostRecord *record, char *out, size_t size, bool translated)
{
    if (size == 0)
        return;
    auto text_of = [translated](const char *key) { return translated ? _(key) : key; };
    int code = record != nullptr ? record->info_source : -1;
    if (code < SOURCE_NONE || code >= SOURCE_COUNT) {
        copy_text(out, size, text_of(N_("N/a")));
        return;
    }
    char text[512];
    // Where a hop the route placed stands: its Info, or its position when
    // the hop it follows has none (a record without a description).
    char where[sizeof record->info];
    copy_text(where, translated ? shown_info(*record) : record->info);
    if (where[0] == '\0')
        snprintf(where, sizeof where, "%.2f, %.2f", record->latitude, record->longitude);
    if (code == SOURCE_GEOIP || code == SOURCE_GEOIP_COUNTRY)
        snprintf(text, sizeof text, text_of(source_texts[code]), record->place.database);
    else if (code == SOURCE_NAME_HINT)
        snprintf(text, sizeof text, text_of(source_texts[code]), record->place.hint,
                 translated ? shown_info(*record) : record->info);
    else if (code == SOURCE_ROUTE &&
             record->place.neighbour_before == record->place.neighbour_after)
        snprintf(text, sizeof text,
                 text_of(N_("This info follows hop %d, the first with a place, at %s: both "
                            "answered soon enough to be near you.")),
                 record->place.neighbour_before, where);
    else if (code == SOURCE_ROUTE)
        snprintf(text, sizeof text, text_of(source_texts[code]), record->place.neighbour_before,
                 record->place.neighbour_after, where);
    else
        copy_text(text, text_of(source_texts[code]));
    int decision = record->place.decision;
    if (decision > DECISION_NONE && decision < DECISION_COUNT) {
        size_t length = strlen(text);
        snprintf(text + length, sizeof text - length, " ");
        length = strlen(text);
        snprintf(text + length, sizeof text - length, text_of(decision_texts[decision]),
                 record->place.overruled);
    }
    copy_text(out, size, text);
}

int poorly_located(int source)
{
    return source <= SOURCE_SUFFIX || source == SOURCE_GEOIP_COUNTRY;
}

int contains_text(const char *pattern, const char *text)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return 1;
    return text != nullptr && strstr(text, pattern) != nullptr;
}

void host_suffix(const char *name, char *out, int out_size)
{
    if (out == nullptr || out_size <= 0)
        return;
    const char *dot = name != nullptr && name[0] != '\0' ? strrchr(name + 1, '.') : nullptr;
    // A text cut to fit could equal a code ("govt" cut to "gov"): one that
    // does not fit becomes the empty text, which equals no code.
    if (!copy_text(out, (size_t)out_size, dot != nullptr ? dot + 1 : "None"))
        out[0] = '\0';
}

int match_host_file(const DbCache *table, HostRecord *record)
{
    if (table == nullptr || table->count == 0)
        return 0;
    // The first record with the name or the address: one found by its
    // address wins over a later one with the name.
    int by_name = find_db_record(table, DB_KEY_NAME, record->name);
    int by_address = find_db_record(table, DB_KEY_ADDRESS, record->address);
    int found = by_name < 0 || (by_address >= 0 && by_address < by_name) ? by_address : by_name;
    return found >= 0 && take_position(record, table, found) ? 1 : 0;
}

int match_net_file(const DbCache *table, HostRecord *record)
{
    if (table == nullptr || table->count == 0)
        return 0;
    char network[sizeof record->address];
    copy_text(network, record->address);
    // Longest prefix first: 10.1.2, then 10.1, then 10.
    for (int cut = 0; cut < 3; cut++) {
        char *dot = strrchr(network, '.');
        if (dot == nullptr)
            return 0;
        *dot = '\0';
        int found = find_db_record(table, DB_KEY_ADDRESS, network);
        if (found >= 0 && take_position(record, table, found)) {
            copy_info(record, table->entries.info(found));
            return 1;
        }
    }
    return 0;
}

// text with its ASCII capitals made small (as same_label compares), cut to
// fit out.
static void fold_text(const char *text, char *out, size_t size)
{
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < size; i++)
        out[i] = fold_ascii(text[i]);
    out[i] = '\0';
}

// The whole tokens of name (folded) that a keyword of letters alone can be:
// each run of letters ("london" of "l78-london1"), and up to three runs of
// one label joined across single dashes, each of two letters or more
// ("newyork" of "new-york").
static std::vector<std::string> letter_tokens(const char *name)
{
    std::vector<std::string> tokens;
    for (const char *run = name; *run != '\0'; run++) {
        if (!ascii_letter(*run) || (run > name && ascii_letter(run[-1])))
            continue;
        std::string joined;
        const char *at = run;
        for (int runs = 0; runs < 3; runs++) {
            const char *end = at;
            while (ascii_letter(*end))
                end++;
            if (runs > 0 && end - at < 2)
                break;
            joined.append(at, end);
            tokens.push_back(joined);
            if (end - at < 2 || end[0] != '-' || !ascii_letter(end[1]))
                break;
            at = end + 1;
        }
    }
    return tokens;
}

// Whether pattern (folded) stands in name (folded) as whole tokens (tokens:
// letter_tokens of name): see match_generic_table.
static bool has_whole_tokens(const char *pattern, const char *name,
                             const std::vector<std::string> &tokens)
{
    size_t length = 0;
    bool letters_only = true;
    for (; pattern[length] != '\0'; length++)
        letters_only = letters_only && ascii_letter(pattern[length]);
    if (letters_only) {
        for (const std::string &token : tokens)
            if (token.size() == length && memcmp(token.data(), pattern, length) == 0)
                return true;
        return false;
    }
    for (const char *at = strstr(name, pattern); at != nullptr; at = strstr(at + 1, pattern)) {
        bool starts = !ascii_letter(pattern[0]) || at == name || !ascii_letter(at[-1]);
        bool ends = !ascii_letter(pattern[length - 1]) || !ascii_letter(at[length]);
        if (starts && ends)
            return true;
    }
    return false;
}

int match_generic_table(const DbCache *table, HostRecord *record, bool whole_tokens, int *row)
{
    if (table == nullptr || table->count == 0 || !could_be_host_name(record->name))
        return 0;
    // Without regard to case (the built-in site table's "London" is in
    // "l78-london"): the name folded once, each match string as it comes.
    char name[sizeof record->name];
    std::vector<std::string> tokens;
    if (whole_tokens) {
        fold_text(record->name, name, sizeof name);
        tokens = letter_tokens(name);
    }
    for (int i = 0; i < table->count; i++) {
        const char *pattern = table->entries.name(i);
        // The files cannot hold an empty match string: a record without one
        // comes from a blank or broken line, and must not claim every host.
        if (pattern[0] == '\0')
            continue;
        char folded[sizeof record->name + 1];
        if (whole_tokens)
            fold_text(pattern, folded, sizeof folded);
        if ((whole_tokens ? has_whole_tokens(folded, name, tokens)
                          : contains_text(pattern, record->name)) &&
            take_position(record, table, i)) {
            copy_info(record, table->entries.info(i));
            if (row != nullptr)
                *row = i;
            return 1;
        }
    }
    return 0;
}

bool same_name_elsewhere(int builtin_row, const char *token, const char *country)
{
    if (builtin_row < 0 || builtin_row >= BUILTIN_SITE_COUNT || country == nullptr ||
        country[0] == '\0' || token == nullptr)
        return false;
    char keyword[sizeof builtin_site_table[0].name];
    fold_text(builtin_site_table[builtin_row].name, keyword, sizeof keyword);
    return strcmp(keyword, token) == 0 &&
           !same_iso_country(country, builtin_site_countries[builtin_row]);
}

bool domain_elsewhere(int builtin_row, const char *domain_country, const char *country)
{
    if (builtin_row < 0 || builtin_row >= BUILTIN_SITE_COUNT || domain_country == nullptr ||
        domain_country[0] == '\0' || country == nullptr)
        return false;
    return same_iso_country(domain_country, country) &&
           !same_iso_country(domain_country, builtin_site_countries[builtin_row]);
}

InfoSource match_record_tables(const LocationSources &sources, HostRecord *record, int *builtin_row)
{
    if (builtin_row != nullptr)
        *builtin_row = -1;
    if (match_host_file(sources.user_hosts_cache.get(), record) ||
        match_net_file(sources.user_networks_cache.get(), record))
        return SOURCE_PERSONAL;
    if (match_host_file(sources.site_hosts_cache.get(), record) ||
        match_net_file(sources.site_networks_cache.get(), record))
        return SOURCE_SITE;
    if (match_host_file(sources.hosts_cache.get(), record))
        return SOURCE_NDG_HOSTS;
    if (match_net_file(sources.networks_cache.get(), record))
        return SOURCE_NDG_NETWORKS;
    if (match_generic_table(sources.user_generic_cache.get(), record))
        return SOURCE_PERSONAL;
    if (match_generic_table(sources.builtin_site_cache.get(), record, true, builtin_row))
        return SOURCE_BUILTIN;
    return SOURCE_NONE;
}

void resolve_position(const LocationSources &sources, HostRecord *record, const HostRecord *list,
                      int index)
{
    if (record == nullptr)
        return;
    record->place.hint[0] = '\0';
    record->place.database[0] = '\0';
    record->place.decision = DECISION_NONE;
    record->place.overruled[0] = '\0';
    int builtin_row = -1;
    InfoSource source = match_record_tables(sources, record, &builtin_row);
    if (source == SOURCE_BUILTIN &&
        match_name_over_builtin(sources, record, builtin_row, list, index))
        source = SOURCE_NAME_HINT;
    else if (source != SOURCE_NONE)
        ;
    else if (match_name_hint(sources.place_hints.get(), record, list, index))
        source = SOURCE_NAME_HINT;
    else if (int geoip = match_geoip(sources.geoip, record))
        source = geoip == SOURCE_GEOIP && match_label_country(sources, record) ? SOURCE_SUFFIX
                                                                               : (InfoSource)geoip;
    else if (match_country(record))
        source = SOURCE_SUFFIX;
    else {
        record->latitude = 0;
        record->longitude = 0;
        copy_info(record, N_("I don't know where this is!"), true);
        record->valid = 1;
        source = SOURCE_NONE;
    }
    record->info_source = source;
    find_as_number(sources.as_tables, record);
}

bool locate_record(const LocationSources &sources, HostRecord *list, int index)
{
    if (list == nullptr || index < 0 || index >= HOST_LIST_SIZE)
        return false;
    HostRecord &record = list[index];
    resolve_position(sources, &record, list, index);
    // Record 0 has no predecessor and keeps 0, 0.
    if (record.info_source == SOURCE_NONE && index > 0) {
        record.latitude = list[index - 1].latitude;
        record.longitude = list[index - 1].longitude;
    }
    // The first hop is the user's own site: a country or nothing is too
    // little to start the route from.
    return index == 0 && poorly_located(record.info_source);
}
