// The reader of router names against the place-hint dictionary, one stage
// a function (see locate/name_reading.h).
#include "locate/name_reading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "locate/iso_countries.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/address_text.h"
#include "model/ascii_text.h"
#include "model/fixed_text.h"

namespace {

// Parts of router names that say what a router or link is, never where:
// interface kinds, router roles, network words. They are read neither as a
// hint nor as a country or state label ("ae" is no United Arab Emirates in
// "ae-1", "br" no Brazil in "br1").
bool generic(const std::string &token)
{
    // clang-format off
    static const std::set<std::string> words = {
        "ae", "xe", "et", "ge", "te", "be", "po", "so", "gi", "fa", "hu", "lo", "ce", "pe",
        "pr", "ix", "bb", "gw", "cr", "br", "ar", "er", "rr", "sr", "dr", "ds", "tr", "lr",
        "mx", "ex", "as", "vl", "cs", "ic", "rt", "sw", "fw", "lb", "mc", "pc", "tu", "gr",
        "ip", "bx", "ptr", "rev", "core", "edge", "rtr", "bdr", "border", "peer", "peering",
        "ccr", "mcr", "ear", "bar", "agg", "agr", "aggr", "asr", "msr", "mpr", "csr", "rcr",
        "dsl", "adsl", "vdsl", "xdsl", "cable", "dyn", "dynamic", "static", "host", "hosts",
        "pool", "ppp", "pppoe", "cust", "customer", "customers", "client", "clients", "res",
        "resi", "residential", "broadband", "ftth", "fttx", "fiber", "fibre", "gpon", "pon",
        "ipv", "net", "network", "networks", "inet", "internet", "link", "links", "lag",
        "bundle", "ether", "eth", "ethernet", "gig", "gige", "tengig", "tengige", "ten", "hun",
        "hundredgige", "fortygige", "tge", "xge", "pos", "srp", "atm", "serial", "vlan",
        "loopback", "mgmt", "oob", "int", "ext", "infra", "backbone", "bbone", "ibone",
        "atlas", "gin", "zip", "www", "mail", "smtp", "dns", "router", "routers", "switch",
        "swi", "firewall", "vpn", "gre", "tunnel", "tun", "ipsec", "cloud", "cdn", "pop",
        "pops", "ixp", "exchange", "transit", "upstream", "uplink", "trunk", "access", "acc",
        "dist", "dhcp", "dial", "dialup", "mobile", "wireless", "wifi", "lte", "nat", "cgnat",
        "unknown", "reverse", "addr", "arpa", "unassigned", "hostedby", "hosted", "colo",
        "server", "srv", "vps", "node", "nodes", "cluster", "virt", "ded", "dedicated",
        "sur", "rur", "rar", "xar", "arsc", "cor", "rtx", "bras", "bng", "lns", "pppox",
        "telia", "level", "cogent", "zayo", "ntt", "gtt", "tinet", "comcast", "verizon",
        "google", "amazon", "akamai", "cust", "voip", "sip", "lan", "wan", "man", "gateway",
        "tcore", "score", "icore", "mse", "sbr", "rbr", "ppr", "cbs", "bbr", "asw", "psw",
        "fab", "netarch", "ptx", "mx", "jnpr", "cisco", "juniper", "nokia", "huawei", "hsi",
        "ipcore", "ipbb", "bgp", "ebgp", "ibgp", "rs", "route", "lg", "fttp", "ont", "olt",
        "cpe", "bsr", "bsa", "esr", "pat", "dcs", "bad", "sfba", "ccal", "hsd",
        // Words that are the names of small towns somewhere as well.
        "metro", "media", "center", "centre", "enterprise", "college", "university",
        "campus", "city", "police", "union", "national", "central", "bridge", "valley",
        "spring", "star", "mini", "shv", "bay", "data", "home", "office", "school",
        "hospital", "airport", "station", "park", "town", "village", "orange", "bell",
        "shaw", "rogers", "liberty", "sky", "baker", "rapid", "express", "global", "paradise",
        "ocean", "deploy", "range", "range", "business", "biz", "gov", "edu", "corp", "lab",
        "test", "dev", "prod", "stage", "api", "app", "web", "ftp", "cache", "proxy",
        // Point-to-point links; research backbones' own names.
        "ptp", "p2p", "abilene", "vbns",
        // More router roles (cross-connect, border, provider-edge, aggregation
        // and switch abbreviations) that are small airports somewhere: "xcr1"
        // is no Vatry, "ibr2" no Ibaraki.
        "xcr", "bcr", "icr", "ecr", "pcr", "scr", "dcr", "acr", "tcr", "ucr", "crs", "crr",
        "bpr", "ibr", "lsr", "ler", "asbr", "bpe", "ape", "mpe", "ppe", "spe", "upe", "mbr",
        "ncore", "mcore", "bcore", "ulrt", "tbone", "csw", "esw", "dsw", "agw", "cgw", "pgw",
        "sgw", "spine", "leaf", "fabric", "dslam", "msan", "distr", "isp",
        // Words of network and company names that are small towns as well.
        "pacific", "atlantic", "summit", "alliance", "hurricane", "globe", "sunrise", "magenta",
        "sakura", "orion",
    };
    // clang-format on
    return words.count(token) != 0;
}

// The weight that set-up gives a large airport; another weighs the
// population of the place it serves, and hand-made rows far more.
constexpr long LARGE_AIRPORT_WEIGHT = 2000000;
// Routers stand in cities: the airport of a smaller place is read only
// where a label of the name says its country or state.
constexpr long AIRPORT_PLACE_SIZE = 50000;
// A city's name of four letters or fewer counts only for a place this large.
constexpr long SHORT_NAME_PLACE_SIZE = 50000;
// The longest part of a name that is read.
constexpr size_t LONGEST_NAME = 255;

bool all_letters(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), ascii_letter);
}

bool two_letters(const std::string &text)
{
    return text.size() == 2 && all_letters(text);
}

// A label that is a word and an address: "ool-18b8a0c1" (eight hex
// digits), "pool-71-1-2-3" or "ip68-1-2-3" (four numbers).
bool address_label(const std::string &label)
{
    size_t i = 0;
    while (i < label.size() && ascii_letter(label[i]))
        i++;
    if (i == 0 || i == label.size())
        return false;
    std::string rest = label.substr(label[i] == '-' ? i + 1 : i);
    if (rest.size() == 8 && std::all_of(rest.begin(), rest.end(), ascii_hex_digit))
        return true;
    int numbers = 0;
    for (size_t j = 0; j < rest.size();) {
        size_t k = j;
        while (k < rest.size() && ascii_digit(rest[k]))
            k++;
        if (k == j || k - j > 3)
            return false;
        numbers++;
        if (k < rest.size() && rest[k] != '-')
            return false;
        j = k + 1;
    }
    return numbers == 4;
}

// Second-level labels under which the registered domain has three labels
// ("aarnet.net.au", "example.co.uk").
bool second_level(const std::string &label)
{
    static const std::set<std::string> labels = {"co", "com", "net", "org", "ac", "ad", "ne",
                                                 "or", "gov", "edu", "go",  "gr", "ed", "lg"};
    return labels.count(label) != 0;
}

// The provinces and territories under which Canada's registry gives domains
// ("orion.on.ca").
bool canadian_province(const std::string &label)
{
    static const std::set<std::string> labels = {"ab", "bc", "mb", "nb", "nl", "ns", "nt",
                                                 "nu", "on", "pe", "qc", "sk", "yk"};
    return labels.count(label) != 0;
}

// The last count labels of name, joined by dots.
std::string last_labels(const SplitName &name, size_t count)
{
    std::string joined;
    for (size_t i = name.labels.size() - count; i < name.labels.size(); i++)
        joined += (joined.empty() ? "" : ".") + name.labels[i];
    return joined;
}

// The one operator's domain that begins with tail, if only one does.
const std::string *only_domain_beginning(const std::set<std::string> &domains,
                                         const std::string &tail)
{
    auto first = domains.lower_bound(tail);
    if (first == domains.end() || first->compare(0, tail.size(), tail) != 0)
        return nullptr;
    auto next = std::next(first);
    if (next != domains.end() && next->compare(0, tail.size(), tail) == 0)
        return nullptr;
    return &*first;
}

} // namespace

bool place_in_labels(const PlaceCandidate &c, const std::set<std::string> &labels)
{
    std::string country = folded_ascii(c.country), region = folded_ascii(c.region);
    if (labels.count(country) || (country == "gb" && labels.count("uk")))
        return true;
    return !region.empty() && labels.count(region) != 0;
}

void describe_place(const PlaceCandidate &c, char *out, size_t size)
{
    bool state = (strcmp(c.country, "US") == 0 || strcmp(c.country, "CA") == 0 ||
                  strcmp(c.country, "AU") == 0) &&
                 ascii_letter(c.region[0]);
    char text[80];
    if (state)
        snprintf(text, sizeof text, "%s, %s, %s", c.place, c.region, c.country);
    else if (c.country[0] != '\0')
        snprintf(text, sizeof text, "%s, %s", c.place, c.country);
    else
        snprintf(text, sizeof text, "%s", c.place);
    copy_text(out, size, text);
}

namespace {

bool matches_label(const PlaceCandidate &c, const std::set<std::string> &labels)
{
    return place_in_labels(c, labels);
}

// The runs of letters of a label, as [start, end) offsets.
std::vector<std::pair<size_t, size_t>> letter_runs(const std::string &label)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < label.size();) {
        if (!ascii_letter(label[i])) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < label.size() && ascii_letter(label[j]))
            j++;
        runs.push_back({i, j});
        i = j;
    }
    return runs;
}

// The readings of one token for one key, one per kind it can be read as
// (operator codes alone, or every kind but them), in the kinds' order.
void add_readings(const PlaceHints &dictionary, std::vector<HintCandidates> &out,
                  const std::string &token, const std::string &key, int label, HintReading reading)
{
    std::vector<PlaceCandidate> found = look_up_place_key(dictionary, key);
    if (found.empty())
        return;
    bool operator_code = reading == HintReading::OperatorCode;
    for (HintKind kind : {HintKind::Operator, HintKind::Clli, HintKind::Locode, HintKind::City,
                          HintKind::Airport, HintKind::Metro}) {
        if (operator_code != (kind == HintKind::Operator))
            continue;
        std::vector<PlaceCandidate> of_kind;
        for (const PlaceCandidate &c : found)
            if (c.kind == kind)
                of_kind.push_back(c);
        if (!of_kind.empty())
            out.push_back({token, token, kind, reading, label, hint_specificity(kind, token.size()),
                           std::move(of_kind)});
    }
}

// The readings under one operator's domain: its own labels whole, and
// each token.
void add_operator_readings(const PlaceHints &hints, std::vector<HintCandidates> &found,
                           const SplitName &name, const NameDomain &domain,
                           const std::vector<NameToken> &tokens, const std::string &operator_domain)
{
    const HintReading code = HintReading::OperatorCode;
    std::string under = "@" + operator_domain;
    for (size_t l = 0; l < domain.own; l++)
        add_readings(hints, found, name.labels[l], name.labels[l] + under, (int)l, code);
    for (const NameToken &t : tokens) {
        add_readings(hints, found, t.text, t.text + under, t.label, code);
        // A row "abcd*@domain" stands for every code that begins so.
        if (t.text.size() > 4)
            add_readings(hints, found, t.text, t.text.substr(0, 4) + "*" + under, t.label, code);
    }
}

// The readings of one token as it stands, and of the first six letters of
// one that may be a full CLLI code. A router-role word, or a token of one or
// two letters, is read neither way.
void add_token_readings(const PlaceHints &hints, std::vector<HintCandidates> &found,
                        const NameToken &t)
{
    if (t.text.size() < 3 || generic(t.text))
        return;
    add_readings(hints, found, t.text, t.text, t.label, HintReading::WholeToken);
    // A full CLLI code goes on after the place's six letters with two of
    // the building and three of the equipment ("nwrknjmd67w", "buffnyntw"):
    // its first six are a place code.
    if (t.text.size() >= 7 && t.text.size() <= 11) {
        size_t prefix = found.size();
        std::string place = t.text.substr(0, 6);
        add_readings(hints, found, place, place, t.label, HintReading::ClliPrefix);
        for (size_t i = prefix; i < found.size(); i++)
            found[i].word = t.text;
    }
}

// The readings of a CLLI-style code split in two labels, the place and then
// its state or province ("dlls.tx").
void add_split_readings(const PlaceHints &hints, std::vector<HintCandidates> &found,
                        const SplitName &name, const NameDomain &domain)
{
    const std::vector<std::string> &labels = name.labels;
    for (size_t l = 0; l + 1 < domain.own; l++) {
        if (labels[l].size() != 4 || !two_letters(labels[l + 1]) || !all_letters(labels[l]) ||
            generic(labels[l]))
            continue;
        size_t split = found.size();
        std::string code = labels[l] + labels[l + 1];
        add_readings(hints, found, code, code, (int)l, HintReading::ClliSplit);
        for (size_t i = split; i < found.size(); i++)
            found[i].token = labels[l] + "." + labels[l + 1];
    }
}

// Whether the name's labels rule candidate c of hint h out.
bool ruled_out(const HintCandidates &h, const PlaceCandidate &c, const PlaceLabels &labels)
{
    // A city name of four letters counts only for a large city ("oslo",
    // "rome"): short words name small towns everywhere.
    if (h.kind == HintKind::City && h.word.size() <= 4 && c.weight < SHORT_NAME_PLACE_SIZE)
        return true;
    // A large city's four letters alone are the weakest reading: no place
    // of another country than a label gives.
    if (h.kind == HintKind::Clli && h.word.size() == 4)
        return !labels.all.empty() && !matches_label(c, labels.all);
    if (h.kind != HintKind::Airport)
        return false;
    // The airport of a small town is a router's code only when a label of
    // the name says its country or state: three letters are read too often
    // otherwise ("win" of x-win is no Winton, QLD, "ipt" no Williamsport).
    if (c.weight < AIRPORT_PLACE_SIZE && !matches_label(c, labels.all))
        return true;
    // Nor, when the name has a country or state label (its top-level
    // domain too), that of another country.
    return c.weight < LARGE_AIRPORT_WEIGHT && !labels.all.empty() && !matches_label(c, labels.all);
}

// Whether another country's candidate weighs a third or more of the largest.
bool spans_countries(const std::vector<PlaceCandidate> &candidates)
{
    const PlaceCandidate *largest = nullptr;
    for (const PlaceCandidate &c : candidates)
        if (largest == nullptr || c.weight > largest->weight)
            largest = &c;
    return std::any_of(candidates.begin(), candidates.end(), [&](const PlaceCandidate &c) {
        return strcmp(c.country, largest->country) != 0 &&
               3.0 * (double)c.weight >= (double)largest->weight;
    });
}

// Takes out the candidates of h that the labels rule out, and all of them
// for a three-letter code none of whose places is in the country or state
// the name's own labels give: it is some other word ("tnr.hki.fi" is not
// Antananarivo). Sets h's weight from those left.
void prune_candidates(HintCandidates &h, const PlaceLabels &labels)
{
    auto &c = h.candidates;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](const PlaceCandidate &one) { return ruled_out(h, one, labels); }),
            c.end());
    bool short_code = h.kind == HintKind::Airport || h.kind == HintKind::Metro ||
                      (h.kind == HintKind::Clli && h.word.size() == 4);
    if (short_code && !labels.inner.empty() &&
        std::none_of(c.begin(), c.end(),
                     [&](const PlaceCandidate &one) { return matches_label(one, labels.inner); }))
        c.clear();
    // Four letters that begin the names of two large cities of other
    // countries, neither three times the other, say neither ("nash" of
    // Nashik and Nashville) unless a label chose.
    if (h.kind == HintKind::Clli && h.word.size() == 4 && labels.all.empty() && spans_countries(c))
        c.clear();
    h.weight = 0;
    for (const PlaceCandidate &one : c)
        h.weight = std::max(h.weight, one.weight);
}

// Whether a reading of its way can be of its kind: a CLLI prefix and a
// split CLLI code are CLLI-style codes or nothing (the six letters of a
// longer word are no city and no other code).
bool kind_fits_reading(const HintCandidates &h)
{
    return (h.reading != HintReading::ClliPrefix && h.reading != HintReading::ClliSplit) ||
           h.kind == HintKind::Clli;
}

template <typename Keep> void keep_hints(std::vector<HintCandidates> &hints, Keep keep)
{
    hints.erase(std::remove_if(hints.begin(), hints.end(),
                               [&](const HintCandidates &h) { return !keep(h); }),
                hints.end());
}

// The nearest hop before index of list that has a place; null when none.
const HostRecord *placed_hop_before(const HostRecord *list, int index)
{
    for (int i = std::min(index, (int)HOST_LIST_SIZE) - 1; list != nullptr && i >= 0; i--)
        if (list[i].valid && list[i].info_source != SOURCE_NONE)
            return &list[i];
    return nullptr;
}

// Of the candidates of h that hop index of list can stand at, the one to
// take; null when none.
const PlaceCandidate *best_candidate(const HintCandidates &h, const PlaceLabels &labels,
                                     const HostRecord *list, int index)
{
    std::vector<const PlaceCandidate *> chosen;
    for (const PlaceCandidate &c : h.candidates)
        if (matches_label(c, labels.all))
            chosen.push_back(&c);
    if (chosen.empty())
        for (const PlaceCandidate &c : h.candidates)
            chosen.push_back(&c);
    const HostRecord *before = placed_hop_before(list, index);
    // The larger place; but of two cities of the same name and of about the
    // same size (less than three times), the one nearer the hop before,
    // where a hop before is placed: a route goes on from where it is, so
    // Santa Clara after San Jose is the Californian. (Compared as doubles: a
    // dictionary may weigh a row up to LONG_MAX.)
    auto larger = [&](const PlaceCandidate &a, const PlaceCandidate &b) {
        if (before != nullptr && a.kind == HintKind::City && b.kind == HintKind::City &&
            (double)a.weight < 3.0 * (double)b.weight && (double)b.weight < 3.0 * (double)a.weight)
            return great_circle_km(a.latitude, a.longitude, before->latitude, before->longitude) <
                   great_circle_km(b.latitude, b.longitude, before->latitude, before->longitude);
        return a.weight > b.weight;
    };
    const PlaceCandidate *best = nullptr;
    for (const PlaceCandidate *c : chosen) {
        if (list != nullptr && !position_possible(list, index, c->latitude, c->longitude))
            continue;
        if (best == nullptr || larger(*c, *best))
            best = c;
    }
    return best;
}

} // namespace

SplitName split_name(const char *name)
{
    SplitName split;
    if (name == nullptr || name[0] == '\0' || is_address(name, strlen(name)))
        return split;
    std::string folded;
    for (const char *p = name; *p != '\0' && folded.size() < LONGEST_NAME; p++)
        folded += fold_ascii(*p);
    while (!folded.empty() && folded.back() == '.')
        folded.pop_back();
    for (size_t start = 0;;) {
        size_t dot = folded.find('.', start);
        split.labels.push_back(folded.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    split.cut_short = strlen(name) == sizeof(HostRecord{}.name) - 1 && split.labels.size() > 1;
    return split;
}

NameDomain find_domain(const SplitName &name, const std::set<std::string> &operator_domains)
{
    NameDomain domain;
    // The registered domain is no hint: "level3.net" holds no city.
    const std::vector<std::string> &labels = name.labels;
    size_t n = labels.size();
    bool three = n >= 3 && labels[n - 1].size() == 2 &&
                 (second_level(labels[n - 2]) ||
                  (labels[n - 1] == "ca" && canadian_province(labels[n - 2])));
    size_t registered = three ? 3 : 2;
    domain.own = n > registered ? n - registered : (n == 1 ? 1 : 0);
    for (size_t size : {(size_t)2, (size_t)3})
        if (n >= size && operator_domains.count(last_labels(name, size)))
            domain.operators.push_back(last_labels(name, size));
    if (!name.cut_short || !domain.operators.empty())
        return domain;
    // A name cut short: its last label, or last two, begin an operator's
    // domain that nothing else begins with: that domain, and the labels
    // before them are the name's own.
    for (size_t cut = 1; cut <= 2 && cut < n; cut++) {
        std::string tail = last_labels(name, cut);
        if (tail.size() < 3)
            continue;
        if (const std::string *found = only_domain_beginning(operator_domains, tail)) {
            domain.operators.push_back(*found);
            domain.own = n - cut;
            return domain;
        }
    }
    // Or it has lost its domain, or most of it: only its last label, a
    // piece of a word, is no part of the name's own.
    domain.own = n - 1;
    return domain;
}

PlaceLabels find_place_labels(const SplitName &name, const NameDomain &domain)
{
    PlaceLabels found;
    const std::vector<std::string> &labels = name.labels;
    size_t n = labels.size();
    if (n >= 2 && two_letters(labels.back()) && !name.cut_short)
        found.all.insert(labels.back());
    // A Canadian province's domain says the province too ("orion.on.ca").
    if (n >= 3 && labels.back() == "ca" && canadian_province(labels[n - 2]) && !name.cut_short)
        found.all.insert(labels[n - 2]);
    for (size_t l = 0; l < domain.own; l++) {
        const std::string &label = labels[l];
        if (two_letters(label) && !generic(label)) {
            found.all.insert(label);
            found.inner.insert(label);
        }
        if (label.size() > 2 && label[2] == '-' && two_letters(label.substr(0, 2)) &&
            !generic(label.substr(0, 2))) {
            found.all.insert(label.substr(0, 2));
        }
    }
    return found;
}

std::string own_label_country(const PlaceLabels &labels)
{
    // clang-format off
    static const std::set<std::string> states = {
        "al", "ak", "az", "ar", "ca", "co", "ct", "de", "dc", "fl", "ga", "hi", "id", "il", "in",
        "ia", "ks", "ky", "la", "me", "md", "ma", "mi", "mn", "ms", "mo", "mt", "ne", "nv", "nh",
        "nj", "nm", "ny", "nc", "nd", "oh", "ok", "or", "pa", "ri", "sc", "sd", "tn", "tx", "ut",
        "vt", "va", "wa", "wv", "wi", "wy", "pr",
        "ab", "bc", "mb", "nb", "nl", "ns", "nt", "nu", "on", "pe", "qc", "sk", "yt",
        "sa", "wa", "nt",
    };
    // clang-format on
    std::string country;
    for (const std::string &label : labels.inner) {
        if (states.count(label) != 0)
            return "";
        const IsoCountry *found = find_iso_country(label == "uk" ? "gb" : label.c_str());
        if (found == nullptr)
            continue;
        if (!country.empty() && country != found->code)
            return "";
        country = found->code;
    }
    return country;
}

std::vector<NameToken> make_tokens(const SplitName &name, const NameDomain &domain)
{
    std::vector<NameToken> tokens;
    for (size_t l = 0; l < domain.own; l++) {
        const std::string &label = name.labels[l];
        // A word before an address written into the name ("ool-18b8a0c1",
        // "ip68-1-2-3", "pool-71-1-2-3") is the operator's, never a place.
        if (address_label(label))
            continue;
        std::vector<std::pair<size_t, size_t>> runs = letter_runs(label);
        auto run = [&](size_t r) {
            return label.substr(runs[r].first, runs[r].second - runs[r].first);
        };
        // Only words join: not a single letter, not a word that says what
        // a router is ("c-mi" is no "cmi", "10ge-khi" no "gekhi").
        auto joins = [&](size_t r) { return run(r).size() >= 2 && !generic(run(r)); };
        for (size_t r = 0; r < runs.size(); r++) {
            tokens.push_back({run(r), (int)l});
            std::string joined = tokens.back().text;
            // Runs joined across single dashes, up to three ("new-york").
            for (size_t s = r + 1; s < runs.size() && s < r + 3; s++) {
                if (runs[s].first != runs[s - 1].second + 1 || label[runs[s - 1].second] != '-' ||
                    !joins(s - 1) || !joins(s))
                    break;
                joined += run(s);
                tokens.push_back({joined, (int)l});
            }
        }
    }
    return tokens;
}

int hint_specificity(HintKind kind, size_t length)
{
    switch (kind) {
    case HintKind::Operator:
        return 1000;
    case HintKind::Clli:
        return length == 6 ? 800 : length == 4 ? 290 : 0;
    case HintKind::Locode:
        return length == 5 ? 600 : 0;
    case HintKind::City:
        return length >= 5 ? 500 + 10 * (int)length : length == 4 ? 380 : 0;
    case HintKind::Airport:
    case HintKind::Metro:
        return length == 3 ? 300 : 0;
    }
    return 0;
}

std::vector<HintCandidates> look_up_tokens(const PlaceHints &hints, const SplitName &name,
                                           const NameDomain &domain,
                                           const std::vector<NameToken> &tokens)
{
    std::vector<HintCandidates> found;
    for (const std::string &operator_domain : domain.operators)
        add_operator_readings(hints, found, name, domain, tokens, operator_domain);
    for (const NameToken &t : tokens)
        add_token_readings(hints, found, t);
    add_split_readings(hints, found, name, domain);
    // Equinix's metro codes after "eqx" in any operator's names
    // ("ty-eqxty2" is Tokyo): the codes of equinix.com.
    if (hints.domains.count("equinix.com"))
        for (const NameToken &t : tokens)
            if (t.text.size() >= 5 && t.text.size() <= 6 && t.text.compare(0, 3, "eqx") == 0)
                add_readings(hints, found, t.text, t.text.substr(3) + "@equinix.com", t.label,
                             HintReading::OperatorCode);
    return found;
}

void prune_hints(std::vector<HintCandidates> &hints, const PlaceLabels &labels)
{
    for (HintCandidates &h : hints)
        prune_candidates(h, labels);
    keep_hints(hints, [](const HintCandidates &h) {
        return !h.candidates.empty() && h.specificity > 0 && kind_fits_reading(h);
    });
    // The first six letters of a token are read only when the whole token
    // is no hint (not for a word that is a name itself: "washington").
    std::set<std::string> read_whole;
    for (const HintCandidates &h : hints)
        if (h.reading == HintReading::WholeToken)
            read_whole.insert(h.word);
    keep_hints(hints, [&](const HintCandidates &h) {
        return h.reading != HintReading::ClliPrefix || read_whole.count(h.word) == 0;
    });
    // A six-letter token that is a city's name as well as a CLLI-style code
    // is read as the larger of the two places: "london" is London, GB, not
    // London, ON (lond + on).
    std::vector<std::pair<std::string, long>> cities; // token, weight
    for (const HintCandidates &h : hints)
        if (h.kind == HintKind::City)
            cities.push_back({h.token, h.weight});
    keep_hints(hints, [&](const HintCandidates &h) {
        return h.kind != HintKind::Clli ||
               std::none_of(cities.begin(), cities.end(), [&](const auto &city) {
                   return city.first == h.token && city.second > h.weight;
               });
    });
}

NameReading read_name(const PlaceHints *hints, const char *name)
{
    NameReading reading;
    if (place_hint_count(hints) == 0 || !could_be_host_name(name))
        return reading;
    SplitName split = split_name(name);
    if (split.labels.empty())
        return reading;
    NameDomain domain = find_domain(split, hints->domains);
    reading.labels = find_place_labels(split, domain);
    for (size_t l = domain.own; l < split.labels.size(); l++)
        reading.domain += (reading.domain.empty() ? "" : ".") + split.labels[l];
    const std::string &top = split.labels.back();
    if (split.labels.size() >= 2 && !split.cut_short && top.size() == 2)
        if (const IsoCountry *country = find_iso_country(top == "uk" ? "gb" : top.c_str()))
            copy_text(reading.domain_country, country->code);
    reading.hints = look_up_tokens(*hints, split, domain, make_tokens(split, domain));
    prune_hints(reading.hints, reading.labels);
    return reading;
}

std::vector<const HintCandidates *> ranked_readings(const NameReading &reading)
{
    std::vector<const HintCandidates *> order;
    for (const HintCandidates &h : reading.hints)
        order.push_back(&h);
    auto rank = [](const HintCandidates *h) { return h->specificity + h->label; };
    std::stable_sort(order.begin(), order.end(),
                     [&](const HintCandidates *a, const HintCandidates *b) {
                         return rank(a) != rank(b) ? rank(a) > rank(b) : a->weight > b->weight;
                     });
    return order;
}

int choose_name_hint(const NameReading &reading, const HostRecord *list, int index, NameHint *hint)
{
    for (const HintCandidates *h : ranked_readings(reading))
        if (const PlaceCandidate *best = best_candidate(*h, reading.labels, list, index)) {
            hint->latitude = best->latitude;
            hint->longitude = best->longitude;
            copy_text(hint->token, h->token.c_str());
            describe_place(*best, hint->place, sizeof hint->place);
            copy_text(hint->country, best->country);
            hint->by_label = place_in_labels(*best, reading.labels.all);
            return 1;
        }
    return 0;
}

int read_name_hint(const PlaceHints *hints, const char *name, const HostRecord *list, int index,
                   NameHint *hint)
{
    if (hint == nullptr)
        return 0;
    return choose_name_hint(read_name(hints, name), list, index, hint);
}
