// Places from router names: the dictionary file, read into memory at
// start-up, and the reader of names against it.
#include "locate/name_hints.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "model/fixed_text.h"

namespace {

const char HEADER[] = "# hopglobe place hints 1\n";

// The key of the line starting at offset: up to its first TAB.
size_t key_length(const PlaceHints &dictionary, uint32_t offset)
{
    const char *start = dictionary.text + offset;
    const char *end = dictionary.text + dictionary.size;
    const char *tab = static_cast<const char *>(memchr(start, '\t', (size_t)(end - start)));
    const char *newline = static_cast<const char *>(memchr(start, '\n', (size_t)(end - start)));
    const char *stop = tab != nullptr && (newline == nullptr || tab < newline) ? tab : newline;
    return stop != nullptr ? (size_t)(stop - start) : (size_t)(end - start);
}

int compare_key(const PlaceHints &dictionary, uint32_t offset, const char *key, size_t length)
{
    size_t have = key_length(dictionary, offset);
    int order = memcmp(dictionary.text + offset, key, std::min(have, length));
    if (order != 0)
        return order;
    return have < length ? -1 : have > length ? 1 : 0;
}

struct Candidate {
    char kind;
    double latitude, longitude;
    char country[4];
    char region[8];
    char place[48];
    long weight;
};

// Splits one line into a candidate; false for a line that is no hint.
bool read_candidate(const PlaceHints &dictionary, uint32_t offset, Candidate *out)
{
    const char *start = dictionary.text + offset;
    size_t rest = dictionary.size - offset;
    const char *newline = static_cast<const char *>(memchr(start, '\n', rest));
    size_t length = newline != nullptr ? (size_t)(newline - start) : rest;
    char line[256];
    if (length >= sizeof line)
        return false;
    memcpy(line, start, length);
    line[length] = '\0';
    char *fields[8];
    int count = 0;
    for (char *p = line; count < 8;) {
        fields[count++] = p;
        char *tab = strchr(p, '\t');
        if (tab == nullptr)
            break;
        *tab = '\0';
        p = tab + 1;
    }
    if (count < 8 || fields[1][0] == '\0' || fields[1][1] != '\0')
        return false;
    char *end;
    out->kind = fields[1][0];
    out->latitude = strtod(fields[2], &end);
    if (*end != '\0' || out->latitude < -90 || out->latitude > 90)
        return false;
    out->longitude = strtod(fields[3], &end);
    if (*end != '\0' || out->longitude < -180 || out->longitude > 180)
        return false;
    out->weight = strtol(fields[7], &end, 10);
    copy_text(out->country, fields[4]);
    copy_text(out->region, fields[5]);
    copy_text(out->place, fields[6]);
    return true;
}

// Every candidate of key.
std::vector<Candidate> look_up(const PlaceHints &dictionary, const std::string &key)
{
    std::vector<Candidate> found;
    if (dictionary.lines.empty() || key.empty())
        return found;
    auto first =
        std::lower_bound(dictionary.lines.begin(), dictionary.lines.end(), key,
                         [&](uint32_t offset, const std::string &k) {
                             return compare_key(dictionary, offset, k.data(), k.size()) < 0;
                         });
    for (auto it = first;
         it != dictionary.lines.end() && compare_key(dictionary, *it, key.data(), key.size()) == 0;
         ++it) {
        Candidate candidate;
        if (read_candidate(dictionary, *it, &candidate))
            found.push_back(candidate);
    }
    return found;
}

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
    };
    // clang-format on
    return words.count(token) != 0;
}

struct Token {
    std::string text;
    int label; // index of its label
};

struct Hint {
    std::string token;
    std::vector<Candidate> candidates;
    int score;
    int label;
    char kind;
    long weight; // of its largest candidate
};

// The weight that set-up gives a large airport; another weighs the
// population of the place it serves, and hand-made rows far more.
constexpr long LARGE_AIRPORT_WEIGHT = 2000000;
// Routers stand in cities: the airport of a smaller place is read only
// where a label of the name says its country or state.
constexpr long AIRPORT_PLACE_SIZE = 50000;

// A label that is a word and an address: "ool-18b8a0c1" (eight hex
// digits), "pool-71-1-2-3" or "ip68-1-2-3" (four numbers).
bool address_label(const std::string &label)
{
    size_t i = 0;
    while (i < label.size() && isalpha((unsigned char)label[i]))
        i++;
    if (i == 0 || i == label.size())
        return false;
    std::string rest = label.substr(label[i] == '-' ? i + 1 : i);
    if (rest.size() == 8 && std::all_of(rest.begin(), rest.end(), ::isxdigit))
        return true;
    int numbers = 0;
    for (size_t j = 0; j < rest.size();) {
        size_t k = j;
        while (k < rest.size() && isdigit((unsigned char)rest[k]))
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

int kind_score(char kind, size_t length)
{
    switch (kind) {
    case 'o':
        return 1000;
    case 'c':
        return length == 6 ? 800 : 0;
    case 'l':
        return length == 5 ? 600 : 0;
    case 'n':
        return length >= 5 ? 500 + 10 * (int)length : length == 4 ? 380 : 0;
    case 'a':
    case 'm':
        return length == 3 ? 300 : 0;
    default:
        return 0;
    }
}

bool is_address(const char *name)
{
    unsigned char buffer[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, name, buffer) == 1 || inet_pton(AF_INET6, name, buffer) == 1;
}

// Second-level labels under which the registered domain has three labels
// ("aarnet.net.au", "example.co.uk").
bool second_level(const std::string &label)
{
    static const std::set<std::string> labels = {"co", "com", "net", "org", "ac", "ad", "ne",
                                                 "or", "gov", "edu", "go",  "gr", "ed", "lg"};
    return labels.count(label) != 0;
}

bool matches_label(const Candidate &c, const std::set<std::string> &labels)
{
    std::string country = c.country, region = c.region;
    for (char &ch : country)
        ch = (char)tolower((unsigned char)ch);
    for (char &ch : region)
        ch = (char)tolower((unsigned char)ch);
    if (labels.count(country) || (country == "gb" && labels.count("uk")))
        return true;
    return !region.empty() && labels.count(region) != 0;
}

void describe(const Candidate &c, char *out, size_t size)
{
    bool state = (strcmp(c.country, "US") == 0 || strcmp(c.country, "CA") == 0 ||
                  strcmp(c.country, "AU") == 0) &&
                 c.region[0] != '\0' && isalpha((unsigned char)c.region[0]);
    char text[80];
    if (state)
        snprintf(text, sizeof text, "%s, %s, %s", c.place, c.region, c.country);
    else if (c.country[0] != '\0')
        snprintf(text, sizeof text, "%s, %s", c.place, c.country);
    else
        snprintf(text, sizeof text, "%s", c.place);
    copy_text(out, size, text);
}

} // namespace

PlaceHints::~PlaceHints() = default;

std::unique_ptr<PlaceHints> open_place_hints(const char *path)
{
    if (path == nullptr)
        return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Only a regular file: a pipe or a directory is no dictionary.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < (off_t)sizeof HEADER - 1 || (uint64_t)info.st_size > 0xffffffffu) {
        close(fd);
        printf("Skipped %s: it is no place-hint dictionary.\n", path);
        return nullptr;
    }
    // Read into memory in one piece rather than mapped: every page is read
    // once here anyway, and a file replaced or cut short under the running
    // program can then never fault a lookup.
    auto dictionary = std::make_unique<PlaceHints>();
    dictionary->storage.resize((size_t)info.st_size);
    size_t size = 0;
    while (size < dictionary->storage.size()) {
        ssize_t got = read(fd, &dictionary->storage[size], dictionary->storage.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += (size_t)got;
    }
    close(fd);
    dictionary->storage.resize(size);
    dictionary->text = dictionary->storage.data();
    dictionary->size = size;
    const char *text = dictionary->text;
    if (size < sizeof HEADER - 1 || memcmp(text, HEADER, sizeof HEADER - 1) != 0) {
        printf("Skipped %s: it is no place-hint dictionary.\n", path);
        return nullptr;
    }
    PlaceHints &d = *dictionary;
    // One pass over the lines: their starts, and the operators' domains.
    bool sorted = true;
    for (size_t at = sizeof HEADER - 1; at < size;) {
        const char *line = text + at;
        const char *newline = static_cast<const char *>(memchr(line, '\n', size - at));
        size_t length = newline != nullptr ? (size_t)(newline - line) : size - at;
        if (length > 0 && line[0] != '#') {
            if (sorted && !d.lines.empty() &&
                compare_key(d, d.lines.back(), line, key_length(d, (uint32_t)at)) > 0)
                sorted = false;
            d.lines.push_back((uint32_t)at);
            const char *tab = static_cast<const char *>(memchr(line, '\t', length));
            const char *at_sign = static_cast<const char *>(memchr(line, '@', length));
            if (at_sign != nullptr && tab != nullptr && at_sign < tab)
                d.domains.insert(std::string(at_sign + 1, tab));
        }
        at += length + 1;
    }
    // Set-up writes the lines in key order; one written by hand may not be.
    if (!sorted)
        std::stable_sort(d.lines.begin(), d.lines.end(), [&d](uint32_t a, uint32_t b) {
            return compare_key(d, a, d.text + b, key_length(d, b)) < 0;
        });
    d.path = path;
    // Its sources' attribution, which set-up writes beside it.
    std::string about = std::string(path) + ".about";
    if (FILE *file = fopen(about.c_str(), "r")) {
        char line[256] = "";
        if (fgets(line, sizeof line, file) != nullptr) {
            line[strcspn(line, "\r\n")] = '\0';
            d.description = line;
        }
        fclose(file);
    }
    printf("Found a %s with %d place hints.\n", path, place_hint_count(&d));
    fflush(stdout);
    return dictionary;
}

std::unique_ptr<PlaceHints> open_default_place_hints()
{
    const char *home = getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        std::string personal = std::string(home) + "/.hopglobe/" + PLACE_HINTS_FILE;
        struct stat info;
        // A personal file is read only when it is the user's own.
        if (stat(personal.c_str(), &info) == 0 && is_own_personal_file(personal))
            if (std::unique_ptr<PlaceHints> hints = open_place_hints(personal.c_str()))
                return hints;
    }
    std::string path = std::string(data_directory()) + "/" + PLACE_HINTS_FILE;
    return open_place_hints(path.c_str());
}

int place_hint_count(const PlaceHints *hints)
{
    return hints != nullptr ? (int)hints->lines.size() : 0;
}

int read_name_hint(const PlaceHints *hints, const char *name, const HostRecord *list, int index,
                   NameHint *hint)
{
    if (hints == nullptr || hints->lines.empty() || name == nullptr || hint == nullptr ||
        name[0] == '\0' || is_address(name))
        return 0;
    std::string folded;
    for (const char *p = name; *p != '\0' && folded.size() < 255; p++)
        folded += (char)(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    while (!folded.empty() && folded.back() == '.')
        folded.pop_back();

    std::vector<std::string> labels;
    for (size_t start = 0;;) {
        size_t dot = folded.find('.', start);
        labels.push_back(folded.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // The registered domain is no hint: "level3.net" holds no city.
    size_t n = labels.size();
    size_t domain_size = n >= 3 && labels[n - 1].size() == 2 && second_level(labels[n - 2]) ? 3 : 2;
    size_t area = n > domain_size ? n - domain_size : (n == 1 ? 1 : 0);
    std::vector<std::string> domains;
    for (size_t size : {(size_t)2, (size_t)3}) {
        if (n < size)
            continue;
        std::string domain;
        for (size_t i = n - size; i < n; i++)
            domain += (domain.empty() ? "" : ".") + labels[i];
        if (hints->domains.count(domain))
            domains.push_back(domain);
    }
    // A hop's name is kept in 49 characters: a longer one has lost its
    // end ("...core1.seat.net.intern"). Its last label, or last two, begin
    // an operator's domain that nothing else begins with: that domain, and
    // the labels before them are the name's own.
    bool cut_short = strlen(name) == sizeof(HostRecord{}.name) - 1 && n > 1;
    if (domains.empty() && cut_short)
        for (size_t cut = 1; cut <= 2 && cut < n && domains.empty(); cut++) {
            std::string tail;
            for (size_t i = n - cut; i < n; i++)
                tail += (tail.empty() ? "" : ".") + labels[i];
            if (tail.size() < 3)
                continue;
            auto first = hints->domains.lower_bound(tail);
            if (first != hints->domains.end() && first->compare(0, tail.size(), tail) == 0 &&
                (std::next(first) == hints->domains.end() ||
                 std::next(first)->compare(0, tail.size(), tail) != 0)) {
                domains.push_back(*first);
                area = n - cut;
            }
        }
    // Another cut name has lost its domain, or most of it: only its last
    // label, a piece of a word, is no part of the name's own.
    if (domains.empty() && cut_short)
        area = n - 1;

    // Country, state and province labels: two letters alone between dots
    // (the top-level domain too), or before a dash at a label's start.
    std::set<std::string> place_labels;
    // Of them, the whole labels before the domain, which speak of the
    // router (the top-level domain often speaks of the operator alone:
    // "lax.aarnet.net.au").
    std::set<std::string> inner_labels;
    auto two_letters = [](const std::string &s) {
        return s.size() == 2 && isalpha((unsigned char)s[0]) && isalpha((unsigned char)s[1]);
    };
    if (n >= 2 && two_letters(labels[n - 1]) && !cut_short)
        place_labels.insert(labels[n - 1]);
    std::vector<Token> tokens;
    for (size_t l = 0; l < area; l++) {
        const std::string &label = labels[l];
        if (two_letters(label) && !generic(label)) {
            place_labels.insert(label);
            inner_labels.insert(label);
        }
        if (label.size() > 2 && label[2] == '-' && two_letters(label.substr(0, 2)) &&
            !generic(label.substr(0, 2)))
            place_labels.insert(label.substr(0, 2));
        // Runs of letters, and runs joined across dashes ("new-york").
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < label.size();) {
            if (!isalpha((unsigned char)label[i])) {
                i++;
                continue;
            }
            size_t j = i;
            while (j < label.size() && isalpha((unsigned char)label[j]))
                j++;
            runs.push_back({i, j});
            i = j;
        }
        // A word before an address written into the name ("ool-18b8a0c1",
        // "ip68-1-2-3", "pool-71-1-2-3") is the operator's, never a place.
        if (address_label(label))
            continue;
        auto run = [&](size_t r) {
            return label.substr(runs[r].first, runs[r].second - runs[r].first);
        };
        // Only words join: not a single letter, not a word that says what
        // a router is ("c-mi" is no "cmi", "10ge-khi" no "gekhi").
        auto joins = [&](size_t r) { return run(r).size() >= 2 && !generic(run(r)); };
        for (size_t r = 0; r < runs.size(); r++) {
            tokens.push_back({run(r), (int)l});
            std::string joined = tokens.back().text;
            for (size_t s = r + 1; s < runs.size() && s < r + 3; s++) {
                if (runs[s].first != runs[s - 1].second + 1 || label[runs[s - 1].second] != '-' ||
                    !joins(s - 1) || !joins(s))
                    break;
                joined += run(s);
                tokens.push_back({joined, (int)l});
            }
        }
    }

    const PlaceHints &dictionary = *hints;
    std::vector<Hint> found_hints;
    auto add_hints = [&](const std::string &token, const std::string &key, int label,
                         bool operator_only) {
        std::vector<Candidate> found = look_up(dictionary, key);
        // One hint per kind: an operator's code, a CLLI-style code, a city ...
        for (char kind : {'o', 'c', 'l', 'n', 'a', 'm'}) {
            if (operator_only != (kind == 'o'))
                continue;
            Hint h{token, {}, kind_score(kind, token.size()) + label, label, kind, 0};
            for (const Candidate &c : found) {
                // A city name of four letters counts only for a large city
                // ("oslo", "rome"): short words name small towns everywhere.
                if (c.kind != kind || (kind == 'n' && token.size() <= 4 && c.weight < 50000))
                    continue;
                // The airport of a small town is a router's code only when
                // a label of the name says its country or state: three
                // letters are read too often otherwise ("win" of x-win is
                // no Winton, QLD, "ipt" no Williamsport).
                if (kind == 'a' && c.weight < AIRPORT_PLACE_SIZE && !matches_label(c, place_labels))
                    continue;
                // Nor, when the name has a country or state label (its
                // top-level domain too), that of another country.
                if (kind == 'a' && c.weight < LARGE_AIRPORT_WEIGHT && !place_labels.empty() &&
                    !matches_label(c, place_labels))
                    continue;
                h.candidates.push_back(c);
                h.weight = std::max(h.weight, c.weight);
            }
            // A three-letter code none of whose places is in the country
            // or state the name's labels give is some other word
            // ("tnr.hki.fi" is not Antananarivo).
            if ((kind == 'a' || kind == 'm') && !inner_labels.empty() && !h.candidates.empty() &&
                std::none_of(h.candidates.begin(), h.candidates.end(),
                             [&](const Candidate &c) { return matches_label(c, inner_labels); }))
                h.candidates.clear();
            if (!h.candidates.empty() && h.score > label)
                found_hints.push_back(h);
        }
    };
    for (const std::string &domain : domains) {
        for (size_t l = 0; l < area; l++)
            add_hints(labels[l], labels[l] + "@" + domain, (int)l, true);
        for (const Token &t : tokens) {
            add_hints(t.text, t.text + "@" + domain, t.label, true);
            if (t.text.size() > 4)
                add_hints(t.text, t.text.substr(0, 4) + "*@" + domain, t.label, true);
        }
    }
    for (const Token &t : tokens) {
        if (t.text.size() < 3 || generic(t.text))
            continue;
        size_t whole = found_hints.size();
        add_hints(t.text, t.text, t.label, false);
        bool named = found_hints.size() > whole;
        // A full CLLI code goes on after the place's six letters with two
        // of the building and three of the equipment ("nwrknjmd67w",
        // "buffnyntw"): its first six are a place code.
        // (Not for a word that is a name itself: "washington".)
        if (!named && t.text.size() >= 7 && t.text.size() <= 11) {
            size_t before = found_hints.size();
            std::string place = t.text.substr(0, 6);
            add_hints(place, place, t.label, false);
            // Only as a CLLI-style code: the six letters of a longer word
            // are no city and no other code.
            for (size_t i = found_hints.size(); i-- > before;)
                if (found_hints[i].candidates.front().kind != 'c')
                    found_hints.erase(found_hints.begin() + (long)i);
        }
    }
    // A CLLI-style code split in two labels, the place and then its state
    // or province ("dlls.tx").
    for (size_t l = 0; l + 1 < area; l++)
        if (labels[l].size() == 4 && two_letters(labels[l + 1]) &&
            std::all_of(labels[l].begin(), labels[l].end(), ::isalpha) && !generic(labels[l])) {
            size_t before = found_hints.size();
            add_hints(labels[l] + labels[l + 1], labels[l] + labels[l + 1], (int)l, false);
            for (size_t i = found_hints.size(); i-- > before;)
                if (found_hints[i].kind != 'c')
                    found_hints.erase(found_hints.begin() + (long)i);
                else
                    found_hints[i].token = labels[l] + "." + labels[l + 1];
        }
    // Equinix's metro codes after "eqx" in any operator's names
    // ("ty-eqxty2" is Tokyo): the codes of equinix.com.
    if (hints->domains.count("equinix.com"))
        for (const Token &t : tokens)
            if (t.text.size() >= 5 && t.text.size() <= 6 && t.text.compare(0, 3, "eqx") == 0)
                add_hints(t.text, t.text.substr(3) + "@equinix.com", t.label, true);
    // A six-letter token that is a city's name as well as a CLLI-style
    // code is read as the larger of the two places: "london" is London,
    // GB, not London, ON (lond + on).
    for (size_t i = found_hints.size(); i-- > 0;) {
        if (found_hints[i].kind != 'c')
            continue;
        for (const Hint &other : found_hints)
            if (other.kind == 'n' && other.token == found_hints[i].token &&
                other.weight > found_hints[i].weight) {
                found_hints.erase(found_hints.begin() + (long)i);
                break;
            }
    }
    // The most specific hint first; of equals, the one nearer the domain,
    // where operators put the place, then the one of the larger place.
    std::stable_sort(found_hints.begin(), found_hints.end(), [](const Hint &a, const Hint &b) {
        return a.score != b.score ? a.score > b.score : a.weight > b.weight;
    });

    // The nearest hop before this one that has a place.
    const HostRecord *before = nullptr;
    for (int i = std::min(index, (int)HOST_LIST_SIZE) - 1;
         list != nullptr && i >= 0 && before == nullptr; i--)
        if (list[i].valid && list[i].info_source != SOURCE_NONE)
            before = &list[i];
    for (Hint &h : found_hints) {
        std::vector<Candidate> chosen;
        for (const Candidate &c : h.candidates)
            if (matches_label(c, place_labels))
                chosen.push_back(c);
        if (chosen.empty())
            chosen = h.candidates;
        const Candidate *best = nullptr;
        // The larger place; but of two cities of the same name and of
        // about the same size (less than three times), the one nearer the
        // hop before, where a hop before is placed: a route goes on from
        // where it is, so Santa Clara after San Jose is the Californian.
        // (Compared as doubles: a dictionary may weigh a row up to LONG_MAX.)
        auto larger = [&](const Candidate &a, const Candidate &b) {
            if (before != nullptr && a.kind == 'n' && b.kind == 'n' &&
                (double)a.weight < 3.0 * (double)b.weight &&
                (double)b.weight < 3.0 * (double)a.weight)
                return great_circle_km(a.latitude, a.longitude, before->latitude,
                                       before->longitude) < great_circle_km(b.latitude, b.longitude,
                                                                            before->latitude,
                                                                            before->longitude);
            return a.weight > b.weight;
        };
        for (const Candidate &c : chosen) {
            if (list != nullptr && !position_possible(list, index, c.latitude, c.longitude))
                continue;
            if (best == nullptr || larger(c, *best))
                best = &c;
        }
        if (best == nullptr)
            continue;
        hint->latitude = best->latitude;
        hint->longitude = best->longitude;
        copy_text(hint->token, h.token.c_str());
        describe(*best, hint->place, sizeof hint->place);
        return 1;
    }
    return 0;
}
