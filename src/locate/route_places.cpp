// Where the hops of a route are: the evidence of every hop, and the choice
// over the whole route (see locate/route_places.h for the rules).
#include "locate/route_places.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "locate/builtin_tables.h"
#include "locate/geo_math.h"
#include "locate/iso_countries.h"
#include "locate/name_reading.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/ascii_text.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

const char *const decision_texts[DECISION_COUNT] = {
    "",
    N_("%s, a place of the same name, was not taken: the countries of the route point "
       "elsewhere."),
    N_("%s was not taken: the round-trip time rules it out."),
    N_("The IP geolocation database's %s was overruled by the name."),
    N_("The IP geolocation database's %s was not taken: the hops around it contradict it."),
    N_("The name's reading %s was not taken: the countries of the route contradict it."),
    N_("The name's reading %s was not taken: the operator's other routers on the route are "
       "named another way."),
    N_("%s was not taken: the name's top-level domain points to another country."),
    N_("The IP geolocation database's %s was not taken: a label of the name gives another "
       "country."),
    N_("The name's reading %s was not taken: the IP geolocation database agrees with another "
       "reading of the name."),
};

namespace {

bool same_country(const char *a, const char *b)
{
    return a[0] != '\0' && fold_ascii(a[0]) == fold_ascii(b[0]) && a[1] != '\0' &&
           fold_ascii(a[1]) == fold_ascii(b[1]) && b[2] == '\0' && a[2] == '\0';
}

// The ISO code of a country-table row ("uk" is GB).
void row_country(int row, char (&out)[3])
{
    out[0] = '\0';
    if (row < 0)
        return;
    const char *code = country_table[row].code;
    if (same_country(code, "uk"))
        code = "GB";
    if (const IsoCountry *country = find_iso_country(code))
        copy_text(out, country->code);
}

// "is-rey", "uk-hex": a country's ISO code, a dash and three letters of a
// city, the whole label (NORDUnet's routers). Longer words after the dash
// are no city's ("is-border01", "kr-tub248", "cc-core-1").
const IsoCountry *country_and_city(const std::string &label)
{
    if (label.size() != 6 || label[2] != '-')
        return nullptr;
    for (size_t k = 0; k < label.size(); k++)
        if (k != 2 && !(label[k] >= 'a' && label[k] <= 'z'))
            return nullptr;
    std::string code = label.substr(0, 2);
    return find_iso_country(code == "uk" ? "gb" : code.c_str());
}

// What a hop's place is taken from.
enum class Took : int8_t {
    None,
    AsStored,
    Fixed,
    Table,
    Name,
    IpCity,
    IpCountry,
    Suffix,
    Route,
    LabelCountry
};

struct Pick {
    Took took = Took::None;
    int name = -1; // the name's place, for Took::Name
    double latitude = 0, longitude = 0;
    char country[3] = "";
    int32_t decision = DECISION_NONE;
    char overruled[64] = "";
    int before = -1, after = -1; // for Took::Route
};

// Placed at a city by a record or by its name: what the neighbours' and the
// anchor's evidence is.
bool strong(const Pick &pick)
{
    return pick.took == Took::AsStored || pick.took == Took::Fixed || pick.took == Took::Table ||
           pick.took == Took::Name;
}

void overrule(Pick &pick, int32_t decision, const char *what)
{
    if (pick.decision != DECISION_NONE)
        return;
    pick.decision = decision;
    copy_text(pick.overruled, what);
}

// The countries the evidence around a hop votes for.
struct Votes {
    char code[8][3];
    int weight[8];
    int count = 0;
    int signals = 0;
    int own = 0; // the hop's own signals: its top-level domain, its address
    void add(const char *country, int w, bool context = false)
    {
        if (country[0] == '\0')
            return;
        signals++;
        own += context ? 0 : 1;
        for (int i = 0; i < count; i++)
            if (same_country(code[i], country)) {
                weight[i] += w;
                return;
            }
        if (count == 8)
            return;
        copy_text(code[count], country);
        weight[count++] = w;
    }
    int of(const char *country) const
    {
        for (int i = 0; i < count; i++)
            if (same_country(code[i], country))
                return weight[i];
        return 0;
    }
};

// Two hops answered within t1 and t2 ms stand within 100 km/ms of the user
// each: at most 100 km/ms * (t1 + t2) apart, with the margin of the first
// hop's rule for where the user is.
bool within_times(const Pick &p, double p_ms, double latitude, double longitude, double ms)
{
    if (ms < 0 || p_ms < 0)
        return true;
    double reach = FIBRE_KM_PER_RTT_MS * (ms + p_ms) + FIRST_HOP_MARGIN_KM;
    return std::floor(great_circle_km(p.latitude, p.longitude, latitude, longitude)) <= reach;
}

class RouteChoice {
public:
    RouteChoice(const RouteEvidence &evidence, HostRecord *list)
        : ev_(evidence), list_(list), count_(count_hops(list))
    {
    }
    uint32_t run();

private:
    void pick_own(int i, const Votes &votes, bool timed, Pick &pick, int convention = 0) const;
    bool pick_name(int i, const Votes &votes, bool timed, int convention, Pick &pick) const;
    bool name_over_table(int i, const Votes &votes, bool timed, int convention, Pick &pick) const;
    void find_conventions();
    bool possible(int i, double latitude, double longitude) const;
    void votes_of(int i, Votes &votes, bool route) const;
    // Whether two of the next three hops of picks that counts takes (with
    // times) keep each other's bound, when more of the three break hop i's
    // bound than keep it.
    bool outvoted(const Pick *picks, int i, bool (*counts)(const Pick &)) const;
    bool outweighed(int i) const;
    bool city_outweighed(const Pick *picks, int i) const;
    void start_route(int i);
    void find_anchor();
    void continue_route(int i);
    void choose();
    int first_located(double &latitude, double &longitude) const;
    bool rule_out_unreachable();
    uint32_t write();
    bool answered(int i) const { return list_[i].valid && list_[i].answered; }

    const RouteEvidence &ev_;
    HostRecord *list_;
    int count_;
    Pick first_[HOST_LIST_SIZE]; // each hop by its own evidence
    Pick pick_[HOST_LIST_SIZE];  // the route's choice
    int anchor_ = -1;
    bool near_anchor_[HOST_LIST_SIZE] = {}; // first_ of the hop is within the anchor's bound
    int convention_[HOST_LIST_SIZE] = {};   // the operator's way of naming, for each hop
    // The places of the IP database (its city, its country) and then of the
    // top-level domain that the plausibility check rules out, for each hop.
    bool no_ip_city_[HOST_LIST_SIZE] = {};
    bool no_ip_country_[HOST_LIST_SIZE] = {};
    bool no_suffix_[HOST_LIST_SIZE] = {};
};

bool RouteChoice::possible(int i, double latitude, double longitude) const
{
    double ms = ev_[i].best_ms;
    if (ms < 0)
        return true;
    if (anchor_ >= 0 && i != anchor_ &&
        !within_times(pick_[anchor_], ev_[anchor_].best_ms, latitude, longitude, ms))
        return false;
    // And through the anchor, from the hops on either side placed by a
    // record or their names within the anchor's bound.
    for (int step : {-1, 1})
        for (int j = i + step; j >= 0 && j < count_; j += step)
            if (strong(first_[j])) {
                if (near_anchor_[j] &&
                    !within_times(first_[j], ev_[j].best_ms, latitude, longitude, ms))
                    return false;
                break;
            }
    return true;
}

void RouteChoice::votes_of(int i, Votes &votes, bool route) const
{
    const HopEvidence &e = ev_[i];
    votes.add(e.domain_country, 2);
    votes.add(e.ip_country, 2);
    if (!route)
        return;
    votes.add(e.as_country, 1, true);
    // The operator's other routers on the route: the country most of them
    // are placed in by their names.
    if (e.domain != 0) {
        Votes domain;
        for (int j = 0; j < count_; j++)
            if (j != i && ev_[j].gathered && ev_[j].domain == e.domain &&
                first_[j].took == Took::Name)
                domain.add(first_[j].country, 1);
        int best = -1;
        for (int k = 0; k < domain.count; k++)
            if (best < 0 || domain.weight[k] > domain.weight[best])
                best = k;
        if (best >= 0)
            votes.add(domain.code[best], 2, true);
    }
    // The nearest hops before and after with a country.
    for (int step : {-1, 1})
        for (int j = i + step; j >= 0 && j < count_; j += step)
            if (first_[j].country[0] != '\0') {
                votes.add(first_[j].country, 1, true);
                break;
            }
}

bool RouteChoice::name_over_table(int i, const Votes &votes, bool timed, int convention,
                                  Pick &pick) const
{
    const HopEvidence &e = ev_[i];
    Pick read;
    if (e.table_row < 0 || e.table_row >= BUILTIN_SITE_COUNT ||
        !pick_name(i, votes, timed, convention, read))
        return false;
    const NamePlace &n = e.names[(size_t)read.name];
    const char *table_country = builtin_site_countries[e.table_row];
    bool same_name = same_name_elsewhere(e.table_row, n.token, n.country);
    if (!same_name && !domain_elsewhere(e.table_row, e.domain_country, n.country))
        return false;
    // The name itself gives the country (its top-level domain, or a label
    // that chose the place), or the address alone does, for a place that is
    // no hub: operators of every country stand in hubs.
    int against = votes.of(table_country), with = votes.of(n.country);
    bool named = n.by_label || same_country(e.domain_country, n.country);
    bool addressed = same_country(e.ip_country, n.country) && e.table_weight < HUB_WEIGHT;
    if (!(named && with >= against) && !(addressed && with > against))
        return false;
    // What was not taken is the row's place: of the same name, or of a
    // keyword in a name of another country.
    pick = read;
    pick.decision = same_name ? DECISION_COUNTRY : DECISION_DOMAIN;
    copy_text(pick.overruled, e.table.info);
    return true;
}

bool RouteChoice::pick_name(int i, const Votes &votes, bool timed, int convention, Pick &pick) const
{
    const std::vector<NamePlace> &names = ev_[i].names;
    const Pick *before = nullptr;
    for (int j = i - 1; j >= 0; j--)
        if (strong(first_[j])) {
            before = &first_[j];
            break;
        }
    // Routes and operators cross borders: the route's countries alone never
    // rule a place out, and one signal alone does not either. Nor are hubs:
    // operators of every country have routers in them ("lax.aarnet.net.au"
    // is in Los Angeles).
    auto contradicted = [&](const NamePlace &n) {
        return votes.of(n.country) == 0 && n.weight < HUB_WEIGHT &&
               (votes.own >= 2 || (votes.own >= 1 && votes.signals >= 3));
    };
    // The readings of the operator's convention first, then all in their
    // rank.
    for (int round = convention != 0 ? 0 : 1; round < 2; round++)
        for (size_t start = 0; start < names.size();) {
            size_t end = start;
            while (end < names.size() && names[end].reading == names[start].reading)
                end++;
            if (round == 0 && names[start].convention != convention) {
                start = end;
                continue;
            }
            int best = -1, best_support = -1;
            int32_t lost = DECISION_NONE;
            int lost_at = -1;
            for (size_t k = start; k < end; k++) {
                const NamePlace &n = names[k];
                if (timed && !possible(i, n.latitude, n.longitude)) {
                    if (lost == DECISION_NONE)
                        lost = DECISION_TIME, lost_at = (int)k;
                    continue;
                }
                int support = votes.of(n.country);
                if (contradicted(n)) {
                    if (lost == DECISION_NONE)
                        lost = end - start > 1 ? DECISION_COUNTRY : DECISION_CONFLICT,
                        lost_at = (int)k;
                    continue;
                }
                bool better = best < 0 || support > best_support;
                if (!better && support == best_support) {
                    const NamePlace &b = names[(size_t)best];
                    // Of two places of about one size, the one nearer the hop
                    // before: a route goes on from where it is.
                    if (before != nullptr && (double)n.weight < 3.0 * (double)b.weight &&
                        (double)b.weight < 3.0 * (double)n.weight)
                        better = great_circle_km(n.latitude, n.longitude, before->latitude,
                                                 before->longitude) <
                                 great_circle_km(b.latitude, b.longitude, before->latitude,
                                                 before->longitude);
                    else
                        better = n.weight > b.weight;
                }
                if (better) {
                    if (best >= 0 && lost == DECISION_NONE && best_support < support)
                        lost = DECISION_COUNTRY, lost_at = best;
                    best = (int)k, best_support = support;
                } else if (support < best_support && lost == DECISION_NONE)
                    lost = DECISION_COUNTRY, lost_at = (int)k;
            }
            if (lost != DECISION_NONE) {
                const NamePlace &n = names[(size_t)lost_at];
                char what[128];
                snprintf(what, sizeof what, "\"%s\" → %s", n.token, n.place);
                // A whole reading lost is a reading overruled; within one that
                // is taken, another place of the same name.
                overrule(pick, best < 0 && lost == DECISION_COUNTRY ? DECISION_CONFLICT : lost,
                         what);
            }
            // Two sources that agree outweigh one: of the name's readings,
            // one that gives the IP database's city (within AGREE_KM) is
            // taken over one before it that does not.
            const HopEvidence &e = ev_[i];
            if (best >= 0 && round == 1 && e.ip_city &&
                great_circle_km(names[(size_t)best].latitude, names[(size_t)best].longitude,
                                e.ip_latitude, e.ip_longitude) > AGREE_KM)
                for (size_t k = end; k < names.size(); k++) {
                    const NamePlace &n = names[k];
                    if (great_circle_km(n.latitude, n.longitude, e.ip_latitude, e.ip_longitude) >
                            AGREE_KM ||
                        (timed && !possible(i, n.latitude, n.longitude)) || contradicted(n))
                        continue;
                    const NamePlace &b = names[(size_t)best];
                    char what[128];
                    snprintf(what, sizeof what, "\"%s\" → %s", b.token, b.place);
                    copy_text(pick.overruled, what);
                    pick.decision = DECISION_IP_AGREES;
                    best = (int)k;
                    break;
                }
            if (best >= 0) {
                const NamePlace &n = names[(size_t)best];
                if (round == 0 && names[0].convention != convention) {
                    char what[128];
                    snprintf(what, sizeof what, "\"%s\" → %s", names[0].token, names[0].place);
                    overrule(pick, DECISION_CONVENTION, what);
                }
                pick.took = Took::Name;
                pick.name = best;
                pick.latitude = n.latitude;
                pick.longitude = n.longitude;
                copy_text(pick.country, n.country);
                return true;
            }
            start = end;
        }
    return false;
}

void RouteChoice::find_conventions()
{
    // How the hops placed by their names were read, counted per operator.
    struct Way {
        uint64_t domain;
        int way, count;
    } ways[HOST_LIST_SIZE];
    int count = 0;
    auto way_of = [&](int j) {
        return ev_[j].gathered && ev_[j].domain != 0 && first_[j].took == Took::Name
                   ? ev_[j].names[(size_t)first_[j].name].convention
                   : 0;
    };
    for (int j = 0; j < count_; j++) {
        int way = way_of(j);
        if (way == 0)
            continue;
        int k = 0;
        while (k < count && (ways[k].domain != ev_[j].domain || ways[k].way != way))
            k++;
        if (k == count)
            ways[count++] = {ev_[j].domain, way, 0};
        ways[k].count++;
    }
    // Each hop's: the way most of the operator's other routers were read,
    // when two or more were.
    for (int i = 0; i < count_; i++) {
        convention_[i] = 0;
        int best = 1;
        for (int k = 0; k < count; k++) {
            if (ways[k].domain != ev_[i].domain)
                continue;
            int others = ways[k].count - (way_of(i) == ways[k].way ? 1 : 0);
            if (others > best)
                best = others, convention_[i] = ways[k].way;
        }
    }
}

void RouteChoice::pick_own(int i, const Votes &votes, bool timed, Pick &pick, int convention) const
{
    const HopEvidence &e = ev_[i];
    pick = Pick();
    if (!e.gathered) {
        const HostRecord &r = list_[i];
        if (r.valid && r.answered && !poorly_located(r.info_source)) {
            pick.took = Took::AsStored;
            pick.latitude = r.latitude;
            pick.longitude = r.longitude;
        }
        return;
    }
    if (e.fixed || (e.table_source != SOURCE_NONE && e.table_source != SOURCE_BUILTIN)) {
        pick.took = Took::Fixed;
        pick.latitude = e.table.latitude;
        pick.longitude = e.table.longitude;
        return;
    }
    if (e.table_source == SOURCE_BUILTIN) {
        if (!timed || possible(i, e.table.latitude, e.table.longitude)) {
            if (name_over_table(i, votes, timed, convention, pick))
                return;
            pick.took = Took::Table;
            pick.latitude = e.table.latitude;
            pick.longitude = e.table.longitude;
            return;
        }
        overrule(pick, DECISION_TIME, e.table.info);
    }
    if (pick_name(i, votes, timed, convention, pick)) {
        if (e.ip_city && great_circle_km(e.ip_latitude, e.ip_longitude, pick.latitude,
                                         pick.longitude) > AGREE_KM)
            overrule(pick, DECISION_NAME_OVER_IP, e.ip_place);
        return;
    }
    // An IP city of another country than a label of the name's own gives
    // ("ae-4.r20.newthk01.hk.bb.gin.ntt.net" answering from a US city):
    // the label's country.
    const IsoCountry *labelled = find_iso_country(e.label_country);
    if (e.ip_city && labelled != nullptr && e.ip_country[0] != '\0' &&
        !same_country(e.ip_country, labelled->code) &&
        (!timed || possible(i, labelled->latitude, labelled->longitude))) {
        overrule(pick, DECISION_LABEL, e.ip_place);
        pick.took = Took::LabelCountry;
        pick.latitude = labelled->latitude;
        pick.longitude = labelled->longitude;
        copy_text(pick.country, labelled->code);
        return;
    }
    if (e.ip_city) {
        if (!timed || (possible(i, e.ip_latitude, e.ip_longitude) && !no_ip_city_[i])) {
            pick.took = Took::IpCity;
            pick.latitude = e.ip_latitude;
            pick.longitude = e.ip_longitude;
            copy_text(pick.country, e.ip_country);
            return;
        }
        overrule(pick, DECISION_TIME, e.ip_place);
    }
    if (const IsoCountry *country = find_iso_country(e.ip_country)) {
        if (!timed || !no_ip_country_[i]) {
            pick.took = Took::IpCountry;
            pick.latitude = country->latitude;
            pick.longitude = country->longitude;
            copy_text(pick.country, country->code);
            return;
        }
        overrule(pick, DECISION_TIME, iso_country_name(*country));
    }
    if (e.suffix_row >= 0 && timed && no_suffix_[i])
        overrule(pick, DECISION_TIME, country_table[e.suffix_row].name);
    else if (e.suffix_row >= 0) {
        pick.took = Took::Suffix;
        pick.latitude = country_table[e.suffix_row].latitude;
        pick.longitude = country_table[e.suffix_row].longitude;
        row_country(e.suffix_row, pick.country);
    }
}

bool RouteChoice::outvoted(const Pick *picks, int i, bool (*counts)(const Pick &)) const
{
    auto keep = [&](int a, int b) {
        return within_times(picks[a], ev_[a].best_ms, picks[b].latitude, picks[b].longitude,
                            ev_[b].best_ms);
    };
    int against[3], count = 0, with = 0;
    for (int j = i + 1; j < count_ && count + with < 3; j++) {
        if (!counts(picks[j]) || ev_[j].best_ms < 0)
            continue;
        if (keep(i, j))
            with++;
        else
            against[count++] = j;
    }
    if (count <= with)
        return false;
    for (int a = 0; a < count; a++)
        for (int b = a + 1; b < count; b++)
            if (keep(against[a], against[b]))
                return true;
    return false;
}

bool RouteChoice::outweighed(int i) const
{
    // A record is never outweighed, nor a hop without a time.
    if (first_[i].took == Took::Fixed || ev_[i].best_ms < 0)
        return false;
    // Two of the next three hops placed by a record or their names (with
    // times) that keep each other's bound, when more of the three break its
    // bound than keep it. Two that break it and each other's say nothing
    // against it; nor does one alone, a record included.
    return outvoted(first_, i, strong);
}

bool RouteChoice::city_outweighed(const Pick *picks, int i) const
{
    // An IP database city, by the rule of outweighed: two of the next three
    // hops placed at a city (with times) that keep each other's bound,
    // when more of the three break its bound than keep it.
    if (ev_[i].best_ms < 0)
        return false;
    return outvoted(picks, i,
                    [](const Pick &pick) { return strong(pick) || pick.took == Took::IpCity; });
}

// A hop near the user with no place, before any hop placed at a city:
// none from a record or its name, its IP database city, if any, ruled out
// (its country, then, is no better).
void RouteChoice::start_route(int i)
{
    Pick &pick = pick_[i];
    double t = ev_[i].best_ms;
    bool unplaced =
        pick.took == Took::None || (pick.took == Took::IpCountry && pick.decision != DECISION_NONE);
    if (!ev_[i].gathered || ev_[i].fixed || !unplaced || strong(first_[i]) || !answered(i) ||
        t < 0 || t > USER_NEAR_MS)
        return;
    for (int j = 0; j < count_; j++) {
        const Pick &p = pick_[j];
        if (!(strong(p) || p.took == Took::IpCity || p.took == Took::Route))
            continue;
        double tj = ev_[j].best_ms;
        if (j < i || tj < 0 || tj > USER_NEAR_MS || t > tj + TIME_JUMP_MS)
            return;
        // An IP database city counts when the next hop placed at a city,
        // near the user too, stands near it.
        if (!strong(p)) {
            int k = j + 1;
            while (k < count_ && !(strong(pick_[k]) || pick_[k].took == Took::IpCity))
                k++;
            if (k == count_ || ev_[k].best_ms < 0 || ev_[k].best_ms > USER_NEAR_MS ||
                great_circle_km(p.latitude, p.longitude, pick_[k].latitude, pick_[k].longitude) >
                    AGREE_KM)
                return;
        }
        pick.took = Took::Route;
        pick.latitude = p.latitude;
        pick.longitude = p.longitude;
        copy_text(pick.country, p.country);
        pick.before = pick.after = j;
        return;
    }
}

void RouteChoice::find_anchor()
{
    // The first hop placed by a record or its name, unless stronger
    // evidence rules it out (outweighed); the later hops that break its
    // bound give way to it.
    for (int i = 0; i < count_; i++)
        if (strong(first_[i]) && !outweighed(i)) {
            anchor_ = i;
            return;
        }
    for (int i = 0; i < count_; i++)
        if (first_[i].took == Took::IpCity && !city_outweighed(first_, i)) {
            anchor_ = i;
            return;
        }
}

// The hop between two hops placed at one city, or whose IP database city
// the hops around it contradict.
void RouteChoice::continue_route(int i)
{
    Pick &pick = pick_[i];
    if (!ev_[i].gathered || ev_[i].fixed || strong(pick) || !answered(i))
        return;
    // The hops on either side: the nearest placed by a record or its name,
    // within two hops; without one, the nearest placed at a city by the IP
    // database (two addresses whose cities agree are evidence of their own,
    // but an operator's addresses often share one city in the database).
    int b = -1, a = -1;
    for (int step : {-1, 1}) {
        int found = -1;
        for (int j = i + step; j >= 0 && j < count_ && found < 0 && std::abs(j - i) <= 2; j += step)
            if (strong(pick_[j]))
                found = j;
        for (int j = i + step; j >= 0 && j < count_ && found < 0; j += step)
            if (strong(pick_[j]) || pick_[j].took == Took::IpCity)
                found = j;
        (step < 0 ? b : a) = found;
    }
    if (b < 0 || a < 0)
        return;
    double t = ev_[i].best_ms, tb = ev_[b].best_ms, ta = ev_[a].best_ms;
    bool no_farther = t < 0 || tb < 0 || ta < 0 || t <= std::max(tb, ta) + TIME_JUMP_MS;
    if (!no_farther)
        return;
    const Pick &pb = pick_[b], &pa = pick_[a];
    double ip_to_before = pick.took == Took::IpCity ? great_circle_km(pick.latitude, pick.longitude,
                                                                      pb.latitude, pb.longitude)
                                                    : INFINITY;
    if (great_circle_km(pb.latitude, pb.longitude, pa.latitude, pa.longitude) <= SAME_CITY_KM) {
        if (ip_to_before <= SAME_CITY_KM || !possible(i, pb.latitude, pb.longitude))
            return;
        if (pick.took == Took::IpCity)
            overrule(pick, DECISION_NEIGHBOURS, ev_[i].ip_place);
        pick.took = Took::Route;
        pick.latitude = pb.latitude;
        pick.longitude = pb.longitude;
        copy_text(pick.country, pb.country);
        pick.before = b;
        pick.after = a;
        return;
    }
    // A hop between two others stands near the way from one to the other:
    // an IP database city that makes a detour of more than AGREE_KM each
    // way from it is not where the router is. The way is known from a hop
    // placed by a record or its name, or from two IP database cities that
    // agree.
    if (pick.took != Took::IpCity || i - b > 2 || a - i > 2)
        return;
    if (!strong(pb) && !strong(pa) &&
        great_circle_km(pb.latitude, pb.longitude, pa.latitude, pa.longitude) > AGREE_KM)
        return;

    double detour = ip_to_before +
                    great_circle_km(pick.latitude, pick.longitude, pa.latitude, pa.longitude) -
                    great_circle_km(pb.latitude, pb.longitude, pa.latitude, pa.longitude);
    if (detour <= 2 * AGREE_KM)
        return;
    overrule(pick, DECISION_NEIGHBOURS, ev_[i].ip_place);
    const IsoCountry *country = find_iso_country(ev_[i].ip_country);
    if (country != nullptr && !no_ip_country_[i] &&
        (same_country(pb.country, country->code) || same_country(pa.country, country->code))) {
        pick.took = Took::IpCountry;
        pick.latitude = country->latitude;
        pick.longitude = country->longitude;
    } else
        pick.took = Took::None;
}

void copy_info_text(HostRecord &r, const char *info, bool own)
{
    copy_text(r.info, info);
    r.place.info_is_own_text = own;
}

uint32_t RouteChoice::write()
{
    uint32_t changed = 0;
    for (int i = 0; i < count_; i++) {
        HostRecord &r = list_[i];
        HostRecord old = r;
        const HopEvidence &e = ev_[i];
        if (!r.answered) {
            // A silent hop follows the hop before, unless the user placed it.
            if (i > 0 && e.gathered && !e.fixed) {
                r.latitude = list_[i - 1].latitude;
                r.longitude = list_[i - 1].longitude;
            }
        } else if (e.gathered) {
            const Pick &p = pick_[i];
            r.place.hint[0] = '\0';
            r.place.database[0] = '\0';
            r.place.decision = p.decision;
            copy_text(r.place.overruled, p.overruled);
            r.place.neighbour_before = r.place.neighbour_after = 0;
            r.valid = 1;
            r.latitude = p.latitude;
            r.longitude = p.longitude;
            switch (p.took) {
            case Took::Fixed:
            case Took::Table:
                copy_text(r.info, e.table.info);
                r.place.info_is_own_text = e.table.place.info_is_own_text;
                r.info_source = e.table.info_source;
                break;
            case Took::Name: {
                const NamePlace &n = e.names[(size_t)p.name];
                copy_info_text(r, n.place, false);
                copy_text(r.place.hint, n.token);
                r.info_source = SOURCE_NAME_HINT;
                break;
            }
            case Took::IpCity:
                copy_info_text(r, e.ip_place, false);
                copy_text(r.place.database, e.ip_database);
                r.info_source = SOURCE_GEOIP;
                break;
            case Took::IpCountry:
                copy_info_text(r, iso_country_name(*find_iso_country(e.ip_country)), true);
                copy_text(r.place.database, e.ip_database);
                r.info_source = SOURCE_GEOIP_COUNTRY;
                break;
            case Took::Suffix:
                copy_info_text(r, country_table[e.suffix_row].name, true);
                r.info_source = SOURCE_SUFFIX;
                break;
            case Took::LabelCountry:
                copy_info_text(r, iso_country_name(*find_iso_country(p.country)), true);
                r.info_source = SOURCE_SUFFIX;
                break;
            case Took::Route: {
                const HostRecord &b = list_[p.before];
                // A hop near the start follows one not written yet: by a
                // record, its name or the IP database.
                const HopEvidence &eb = ev_[p.before];
                const Pick &pb = pick_[p.before];
                if (p.before < i)
                    copy_info_text(r, b.info, b.place.info_is_own_text);
                else if (pb.took == Took::Name)
                    copy_info_text(r, eb.names[(size_t)pb.name].place, false);
                else if (pb.took == Took::IpCity)
                    copy_info_text(r, eb.ip_place, false);
                else
                    copy_info_text(r, eb.table.info, eb.table.place.info_is_own_text);

                r.place.neighbour_before = (int16_t)p.before;
                r.place.neighbour_after = (int16_t)p.after;
                r.info_source = SOURCE_ROUTE;
                break;
            }
            case Took::None:
            case Took::AsStored:
                copy_info_text(r, N_("I don't know where this is!"), true);
                r.info_source = SOURCE_NONE;
                // Record 0 has no predecessor and keeps 0, 0.
                r.latitude = i > 0 ? list_[i - 1].latitude : 0;
                r.longitude = i > 0 ? list_[i - 1].longitude : 0;
                break;
            }
        }
        if (old.latitude != r.latitude || old.longitude != r.longitude ||
            old.info_source != r.info_source || strcmp(old.info, r.info) != 0 ||
            old.place.decision != r.place.decision ||
            strcmp(old.place.overruled, r.place.overruled) != 0)
            changed |= 1u << i;
    }
    return changed;
}

uint32_t RouteChoice::run()
{
    bool any = false;
    for (int i = 0; i < count_; i++)
        any = any || ev_[i].gathered;
    if (!any)
        return 0;
    // Each hop by its own evidence, then the anchor of the times.
    for (int i = 0; i < count_; i++) {
        Votes own;
        votes_of(i, own, false);
        pick_own(i, own, false, first_[i]);
    }
    find_conventions();
    // The route's choice, again without the places the plausibility check
    // rules out, until it takes none.
    do
        choose();
    while (rule_out_unreachable());
    return write();
}

void RouteChoice::choose()
{
    // The anchor first, from whom the times bound the others.
    anchor_ = -1;
    find_anchor();
    if (anchor_ >= 0) {
        Votes votes;
        votes_of(anchor_, votes, true);
        pick_own(anchor_, votes, true, pick_[anchor_], convention_[anchor_]);
        if (!strong(pick_[anchor_]) && pick_[anchor_].took != Took::IpCity)
            anchor_ = -1;
    }
    for (int i = 0; i < count_; i++)
        near_anchor_[i] = anchor_ >= 0 && strong(first_[i]) &&
                          within_times(pick_[anchor_], ev_[anchor_].best_ms, first_[i].latitude,
                                       first_[i].longitude, ev_[i].best_ms);
    for (int i = 0; i < count_; i++) {
        if (i == anchor_)
            continue;
        Votes votes;
        votes_of(i, votes, true);
        pick_own(i, votes, true, pick_[i], convention_[i]);
    }
    // An IP database city that the next hops' times rule out.
    for (int i = 0; i < count_; i++)
        if (pick_[i].took == Took::IpCity && city_outweighed(pick_, i)) {
            overrule(pick_[i], DECISION_NEIGHBOURS, ev_[i].ip_place);
            pick_[i].took = Took::None;
        }
    for (int i = 0; i < count_; i++)
        continue_route(i);
    for (int i = 0; i < count_; i++)
        start_route(i);
}

int RouteChoice::first_located(double &latitude, double &longitude) const
{
    // As write() leaves the hops: a silent hop at the one before, unless
    // the user placed it; an answered hop of no place at the one before.
    double before_latitude = 0, before_longitude = 0;
    for (int i = 0; i < count_; i++) {
        const HostRecord &r = list_[i];
        const HopEvidence &e = ev_[i];
        bool located = r.info_source != SOURCE_NONE;
        double at_latitude = r.latitude, at_longitude = r.longitude;
        if (!r.answered) {
            if (i > 0 && e.gathered && !e.fixed)
                at_latitude = before_latitude, at_longitude = before_longitude;
        } else if (e.gathered) {
            located = pick_[i].took != Took::None && pick_[i].took != Took::AsStored;
            at_latitude = located ? pick_[i].latitude : i > 0 ? before_latitude : 0;
            at_longitude = located ? pick_[i].longitude : i > 0 ? before_longitude : 0;
        }
        if (located) {
            latitude = at_latitude;
            longitude = at_longitude;
            return i;
        }
        before_latitude = at_latitude;
        before_longitude = at_longitude;
    }
    return -1;
}

bool RouteChoice::rule_out_unreachable()
{
    // The plausibility check measures from the first located hop, which
    // may lie before the anchor: an IP database city or country (and then
    // the top-level domain's country) that it calls impossible is not
    // taken. The rule of each hop's own time (its whole ms).
    double latitude, longitude;
    int from = first_located(latitude, longitude);
    if (from < 0)
        return false;
    bool any = false;
    for (int i = from + 1; i < count_; i++) {
        const Pick &pick = pick_[i];
        bool *ruled_out = pick.took == Took::IpCity                        ? &no_ip_city_[i]
                          : pick.took == Took::IpCountry                   ? &no_ip_country_[i]
                          : pick.took == Took::Suffix && no_ip_country_[i] ? &no_suffix_[i]
                                                                           : nullptr;
        if (ruled_out == nullptr || *ruled_out || !answered(i) || !ev_[i].gathered ||
            within_reach(great_circle_km(latitude, longitude, pick.latitude, pick.longitude),
                         list_[i].ping_ms))
            continue;
        *ruled_out = true;
        any = true;
    }
    return any;
}

} // namespace

double hop_best_ms(const HostRecord &record)
{
    if (record.listing.best_time[0] != '\0') {
        // "<1" (tracert's): less than 1 ms, bounded by 1.
        const char *text = record.listing.best_time + (record.listing.best_time[0] == '<' ? 1 : 0);
        char *end;
        double ms = strtod(text, &end);
        if (end != text && std::isfinite(ms) && ms >= 0)
            return ms;
    }
    return record.ping_ms > 0 ? record.ping_ms : -1;
}

void gather_evidence(const LocationSources &sources, HostRecord *record, HopEvidence *evidence)
{
    HopEvidence &e = *evidence;
    e = HopEvidence();
    e.gathered = true;
    e.best_ms = hop_best_ms(*record);
    e.table = *record;
    e.table.place.info_is_own_text = false;
    e.table_source = match_record_tables(sources, &e.table, &e.table_row);
    e.table_weight = builtin_row_weight(sources.place_hints.get(), e.table_row);
    e.table.info_source = e.table_source;
    e.fixed = e.table_source != SOURCE_NONE && e.table_source != SOURCE_BUILTIN;
    if (!e.fixed) {
        NameReading reading = read_name(sources.place_hints.get(), record->name);
        // The name's own labels: those before its registered domain.
        int own = (int)split_name(record->name).labels.size() -
                  (int)std::count(reading.domain.begin(), reading.domain.end(), '.') -
                  (reading.domain.empty() ? 0 : 1);
        int rank = 0;
        for (const HintCandidates *h : ranked_readings(reading)) {
            // Of a reading's places those in a country or state a label of
            // the name gives, when it has any.
            bool any_in_labels = false;
            for (const PlaceCandidate &c : h->candidates)
                any_in_labels = any_in_labels || place_in_labels(c, reading.labels.all);
            for (const PlaceCandidate &c : h->candidates) {
                if (any_in_labels && !place_in_labels(c, reading.labels.all))
                    continue;
                NamePlace n;
                n.latitude = c.latitude;
                n.longitude = c.longitude;
                copy_text(n.country, c.country);
                copy_text(n.token, h->token.c_str());
                describe_place(c, n.place, sizeof n.place);
                n.reading = rank;
                n.specificity = h->specificity;
                n.weight = c.weight;
                n.by_label = any_in_labels;
                n.convention = ((own - h->label) << 8) | (unsigned char)h->kind;
                e.names.push_back(n);
            }
            rank++;
        }
        if (!reading.domain.empty())
            e.domain = std::hash<std::string>()(reading.domain) | 1;
        copy_text(e.domain_country, reading.domain_country);
        // A university names its departments with such letters
        // ("gwa.cc.stevens.edu"): no country.
        SplitName split = split_name(record->name);
        size_t n = split.labels.size();
        bool university =
            n >= 2 && (split.labels[n - 1] == "edu" ||
                       (n >= 3 && (split.labels[n - 2] == "ac" || split.labels[n - 2] == "edu")));
        if (!university)
            copy_text(e.label_country, own_label_country(reading.labels).c_str());
        // Else a country's code before a city's as the first label.
        if (!university && e.label_country[0] == '\0' && n >= 3)
            if (const IsoCountry *country = country_and_city(split.labels[0]))
                copy_text(e.label_country, country->code);
        // The IP databases are asked where no record knows the hop: the
        // built-in site table's answer is weighed against their country.
        GeoipAnswer answer;
        for (int first = 0; sources.geoip.lookup(record->address, &answer, first);
             first = answer.database + 1) {
            if (answer.has_position && std::isfinite(answer.latitude) &&
                std::isfinite(answer.longitude)) {
                e.ip_city = true;
                e.ip_latitude = answer.latitude;
                e.ip_longitude = answer.longitude;
                char place[sizeof answer.city + sizeof answer.country + 2];
                if (answer.city[0] != '\0' && answer.country[0] != '\0')
                    snprintf(place, sizeof place, "%s, %s", answer.city, answer.country);
                else
                    copy_text(place, answer.city[0] != '\0' ? answer.city : answer.country);
                copy_text(e.ip_place, place);
                if (const IsoCountry *country = find_iso_country(answer.country))
                    copy_text(e.ip_country, country->code);
                copy_text(e.ip_database, sources.geoip.name(answer.database));
                break;
            }
            if (const IsoCountry *country = find_iso_country(answer.country)) {
                copy_text(e.ip_country, country->code);
                copy_text(e.ip_database, sources.geoip.name(answer.database));
                break;
            }
        }
        // The next database's country: with the default data, the AS's.
        if (e.ip_database[0] != '\0')
            for (int first = answer.database + 1;
                 sources.geoip.lookup(record->address, &answer, first); first = answer.database + 1)
                if (const IsoCountry *country = find_iso_country(answer.country)) {
                    copy_text(e.as_country, country->code);
                    break;
                }
        e.suffix_row = suffix_country_row(record->name);
    }
    find_as_number(sources.as_tables, record);
}

void silent_evidence(HopEvidence *evidence)
{
    *evidence = HopEvidence();
    evidence->gathered = true;
}

void fix_evidence(const HostRecord &record, HopEvidence *evidence)
{
    evidence->gathered = true;
    evidence->fixed = true;
    evidence->corrected = true;
    evidence->table = record;
    evidence->table_source = record.info_source;
}

uint32_t place_route(const RouteEvidence &evidence, HostRecord *list)
{
    if (list == nullptr)
        return 0;
    return RouteChoice(evidence, list).run();
}
