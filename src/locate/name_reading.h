// The reader of router names against the place-hint dictionary, stage by
// stage: split the name into labels, find its registered and operators'
// domains, make tokens of the labels before them, look the tokens up, prune
// the candidates the name's own labels rule out, and choose. Each stage is a
// function of what the one before gave; read_name_hint (locate/name_hints.h)
// runs them all. Window-free.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "locate/name_hints.h"
#include "model/host_list.h"

// --- Split the name ---

struct SplitName {
    // The labels between the dots, folded to small ASCII letters, without
    // the name's trailing dots ("ae-1.LHR.example.net." gives "ae-1", "lhr",
    // "example", "net").
    std::vector<std::string> labels;
    // The name fills a hop's name field: it has lost its end
    // ("...core1.seat.net.intern").
    bool cut_short = false;
};

// The labels of name; none for an empty name or an address.
SplitName split_name(const char *name);

// --- Find the domain ---

struct NameDomain {
    // The labels before the registered domain ("level3.net", "example.co.uk"),
    // labels[0] up to labels[own - 1], are the name's own: only they can
    // say where the router stands.
    size_t own = 0;
    // The domains of the name that have codes of their own in the
    // dictionary ("he.net"); for a name cut short, the one domain its last
    // labels begin.
    std::vector<std::string> operators;
};

// operator_domains: the domains with codes of their own (PlaceHints::domains).
NameDomain find_domain(const SplitName &name, const std::set<std::string> &operator_domains);

// --- Make tokens ---

// Two-letter country, state and province labels of a name.
struct PlaceLabels {
    // Every one: the top-level domain, two letters alone between dots, or
    // before a dash at a label's start ("uk", "tx" of "tx-dal1").
    std::set<std::string> all;
    // Of them, the whole labels among the name's own, which speak of the
    // router (the top-level domain often speaks of the operator alone:
    // "lax.aarnet.net.au").
    std::set<std::string> inner;
};

PlaceLabels find_place_labels(const SplitName &name, const NameDomain &domain);

// The ISO country the name's own whole labels give (PlaceLabels::inner,
// "hk" of "newthk01.hk.bb.gin.ntt.net"): "" unless
// they give one country alone and none of them may as well be a state or
// province of the United States, Canada or Australia ("ca", "md", "wa").
std::string own_label_country(const PlaceLabels &labels);

struct NameToken {
    std::string text; // a run of letters, or runs joined across dashes ("newyork")
    int label;        // the index of the label it is in
};

// The tokens of the name's own labels, label by label, in the name's order.
std::vector<NameToken> make_tokens(const SplitName &name, const NameDomain &domain);

// --- Look them up ---

// How a hint was read from the name.
enum class HintReading {
    OperatorCode, // a label or token under an operator's domain ("ash1" of he.net)
    WholeToken,   // a token as it stands ("lhr")
    ClliPrefix,   // the first six letters of a full CLLI code ("sttlwa" of "sttlwamd")
    ClliSplit,    // a CLLI-style code in two labels ("dlls.tx")
};

// One reading of the name: every dictionary row of one kind for one token.
struct HintCandidates {
    std::string token; // the text of the name it was read from, as shown ("lhr", "dlls.tx")
    std::string word;  // the token it was read from (for a CLLI prefix, the whole token)
    HintKind kind;
    HintReading reading;
    int label;       // the index of the label it is in
    int specificity; // how specific a reading of its kind and length is; 0 = none
    std::vector<PlaceCandidate> candidates;
    long weight = 0; // of its largest candidate
};

// How specific a hint of kind read from a code of length letters is: an
// operator's own code most, then a CLLI-style code of six letters, a
// UN/LOCODE of five, a city's name (the longer the more), an airport or
// metro code of three, and last a large city's four CLLI letters without
// their state ("chic"). 0 for a kind that no code of that length can be.
int hint_specificity(HintKind kind, size_t length);

// Every reading of the tokens that the dictionary has rows for, each with
// all the rows of its kind, in the order: the operators' codes, then the
// tokens (each followed by its CLLI prefix), the split CLLI codes, Equinix's
// metro codes. Nothing the dictionary holds is left out here: readings of no
// specificity and candidates the name rules out are pruned after.
std::vector<HintCandidates> look_up_tokens(const PlaceHints &hints, const SplitName &name,
                                           const NameDomain &domain,
                                           const std::vector<NameToken> &tokens);

// --- Prune ---

// Takes out the candidates the name's labels rule out (a small town's
// airport, a short name of a small place, a place of another country), then
// the readings left with none or of no specificity, a CLLI prefix of a
// token read whole and a reading of a kind its way of reading cannot give,
// and a six-letter CLLI code that is the name of a larger city. Each
// reading's weight becomes that of its largest candidate left.
void prune_hints(std::vector<HintCandidates> &hints, const PlaceLabels &labels);

// --- Choose ---

// Every stage before the choice, for one name.
struct NameReading {
    PlaceLabels labels;
    std::vector<HintCandidates> hints; // pruned
    // The registered domain ("bt.net", "example.co.uk"): routers under one
    // domain are one operator's, which names its places one way.
    std::string domain;
    // The ISO code of the country of the name's top-level domain when it is
    // a country's ("GB" for ".uk"); empty otherwise.
    char domain_country[3] = "";
};

// No dictionary, an empty name or an address: no readings.
NameReading read_name(const PlaceHints *hints, const char *name);

// The readings in the order the choice tries them: the most specific first;
// of equals, the one nearer the domain, where operators put the place, then
// the one of the larger place.
std::vector<const HintCandidates *> ranked_readings(const NameReading &reading);

// Whether the candidate is in a country or state of labels ("uk" is GB).
bool place_in_labels(const PlaceCandidate &c, const std::set<std::string> &labels);

// The candidate's place as a hop's description: "Seattle, WA, US",
// "London, GB".
void describe_place(const PlaceCandidate &c, char *out, size_t size);

// The place of one hop from its name's readings: the most specific reading
// first (of equals the one nearer the domain, then the one of the larger
// place), and of its candidates those in a country or state the labels
// give, else all; of them the larger place, or of two cities of one name
// and about one size the one nearer the hop before. A candidate that hop
// index of list (HOST_LIST_SIZE records, or null) cannot stand at by its
// round-trip time is never taken; a reading with none left gives way to the
// next. 1 = placed.
int choose_name_hint(const NameReading &reading, const HostRecord *list, int index, NameHint *hint);
