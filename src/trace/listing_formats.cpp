#include "trace/listing_formats.h"

#include <cctype>
#include <cstring>

#include "locate/resolver.h"
#include "model/ascii_text.h"
#include "model/host_list.h"

namespace {

ListingVerdict numbered(ListingHop *hop)
{
    return hop->number >= 1 && hop->number <= HOST_LIST_SIZE ? LISTING_HOP : LISTING_UNUSABLE;
}

ListingVerdict silent(ListingHop *hop)
{
    hop->answered = false;
    return numbered(hop);
}

ListingVerdict answered(ListingHop *hop)
{
    hop->answered = true;
    return numbered(hop);
}

// A word of digits followed by suffix, as mtr ("3.") and tracepath ("3:")
// number their hops: the number, or -1.
int number_before(TextSpan word, const char *suffix, TextSpan *rest)
{
    size_t n = 0;
    while (n < word.length && word.start[n] >= '0' && word.start[n] <= '9')
        n++;
    if (n == 0 || !word.inner(n, 0).begins(suffix))
        return -1;
    *rest = word.inner(n + strlen(suffix), 0);
    return whole_number(word.inner(0, word.length - n));
}

// Probe marks: "!H", "!N", "!X", "!<10>", paris-traceroute's "!T2"; Cisco
// writes single letters ("A", "H", "N", "P", "Q", "U", "?").
bool is_mark(TextSpan word, bool letters)
{
    if (word.front() == '!')
        return true;
    return letters && word.length == 1 && strchr("AHNPQU?", word.front()) != nullptr;
}

// AS tags and annotations after a responder; the first AS number counts.
int read_tags(const ListingLine &line, int i, uint32_t *as)
{
    for (;;) {
        uint32_t tag = 0;
        int n = read_as_tag(line, i, false, &tag);
        if (n) {
            if (*as == 0)
                *as = tag;
            i += n;
            continue;
        }
        n = skip_annotation(line, i);
        if (!n)
            return i;
        i += n;
    }
}

// A time the line shows: the first is the hop's time, the smallest its best.
void note_time(ListingHop *hop, double ms, TextSpan text)
{
    if (!hop->timed) {
        hop->timed = true;
        hop->first_ms = ms;
    }
    if (hop->best.empty() || ms < hop->best_ms) {
        hop->best = text;
        hop->best_ms = ms;
    }
}

// A time written without its unit (mtr's columns, a JSON value).
bool read_bare_time(TextSpan value, double *ms)
{
    ListingLine time;
    time.count = 2;
    time.words[0] = value;
    time.words[1] = {"ms", 2};
    return read_time(time, 0, UNIT_MS, ms) > 0;
}

void add_responder(ListingHop *hop, const HostGroup &host)
{
    if (hop->responder_count < LISTING_RESPONDERS)
        hop->responders[hop->responder_count++] = host;
}

struct ProbeRules {
    unsigned units;
    bool letter_marks;
    unsigned host_forms;
};

// True when a probe (a time or a mark) follows at word i, tags between.
bool probe_follows(const ListingLine &line, int i, const ProbeRules &rules)
{
    uint32_t as = 0;
    i = read_tags(line, i, &as);
    double ms;
    return i < line.count &&
           (read_time(line, i, rules.units, &ms) > 0 || is_mark(line.words[i], rules.letter_marks));
}

// The probes after the first responder from word i: times, marks, tags and
// the further responders that answered a later probe (a host followed by a
// probe). False when a word that is none of these comes before any time:
// then the line is not of this kind. After a time, what follows that is not
// a probe (an MTU, a flag) is left unread.
bool read_probes(const ListingLine &line, int i, const ProbeRules &rules, ListingHop *hop,
                 bool *marked)
{
    *marked = false;
    while (i < line.count) {
        double ms;
        TextSpan text;
        int n = read_time(line, i, rules.units, &ms, &text);
        if (n) {
            note_time(hop, ms, text);
            i += n;
            continue;
        }
        if (is_mark(line.words[i], rules.letter_marks)) {
            *marked = true;
            i++;
            continue;
        }
        uint32_t as = 0;
        int next = read_tags(line, i, &as);
        if (next > i) {
            i = next;
            continue;
        }
        HostGroup other;
        next = read_host(line, i, rules.host_forms, &other);
        if (next > 0 && probe_follows(line, next, rules)) {
            add_responder(hop, other);
            i = next;
            continue;
        }
        if (!hop->timed && !*marked)
            return false;
        i++;
    }
    return true;
}

// The hop number that begins a traceroute-like line, or -1; with dotted
// also one a home-made traceroute writes as "5.".
int leading_hop(const ListingLine &line, bool dotted = false)
{
    if (line.count == 0)
        return -1;
    TextSpan word = line.words[0];
    if (dotted && word.length > 1 && word.back() == '.')
        word = word.inner(0, 1);
    return whole_number(word);
}

// A word of a text put where a host a paste hid stood: letters (of any
// script), a bracket or angle around them, a hyphen; with digits also when
// digits are allowed; never a dot or colon (a name, an address).
bool is_placeholder_word(TextSpan word, bool digits)
{
    bool letter = false;
    for (size_t k = 0; k < word.length; k++) {
        unsigned char c = (unsigned char)word.start[k];
        if (isalpha(c) || c >= 0x80)
            letter = true;
        else if (!strchr("[]<>()-_'", c) && !(digits && isdigit(c)))
            return false;
    }
    return letter || digits;
}

// Words first to end - 1 put in place of a hidden host: "Private IP",
// "Hidden for privacy", "<ISP WAN IP>", a lone "[redacted]" or
// "(hidden)"; with digits allowed also "Private IP 2", which no other
// reading of the line takes. A single plain word is read as a name anyway.
bool read_placeholder(const ListingLine &line, int first, int end, HostGroup *host,
                      bool digits = false)
{
    if (first >= end)
        return false;
    bool letters = false;
    for (int j = first; j < end; j++) {
        if (!is_placeholder_word(line.words[j], digits))
            return false;
        letters = letters || is_placeholder_word(line.words[j], false);
    }
    TextSpan word = line.words[first];
    if (!letters || (end - first == 1 && !strchr("[<(", word.front())))
        return false;
    uint32_t as;
    if (read_as_tag(line, first, false, &as))
        return false;
    host->name = {word.start, (size_t)(line.words[end - 1].end() - word.start)};
    host->address = TextSpan{};
    return true;
}

// Words first to end - 1 are what a page left of a host it removed: "(",
// "()", "[]".
bool removed_host(const ListingLine &line, int first, int end)
{
    if (first >= end)
        return false;
    for (int j = first; j < end; j++)
        for (size_t k = 0; k < line.words[j].length; k++)
            if (!strchr("()[]<>", line.words[j].start[k]))
                return false;
    return true;
}

// The first word from i on where a time begins, line.count when none.
int first_time(const ListingLine &line, int i, unsigned units)
{
    double ms;
    for (; i < line.count; i++)
        if (read_time(line, i, units, &ms))
            return i;
    return line.count;
}

// ---- the Parts' own rules, before any recogniser ----

ListingVerdict read_header(const ListingLine &line, ListingContext &, ListingHop *)
{
    return line.text.begins("traceroute") ? LISTING_FRAME : LISTING_NOT_MINE;
}

ListingVerdict read_unknown_host(const ListingLine &line, ListingContext &, ListingHop *)
{
    // contains_text needs a NUL-terminated text: the line's own is.
    return contains_text("unknown host", line.text.start) ? LISTING_UNKNOWN_HOST : LISTING_NOT_MINE;
}

// ---- tables of hops with a header line: the CSV a phone app exports
// ("Hop,IP,Hostname,LossPercent,Sent,Received,MinMs,AvgMs,MaxMs,LastMs",
// then one row per hop or probe), mtr --csv, and the table of a web
// traceroute page pasted as text ("| Hop | Host | IP | Time |", or cells
// between tabs).

bool same_letters(TextSpan word, const char *name)
{
    size_t n = strlen(name);
    if (word.length != n)
        return false;
    for (size_t k = 0; k < n; k++)
        if (fold_ascii(word.start[k]) != name[k])
            return false;
    return true;
}

bool named(TextSpan cell, const char *const *names)
{
    for (; *names; names++)
        if (same_letters(cell, *names))
            return true;
    return false;
}

const char *const HOP_COLUMNS[] = {"hop", "#",  "ttl",  "hop #", "hop no",
                                   "nr",  "no", "step", nullptr};
const char *const ADDRESS_COLUMNS[] = {"ip",   "ip address", "ipaddress", "ip_address", "address",
                                       "addr", "ip addr",    "host ip",   "ip-адрес",   nullptr};
const char *const HOST_COLUMNS[] = {"host",     "hostname", "host name", "name",   "dns",
                                    "dns name", "dnsname",  "fqdn",      "router", "host / ip",
                                    "host/ip",  "domain",   nullptr};
// The columns of times; the first of them in the table is the hop's time.
const char *const TIME_COLUMNS[] = {
    "rtt",     "rtt_ms",  "rtt (ms)",     "rtt(ms)",  "rtt ms",  "time",   "time (ms)", "time(ms)",
    "ms",      "latency", "latency (ms)", "rtt1",     "avg",     "avg ms", "avgms",     "avg_ms",
    "average", "last",    "last ms",      "lastms",   "last_ms", "best",   "best ms",   "best_ms",
    "bestms",  "min",     "min ms",       "min_ms",   "minms",   "max",    "max ms",    "max_ms",
    "maxms",   "wrst",    "worst",        "worst_ms", nullptr};
const char *const BEST_COLUMNS[] = {"best",   "best ms", "best_ms", "bestms", "min",
                                    "min ms", "min_ms",  "minms",   nullptr};

constexpr int NAME_WORDS = 6;

// The words of a column's name, folded to lower case: its runs of letters
// and of digits, a capital after a small letter beginning a word
// ("avgLatency", "min_rtt_ms", "Hop #" without its "#"). Their count.
int column_words(TextSpan cell, char (*words)[16])
{
    int count = 0;
    size_t length = 0;
    char last = 0;
    for (size_t k = 0; k <= cell.length; k++) {
        char c = k < cell.length ? cell.start[k] : '\0';
        bool letter = isalpha((unsigned char)c), digit = isdigit((unsigned char)c);
        bool split =
            !(letter || digit) || (isupper((unsigned char)c) && islower((unsigned char)last)) ||
            (letter && isdigit((unsigned char)last)) || (digit && isalpha((unsigned char)last));
        if (split && length > 0) {
            words[count][length < 15 ? length : 15] = '\0';
            if (++count == NAME_WORDS)
                return count;
            length = 0;
        }
        if ((letter || digit) && length < 15)
            words[count][length++] = fold_ascii(c);
        last = c;
    }
    return count;
}

bool among(const char *word, const char *const *names)
{
    for (; *names; names++)
        if (strcmp(word, *names) == 0)
            return true;
    return false;
}

// What the words of a column's name say it holds, beyond the names listed
// above: a round-trip time ("avgLatency", "min_rtt_ms", "responseTime1";
// not a count, a loss or a time of day such as "Start_Time", "Timezone"), the
// best of them ("min..."), the AS ("AS", "ASN", "AS Number").
enum ColumnWords : unsigned { WORDS_TIME = 1, WORDS_BEST = 2, WORDS_AS = 4 };

unsigned column_meaning(TextSpan cell)
{
    static const char *const time_words[] = {"rtt",  "latency", "ms",   "avg",   "average", "mean",
                                             "min",  "max",     "best", "worst", "wrst",    "last",
                                             "ping", "delay",   "time", "msec",  nullptr};
    static const char *const other_words[] = {
        "loss",   "lost",    "sent",  "snt",  "recv",  "rcv", "received", "stdev", "dev",
        "jitter", "jttr",    "count", "drop", "start", "end", "date",     "stamp", "ttl",
        "hop",    "percent", "pct",   "zone", "s",     "sec", "secs",     nullptr};
    // A column's name is short and begins with a letter; prose between
    // commas and a row's values are not.
    if (cell.length > 24 || !isalpha((unsigned char)cell.front()))
        return 0;
    char words[NAME_WORDS][16];
    int count = column_words(cell, words);
    if (count == 0)
        return 0;
    if ((strcmp(words[0], "as") == 0 || strcmp(words[0], "asn") == 0) && count <= 2)
        return WORDS_AS;
    bool time = false, best = false;
    for (int w = 0; w < count; w++) {
        if (among(words[w], other_words))
            return 0;
        time = time || among(words[w], time_words);
        best = best || strcmp(words[w], "best") == 0 || strcmp(words[w], "min") == 0;
    }
    return time ? WORDS_TIME | (best ? (unsigned)WORDS_BEST : 0u) : 0u;
}

// A hop column named by its words: "hop_number", "Hop No.", "hopIndex".
bool names_hop_column(TextSpan cell)
{
    static const char *const after_hop[] = {"number", "num", "no", "nr",
                                            "index",  "idx", "id", nullptr};
    if (cell.length > 12 || !(cell.front() == 'h' || cell.front() == 'H'))
        return false;
    char words[NAME_WORDS][16];
    int count = column_words(cell, words);
    if (count == 0 || count > 2 || strcmp(words[0], "hop") != 0)
        return false;
    return count == 1 || among(words[1], after_hop);
}

TextSpan trimmed(TextSpan cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell = cell.inner(1, 0);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
        cell = cell.inner(0, 1);
    if (cell.length >= 2 && cell.front() == '"' && cell.back() == '"')
        cell = cell.inner(1, 1);
    return cell;
}

// The cells of text between separators; a quoted cell may hold the
// separator. Their count, at most TABLE_COLUMNS.
int split_cells(TextSpan text, char separator, TextSpan *cells)
{
    int count = 0;
    const char *p = text.start, *end = text.end(), *start = p;
    bool quoted = false;
    for (; p <= end; p++) {
        if (p < end && *p == '"')
            quoted = !quoted;
        if (p < end && (*p != separator || quoted))
            continue;
        if (count == TABLE_COLUMNS)
            break;
        cells[count++] = trimmed({start, (size_t)(p - start)});
        start = p + 1;
    }
    return count;
}

// A header line: the separator that parts its cells, and the columns of
// the hop number and of the host or its address.
bool read_table_header(const ListingLine &line, ListingTable *table)
{
    static const char SEPARATORS[] = {'\t', '|', ',', ';'};
    for (char separator : SEPARATORS) {
        if (!memchr(line.text.start, separator, line.text.length))
            continue;
        TextSpan cells[TABLE_COLUMNS];
        int count = split_cells(line.text, separator, cells);
        ListingTable found;
        found.separator = separator;
        found.columns = count;
        bool mtr = false;
        for (int c = 0; c < count; c++) {
            TextSpan cell = cells[c];
            mtr = mtr || same_letters(cell, "mtr_version");
            unsigned meaning = 0;
            if (found.hop < 0 && (named(cell, HOP_COLUMNS) || names_hop_column(cell))) {
                found.hop = c;
                continue;
            }
            if (found.address < 0 && named(cell, ADDRESS_COLUMNS))
                found.address = c;
            else if (found.host < 0 && named(cell, HOST_COLUMNS))
                found.host = c;
            else
                meaning = column_meaning(cell);
            if (found.best < 0 && (named(cell, BEST_COLUMNS) || (meaning & WORDS_BEST)))
                found.best = c;
            if (found.time < 0 && (named(cell, TIME_COLUMNS) || (meaning & WORDS_TIME)))
                found.time = c;
            if (found.as < 0 && (meaning & WORDS_AS))
                found.as = c;
        }
        if (mtr) // mtr --csv: "Host" is the target, "Ip" the hop's host
            found.host = -1;
        if (count >= 3 && found.hop >= 0 && (found.address >= 0 || found.host >= 0)) {
            *table = found;
            return true;
        }
    }
    return false;
}

// A cell's time: "12.3", "12.3 ms", "<1 ms", "4ms"; false for "*", "-",
// an empty cell.
bool cell_time(TextSpan cell, double *ms, TextSpan *text)
{
    ListingLine words;
    words.count = 0;
    const char *p = cell.start, *end = cell.end();
    while (p < end && words.count < 2) {
        while (p < end && *p == ' ')
            p++;
        const char *start = p;
        while (p < end && *p != ' ')
            p++;
        if (p > start)
            words.words[words.count++] = {start, (size_t)(p - start)};
    }
    if (words.count == 0)
        return false;
    if (words.count == 1 || read_time(words, 0, UNIT_MS, ms, text) == 0) {
        words.count = 2;
        words.words[1] = {"ms", 2};
        if (read_time(words, 0, UNIT_MS, ms, text) == 0)
            return false;
    }
    return true;
}

// A cell naming the host: "name", "address", "name (address)".
void cell_host(TextSpan cell, HostGroup *host)
{
    const char *open = (const char *)memchr(cell.start, '(', cell.length);
    if (open && cell.back() == ')') {
        host->name = trimmed({cell.start, (size_t)(open - cell.start)});
        host->address = trimmed({open + 1, (size_t)(cell.end() - open - 2)});
        return;
    }
    host->name = clean_host(cell);
}

// A cell of the AS column: "AS15169", "AS15169 Google LLC" (an org's
// name after its number), "15169"; 0 for "*", "-", an empty cell.
uint32_t cell_as(TextSpan cell)
{
    size_t n = 0;
    while (n < cell.length && cell.start[n] != ' ')
        n++;
    ListingLine tag;
    tag.count = 1;
    tag.words[0] = {cell.start, n};
    uint32_t as = 0;
    if (read_as_tag(tag, 0, true, &as))
        return as;
    int number = whole_number(tag.words[0]);
    return number > 0 ? (uint32_t)number : 0;
}

bool no_host(TextSpan cell)
{
    return cell.empty() || cell.is("*") || cell.is("???") || cell.is("-") || cell.is("--");
}

// Whether text holds the start of a hop column's name ("hop", "ttl", "#",
// "nr", "no", "step", in any case): a quick look before the cells are cut.
bool names_a_hop_column(TextSpan text)
{
    for (size_t k = 0; k < text.length; k++) {
        char c = (char)tolower((unsigned char)text.start[k]);
        char d = k + 1 < text.length ? (char)tolower((unsigned char)text.start[k + 1]) : '\0';
        if (c == '#' || (c == 'h' && d == 'o') || (c == 't' && d == 't') ||
            (c == 'n' && (d == 'r' || d == 'o')) || (c == 's' && d == 't'))
            return true;
    }
    return false;
}

// The rows of mtr --csv without their header line, in mtr's own layout:
// mtr 0.84 wrote "MTR.0.84;1367775366;OK;target;3;address;AS680;4049" (the
// time in microseconds), later versions the columns of their header,
// "Mtr_Version,Start_Time,Status,Host,Hop,Ip,Loss%,Snt, ,Last,Avg,Best,...".
bool mtr_csv_layout(const ListingLine &line, ListingTable *table)
{
    for (char separator : {';', ','}) {
        TextSpan cells[TABLE_COLUMNS];
        int count = split_cells(line.text, separator, cells);
        if (count < 8 || whole_number(cells[4]) < 0)
            continue;
        ListingTable layout;
        layout.separator = separator;
        layout.columns = count;
        layout.hop = 4;
        layout.address = 5;
        if (separator == ';' && count == 8) {
            layout.as = 6;
            layout.time = 7;
            layout.microseconds = true;
        } else if (separator == ',' && count >= 12) {
            layout.time = 9;
            layout.best = 11;
        } else {
            continue;
        }
        *table = layout;
        return true;
    }
    return false;
}

ListingVerdict read_table(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    if (line.count == 0)
        return LISTING_NOT_MINE;
    ListingTable &table = context.table;
    if (table.separator == 0 && line.text.begins("MTR.") && !mtr_csv_layout(line, &table))
        return LISTING_NOT_MINE;
    if (table.separator == 0 || !memchr(line.text.start, table.separator, line.text.length)) {
        // Only a header starts a table: its cells name columns, the hop's
        // among them.
        char first = line.text.front();
        if (!(first == '|' || first == '#' || isalpha((unsigned char)first) || first == '"'))
            return LISTING_NOT_MINE;
        if (first == '"' && memmem(line.text.start, line.text.length, "\":", 2))
            return LISTING_NOT_MINE; // a JSON key and its value ("host": ...)
        bool separated = false;
        for (char separator : {'\t', '|', ',', ';'})
            separated = separated || memchr(line.text.start, separator, line.text.length);
        if (!separated || !names_a_hop_column(line.text))
            return LISTING_NOT_MINE;
        return read_table_header(line, &table) ? LISTING_FRAME : LISTING_NOT_MINE;
    }
    TextSpan cells[TABLE_COLUMNS];
    int count = split_cells(line.text, table.separator, cells);
    if (count <= table.hop || count <= table.address || count <= table.host)
        return LISTING_NOT_MINE;
    TextSpan number = cells[table.hop];
    if (number.ends("."))
        number = number.inner(0, 1);
    hop->number = whole_number(number);
    if (hop->number < 0) {
        ListingTable header;
        if (read_table_header(line, &header)) { // another table begins
            table = header;
            return LISTING_FRAME;
        }
        // The rule under a Markdown table's header ("|---|---|").
        return memchr(line.text.start, '-', line.text.length) ? LISTING_FRAME : LISTING_NOT_MINE;
    }
    hop->repeats = true; // one row per probe: the first row of a hop counts
    TextSpan address = table.address >= 0 ? cells[table.address] : TextSpan{};
    TextSpan host = table.host >= 0 ? cells[table.host] : TextSpan{};
    double ms;
    TextSpan text;
    if (table.time >= 0 && cell_time(cells[table.time], &ms, &text)) {
        if (table.microseconds) {
            note_time(hop, ms / 1000, TextSpan{});
            hop->best = TextSpan{}; // not as the listing writes it
        } else {
            note_time(hop, ms, text);
        }
    }
    if (table.best >= 0 && cell_time(cells[table.best], &ms, &text)) {
        hop->best = text;
        hop->best_ms = ms;
    }
    if (table.as >= 0 && table.as < count)
        hop->as_number = cell_as(cells[table.as]);
    // "*" and "???" say that no answer came; an empty cell only that the
    // table shows no host.
    if (address.is("*") || address.is("???") || host.is("*") || host.is("???"))
        return silent(hop);
    if (no_host(address) && no_host(host))
        return hop->timed ? answered(hop) : silent(hop);
    if (!no_host(host))
        cell_host(host, &hop->host);
    if (!no_host(address)) {
        hop->host.address = address;
        if (hop->host.name.empty())
            hop->host.name = address;
    } else if (is_address(hop->host.name) && hop->host.address.empty()) {
        hop->host.address = hop->host.name;
    }
    return answered(hop);
}

// ---- traceroute for Linux (also -n, -A, traceroute6, paris-traceroute,
// busybox):  " 3  name (address) [AS64496]  1.234 ms  1.101 ms"
ListingVerdict read_linux(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line, true);
    if (hop->number < 0)
        return LISTING_NOT_MINE;
    const ProbeRules rules = {UNIT_MS, false, HOST_PAREN | HOST_BRACKET};
    int i;
    bool marked;
    if (line.words[0].back() == '.') {
        // "5." numbers mtr's screen and lists of prose too: a traceroute's
        // line of it has a time, its host is an address or a dotted name.
        if (!memmem(line.text.start, line.text.length, "ms", 2) ||
            (i = read_host(line, 1, rules.host_forms, &hop->host)) < 0 ||
            !(is_address(hop->host.name) ||
              memchr(hop->host.name.start, '.', hop->host.name.length)))
            return LISTING_NOT_MINE;
        i += read_as_tag(line, i, true, &hop->as_number);
        i = read_tags(line, i, &hop->as_number);
        return read_probes(line, i, rules, hop, &marked) && hop->timed ? answered(hop)
                                                                       : LISTING_NOT_MINE;
    }
    if (line.count == 1) // every probe lost: its stars are gone
        return silent(hop);
    int timed_at = first_time(line, 1, rules.units);
    if (read_placeholder(line, 1, timed_at, &hop->host) || removed_host(line, 1, timed_at)) {
        i = timed_at;
    } else {
        i = read_host(line, 1, rules.host_forms, &hop->host);
        if (i >= 0) {
            // The AS column of a RIPE Atlas report ("AS64496"), or
            // traceroute -A's tag.
            i += read_as_tag(line, i, true, &hop->as_number);
            i = read_tags(line, i, &hop->as_number);
            if (read_probes(line, i, rules, hop, &marked) && hop->timed) // a mark follows a time
                return answered(hop);
        }
        // No host and its probes: a placeholder with a number in it?
        *hop = ListingHop();
        hop->number = leading_hop(line);
        if (!read_placeholder(line, 1, timed_at, &hop->host, true))
            return LISTING_NOT_MINE;
        i = timed_at;
    }
    if (!read_probes(line, i, rules, hop, &marked) || !hop->timed)
        return LISTING_NOT_MINE;
    return answered(hop);
}

// ---- traceroute of BSD and macOS with -a: the AS tag before the name,
// " 3  [AS64496] name (address)  1.234 ms"
ListingVerdict read_bsd(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 3)
        return LISTING_NOT_MINE;
    int n = read_as_tag(line, 1, false, &hop->as_number);
    if (!n || line.words[1].is("[]"))
        return LISTING_NOT_MINE;
    const ProbeRules rules = {UNIT_MS, false, HOST_PAREN};
    int i = read_host(line, 1 + n, rules.host_forms, &hop->host);
    if (i < 0)
        return LISTING_NOT_MINE;
    i = read_tags(line, i, &hop->as_number);
    bool marked;
    if (!read_probes(line, i, rules, hop, &marked) || !hop->timed)
        return LISTING_NOT_MINE;
    return answered(hop);
}

// ---- Cisco IOS and IOS XR: "  3 name (address) [AS 209] 8 msec 8 msec"
ListingVerdict read_cisco(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 2)
        return LISTING_NOT_MINE;
    const ProbeRules rules = {UNIT_MSEC, true, HOST_PAREN | HOST_GLUED};
    int i = read_host(line, 1, rules.host_forms, &hop->host);
    if (i < 0)
        return LISTING_NOT_MINE;
    i = read_tags(line, i, &hop->as_number);
    bool marked;
    if (!read_probes(line, i, rules, hop, &marked) || !(hop->timed || marked))
        return LISTING_NOT_MINE;
    return answered(hop);
}

// Words i to the end say only that no answer came ("Request timed out.",
// in the language of the Windows that wrote it): words, no address, no
// number, the last one ending the sentence. After the stars of the lost
// probes any such words say it, however they end: a sentence whose last
// character a wrong code page garbled ("请求超时�?").
bool timeout_text(const ListingLine &line, int i)
{
    if (i >= line.count)
        return false;
    TextSpan last = line.words[line.count - 1];
    if (line.stars == 0 && last.back() != '.' &&
        !last.ends("\xe3\x80\x82")) // "。" ends a sentence too
        return false;
    for (int j = i; j < line.count; j++) {
        TextSpan word = line.words[j];
        if (is_address(word) || word.front() == '[' || word.front() == '(')
            return false;
        for (size_t k = 0; k < word.length; k++)
            if (word.start[k] >= '0' && word.start[k] <= '9')
                return false;
    }
    return true;
}

// Up to nine times "<1 ms", "12 ms" after the hop number; their count.
int read_leading_times(const ListingLine &line, int *i, ListingHop *hop)
{
    int times = 0;
    double ms;
    TextSpan text;
    while (int n = read_time(line, *i, UNIT_MS, &ms, &text)) {
        note_time(hop, ms, text);
        *i += n;
        times++;
    }
    return times;
}

// ---- tracetcp: "3\t10 ms\t11 ms\t8 ms\t203.0.113.33\t[name]", its
// "Destination Reached in 170 ms. Connection established to address"
ListingVerdict read_tracetcp(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 3)
        return LISTING_NOT_MINE;
    int i = 1;
    int times = read_leading_times(line, &i, hop);
    if (times == 0 && line.count >= 6 && line.words[1].is("Destination") &&
        line.words[2].is("Reached") && line.words[3].is("in") &&
        is_address(line.words[line.count - 1])) {
        double value;
        if (read_bare_time(line.words[4], &value))
            note_time(hop, value, line.words[4]);
        hop->host.name = hop->host.address = line.words[line.count - 1];
        return answered(hop);
    }
    if (times == 0 || i >= line.count || !is_address(line.words[i]))
        return LISTING_NOT_MINE;
    TextSpan address = line.words[i];
    if (i + 2 == line.count) {
        TextSpan name = line.words[i + 1];
        if (name.front() != '[' || name.back() != ']' || name.length < 3 ||
            is_address(name.inner(1, 1)))
            return LISTING_NOT_MINE;
        hop->host.name = clean_host(name.inner(1, 1));
        hop->host.address = address;
        return answered(hop);
    }
    if (i + 1 == line.count && line.tabs) {
        hop->host.name = hop->host.address = address;
        return answered(hop);
    }
    return LISTING_NOT_MINE;
}

// ---- Windows tracert (with and without -d): "  3    12 ms    11 ms
// 12 ms  name [address]", "  4     *        *        *     Request timed
// out.", "  5  address  reports: Destination net unreachable."
ListingVerdict read_tracert(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 2)
        return LISTING_NOT_MINE;
    int i = 1;
    int times = read_leading_times(line, &i, hop);
    if (times > 0) {
        // Times without a host: the page removed it.
        if (i == line.count || removed_host(line, i, line.count) ||
            read_placeholder(line, i, line.count, &hop->host))
            return answered(hop);
        int end = read_host(line, i, HOST_BRACKET | HOST_PAREN, &hop->host);
        if (end < 0)
            return LISTING_NOT_MINE;
        // A name without its address, more words after it: the whole of a
        // placeholder ("Private IP 2"), not a piece of it.
        if (hop->host.address.empty() && end < line.count && !skip_annotation(line, end) &&
            read_placeholder(line, i, line.count, &hop->host, true))
            return answered(hop);
        return answered(hop); // what may follow ("reports: ...") adds nothing
    }
    // "reports:", "meldet:", French "rapports :" with its blank.
    if (line.count >= 3 && is_address(line.words[1]) &&
        (line.words[2].back() == ':' || (line.count >= 4 && line.words[3].is(":")))) {
        hop->host.name = hop->host.address = line.words[1];
        return answered(hop);
    }
    if (timeout_text(line, 1))
        return silent(hop);
    return LISTING_NOT_MINE;
}

// ---- pathping: the route of its first section, "  2  name [address]",
// and the hop lines of its statistics, "  2   14ms  0/ 100 =  0%  0/ 100 =
// 0%  name [address]"
ListingVerdict read_pathping(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 2)
        return LISTING_NOT_MINE;
    const unsigned forms = HOST_BRACKET | HOST_PAREN;
    TextSpan rtt = line.words[1];
    double ms;
    ListingLine rtt_line;
    rtt_line.count = 1;
    rtt_line.words[0] = rtt;
    TextSpan rtt_text;
    bool timed = read_time(rtt_line, 0, UNIT_MS, &ms, &rtt_text) > 0;
    if (line.count >= 5 && (timed || rtt.is("---"))) {
        int last_percent = -1;
        bool slash = false;
        for (int j = 2; j < line.count; j++) {
            if (memchr(line.words[j].start, '%', line.words[j].length))
                last_percent = j;
            if (memchr(line.words[j].start, '/', line.words[j].length))
                slash = true;
        }
        if (last_percent < 0 || !slash)
            return LISTING_NOT_MINE;
        if (read_host(line, last_percent + 1, forms, &hop->host) != line.count)
            return LISTING_NOT_MINE;
        if (timed)
            note_time(hop, ms, rtt_text);
        return answered(hop);
    }
    // The route's "  2  name [address]": its stars would be tracert's lost
    // probes, and the words after them no host.
    if (line.stars > 0 || read_host(line, 1, forms, &hop->host) != line.count)
        return LISTING_NOT_MINE;
    return answered(hop);
}

// ---- WinMTR's export: "|   198.51.100.1 -    0 |  100 |  100 |    7 |    9
// |   22 |    8 |" (loss, sent, received, best, average, worst, last), "No
// response from host" for a hop without answer; its frame of "|---" lines
// and the heading hold no hop.
ListingVerdict read_winmtr(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    if (line.count < 16 || !line.words[0].is("|") || !line.words[line.count - 1].is("|"))
        return LISTING_NOT_MINE;
    int dash = 1;
    while (dash < line.count && !line.words[dash].is("-"))
        dash++;
    // After the dash: the loss, then six columns each closed by "|".
    if (dash < 2 || dash + 15 != line.count)
        return LISTING_NOT_MINE;
    double values[7];
    for (int k = 0; k < 7; k++) {
        int at = dash + 1 + 2 * k;
        if (!read_bare_time(line.words[at], &values[k]) || !line.words[at + 1].is("|"))
            return LISTING_NOT_MINE;
    }
    hop->follows = true;
    hop->number = 1; // in range: the hop after the one stored last
    if (dash > 2)    // "No response from host"
        return silent(hop);
    if (read_host(line, 1, 0, &hop->host) != dash)
        return LISTING_NOT_MINE;
    hop->timed = true;
    hop->first_ms = values[3]; // the first time column
    hop->best = line.words[dash + 1 + 2 * 3];
    hop->best_ms = values[3];
    return answered(hop);
}

// ---- mtr ----

// The statistics that follow a host in mtr's report and screen: true when
// they begin with the loss ("0.0%"); the first round-trip time and the best
// time, by the heading's columns, into the hop.
bool read_mtr_statistics(const ListingLine &line, int i, const ListingContext &context,
                         ListingHop *hop)
{
    if (i >= line.count)
        return false;
    if (!line.words[i].ends("%")) {
        // A hop that lost every probe of the report writes "100.0" there.
        int numbers = 0;
        double ms;
        for (int j = i; j < line.count && read_bare_time(line.words[j], &ms); j++)
            numbers++;
        if (numbers < 4 || numbers != line.count - i)
            return false;
    }
    int column = 0;
    for (int j = i; j < line.count; j++, column++) {
        TextSpan value = line.words[j];
        if (value.ends("%"))
            value = value.inner(0, 1);
        double ms;
        if (column == context.time_column && read_bare_time(value, &ms)) {
            hop->timed = true;
            hop->first_ms = ms;
        }
        if (column == context.best_column && read_bare_time(value, &ms)) {
            hop->best = value;
            hop->best_ms = ms;
        }
    }
    // Statistics that write the unit of their one time ("80%  6.5 ms
    // [AS6805] TDDE-ASN1, DE", as a whois tool's trace prints them): that
    // time is the hop's, an AS tag after it the hop's AS.
    for (int j = i + 1; j + 1 < line.count; j++) {
        double ms;
        TextSpan text;
        TextSpan unit = line.words[j + 1];
        if (unit.length != 2 || unit.start[0] != 'm' ||
            read_time(line, j, UNIT_MS, &ms, &text) != 2)
            continue;
        hop->timed = true;
        hop->first_ms = hop->best_ms = ms;
        hop->best = text;
        for (int k = j + 2; k < line.count; k++)
            if (read_as_tag(line, k, false, &hop->as_number))
                break;
        break;
    }
    return true;
}

const char *const MTR_FIELDS[] = {"Loss%", "Drop",  "Rcv",   "Snt",  "Last", "Best", "Avg",
                                  "Wrst",  "StDev", "Gmean", "Jttr", "Javg", "Jmax", "Jint"};

// The statistics that are round-trip times (or their means), as opposed to
// counts and the spreads between times.
bool is_round_trip_field(TextSpan name)
{
    for (const char *field : {"Last", "Best", "Avg", "Wrst", "Gmean"})
        if (name.is(field))
            return true;
    return false;
}

// The heading of a report or screen: where the first round-trip time and the
// best time are among the columns.
void read_mtr_heading(const ListingLine &line, int from, ListingContext &context)
{
    int first = -1;
    context.time_column = context.best_column = -1;
    for (int j = from; j < line.count; j++) {
        bool field = false;
        for (const char *name : MTR_FIELDS)
            field = field || line.words[j].is(name);
        if (!field)
            continue;
        if (first < 0)
            first = j;
        if (context.time_column < 0 && is_round_trip_field(line.words[j]))
            context.time_column = j - first;
        if (line.words[j].is("Best"))
            context.best_column = j - first;
    }
}

// What follows the hop number: the AS column, then "???" (no answer), an
// error in parentheses ("(waiting for reply)"), or the host and its
// statistics.
ListingVerdict read_mtr_hop(const ListingLine &line, int i, const ListingContext &context,
                            ListingHop *hop)
{
    i += read_as_tag(line, i, true, &hop->as_number);
    if (i >= line.count)
        return LISTING_NOT_MINE;
    if (line.words[i].is("???") || line.words[i].front() == '(')
        return silent(hop);
    i = read_host(line, i, HOST_PAREN, &hop->host);
    if (i < 0 || !read_mtr_statistics(line, i, context, hop))
        return LISTING_NOT_MINE;
    return answered(hop);
}

// mtr --report and --report-wide: "  3.|-- name  0.0%  10  12.1  13.7 ...",
// with -z "  3. AS4847  name  0.0% ...", further responders of a hop as
// "    |  `-- address" below it.
ListingVerdict read_mtr_report(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    if (line.count == 0)
        return LISTING_NOT_MINE;
    TextSpan first = line.words[0];
    if (first.is("Start:"))
        return LISTING_FRAME;
    if (first.is("HOST:")) {
        read_mtr_heading(line, 1, context);
        return LISTING_FRAME;
    }
    if (first.is("|")) {
        if (line.count >= 3 && line.words[1].ends("--")) {
            if (line.words[2].front() == '[') // an MPLS label
                return LISTING_FRAME;
            if (read_host(line, 2, HOST_PAREN, &hop->host) > 0)
                return LISTING_RESPONDER;
        }
        return LISTING_NOT_MINE;
    }
    TextSpan rest;
    hop->number = number_before(first, ".", &rest);
    if (hop->number < 0)
        return LISTING_NOT_MINE;
    int i = 1;
    uint32_t as;
    if (rest.is("|--")) {
        // the report's tree
    } else if (rest.empty() && line.count > 1 && line.words[1].is("|--")) {
        i = 2;
    } else if (!(rest.empty() && read_as_tag(line, 1, true, &as))) {
        return LISTING_NOT_MINE; // the screen's line, or no mtr line at all
    }
    return read_mtr_hop(line, i, context, hop);
}

// mtr's screen pasted as text: " 3. name  0.0%  10  12.1 ...", " 4. (waiting
// for reply)", further responders indented below (read as continuations).
ListingVerdict read_mtr_screen(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    if (line.count == 0)
        return LISTING_NOT_MINE;
    TextSpan first = line.words[0];
    if ((first.is("My") && line.count > 1 && line.words[1].is("traceroute")) || first.is("Keys:") ||
        (first.is("Packets") && line.count == 2))
        return LISTING_FRAME;
    if (first.is("Host") && line.count > 1 && line.words[1].is("Loss%")) {
        read_mtr_heading(line, 1, context);
        return LISTING_FRAME;
    }
    TextSpan rest;
    hop->number = number_before(first, ".", &rest);
    if (hop->number < 0 || !rest.empty() || line.count < 2)
        return LISTING_NOT_MINE;
    return read_mtr_hop(line, 1, context, hop);
}

// mtr --json: one hop over the lines of its "hubs" entry, stored when the
// entry closes. "count" is a number or, from older mtr, a text.
TextSpan json_text(TextSpan value)
{
    while (!value.empty() && (value.back() == ',' || value.back() == ' '))
        value = value.inner(0, 1);
    if (value.length >= 2 && value.front() == '"' && value.back() == '"')
        value = value.inner(1, 1);
    return value;
}

void start_hub(ListingContext &context)
{
    context.in_hub = true;
    context.hub_count = -1;
    context.hub_timed = false;
    context.hub_as = 0;
    context.hub_host[0] = '\0';
    context.hub_best[0] = '\0';
}

ListingVerdict read_mtr_json(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    TextSpan text = line.text;
    if (text.empty())
        return LISTING_NOT_MINE;
    char c = text.front();
    if (c == '{') {
        if (text.is("{")) {
            if (context.in_hubs)
                start_hub(context);
            else
                context = ListingContext(); // a new report
        }
        return LISTING_FRAME;
    }
    if (c == ']') {
        context.in_hubs = false;
        return LISTING_FRAME;
    }
    if (c == '}') {
        bool close_list = memchr(text.start, ']', text.length) != nullptr;
        ListingVerdict verdict = LISTING_FRAME;
        if (context.in_hub && context.hub_host[0] && context.hub_count >= 0) {
            context.in_hub = false;
            hop->number = context.hub_count;
            ListingLine host;
            prepare_listing_line(context.hub_host, &host);
            if (host.count == 0 || host.words[0].is("???")) {
                verdict = silent(hop);
            } else if (read_host(host, 0, HOST_PAREN, &hop->host) > 0) {
                hop->as_number = context.hub_as;
                hop->timed = context.hub_timed;
                hop->first_ms = context.hub_first;
                hop->best = {context.hub_best, strlen(context.hub_best)};
                verdict = answered(hop);
            } else {
                verdict = LISTING_UNUSABLE;
            }
        }
        context.in_hub = false;
        if (close_list)
            context.in_hubs = false;
        return verdict;
    }
    if (c != '"')
        return LISTING_NOT_MINE;
    const char *quote = (const char *)memchr(text.start + 1, '"', text.length - 1);
    if (quote == nullptr || quote + 1 >= text.end() || quote[1] != ':')
        return LISTING_NOT_MINE;
    TextSpan key = {text.start + 1, (size_t)(quote - text.start - 1)};
    TextSpan value = {quote + 2, (size_t)(text.end() - quote - 2)};
    while (!value.empty() && value.front() == ' ')
        value = value.inner(1, 0);
    if (key.is("hubs")) {
        context.in_hubs = true;
        if (value.begins("[{")) // older mtr opens the first entry on this line
            start_hub(context);
        return LISTING_FRAME;
    }
    if (!context.in_hub)
        return LISTING_FRAME;
    value = json_text(value);
    if (key.is("count")) {
        context.hub_count = whole_number(value);
    } else if (key.is("host")) {
        size_t n =
            value.length < sizeof context.hub_host - 1 ? value.length : sizeof context.hub_host - 1;
        memcpy(context.hub_host, value.start, n);
        context.hub_host[n] = '\0';
    } else if (key.is("ASN")) {
        ListingLine tag;
        tag.count = 1;
        tag.words[0] = value;
        read_as_tag(tag, 0, true, &context.hub_as);
    } else if (is_round_trip_field(key)) {
        double ms;
        if (!context.hub_timed && read_bare_time(value, &ms)) {
            context.hub_timed = true;
            context.hub_first = ms;
        }
        if (key.is("Best") && read_bare_time(value, &ms) &&
            value.length < sizeof context.hub_best) {
            memcpy(context.hub_best, value.start, value.length);
            context.hub_best[value.length] = '\0';
        }
    }
    return LISTING_FRAME;
}

// A word made of brackets alone: what a web page left of a host it removed
// ("(", "()").
bool only_brackets(TextSpan word)
{
    for (size_t k = 0; k < word.length; k++)
        if (!strchr("()[]<>", word.start[k]))
            return false;
    return !word.empty();
}

// ---- tracepath: " 3:  name (address)  12.345ms asymm 10", " 4:  no
// reply"; the " 1?: [LOCALHOST]" line and "Resume:" trailer hold no hop.
// A phone app's copy writes a full-width colon and glues the host to it
// ("2：bogon  254.509ms", "3：*********").
ListingVerdict read_tracepath(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    if (line.count == 0)
        return LISTING_NOT_MINE;
    TextSpan first = line.words[0];
    if (first.is("Resume:") || (first.is("Too") && line.count > 1 && line.words[1].is("many")))
        return LISTING_FRAME;
    TextSpan rest;
    hop->number = number_before(first, "?:", &rest);
    if (hop->number >= 0 && rest.empty())
        return LISTING_FRAME;
    hop->number = number_before(first, ":", &rest);
    if (hop->number >= 0 && !rest.empty())
        return LISTING_NOT_MINE; // "12:05:51", a time of day
    if (hop->number < 0)
        hop->number = number_before(first, "\xef\xbc\x9a", &rest); // "："
    if (hop->number < 0)
        return LISTING_NOT_MINE;
    // The host glued to the number: stars (every probe lost) or a host word.
    bool glued = !rest.empty();
    if (glued && !is_host_word(rest) && !(rest.front() == '*' && rest.back() == '*'))
        return LISTING_NOT_MINE;
    if (hop->number == 0 || (!glued && line.count > 1 && line.words[1].front() == '['))
        return LISTING_FRAME;
    hop->repeats = true;
    if (glued ? rest.front() == '*'
              : line.count == 1 ||
                    (line.words[1].is("no") && line.count > 2 && line.words[2].is("reply")))
        return silent(hop);
    // "pmtu 1492": the router that reported the smaller MTU answered, not
    // the hop; tracepath asks again, and its next line of the number is the
    // hop. Until it comes (a listing may end first) the hop has no answer.
    for (int j = 2; j + 1 < line.count; j++)
        if (line.words[j].is("pmtu") && whole_number(line.words[j + 1]) >= 0) {
            hop->retried = true;
            return silent(hop);
        }
    int i;
    if (glued) {
        hop->host.name = clean_host(rest);
        hop->host.address = is_address(hop->host.name) ? hop->host.name : TextSpan{};
        i = 1;
    } else if (line.words[1].is("???") || only_brackets(line.words[1])) {
        i = 2; // an answer without its source, or the host a page removed
    } else if ((i = read_host(line, 1, HOST_PAREN, &hop->host)) < 0) {
        return LISTING_UNUSABLE;
    }
    // Without a time the line is a remark ("send failed"), not a hop.
    for (; i < line.count; i++) {
        double ms;
        TextSpan text;
        if (read_time(line, i, UNIT_MS, &ms, &text) == 1) {
            note_time(hop, ms, text);
            return answered(hop);
        }
    }
    return LISTING_UNUSABLE;
}

// ---- RIPE Atlas traceroutes as command-line tools print them, hops
// numbered from 0 (the probe's first router is hop 1 of the route): "0
// 192.0.2.1: 0.831 ms (64) 192.0.2.1: 0.568 ms (64)  None", "4 *: False ms
// (0) *: False ms (0)  False", the AS and its name last.
ListingVerdict read_atlas(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    int number = leading_hop(line);
    if (number < 0 || line.count < 3 || line.words[1].back() != ':')
        return LISTING_NOT_MINE;
    TextSpan first = line.words[1].inner(0, 1);
    bool lost = first.is("*");
    if (!lost && !is_address(first))
        return LISTING_NOT_MINE;
    hop->number = number + 1;
    int i = 2;
    while (i < line.count) {
        TextSpan word = line.words[i];
        double ms;
        TextSpan text;
        int n = read_time(line, i, UNIT_MS, &ms, &text);
        if (n) {
            note_time(hop, ms, text);
            i += n;
        } else if (word.is("False") && i + 1 < line.count && line.words[i + 1].is("ms")) {
            i += 2; // a probe that got no answer
        } else if (word.front() == '(' && word.back() == ')') {
            i++; // the reply's TTL
        } else if (word.back() == ':' && (word.is("*:") || is_address(word.inner(0, 1)))) {
            TextSpan other = word.inner(0, 1);
            if (lost && !other.is("*")) {
                lost = false;
                first = other;
            } else if (!other.is("*") && !(other.length == first.length &&
                                           memcmp(other.start, first.start, first.length) == 0)) {
                add_responder(hop, {other, other});
            }
            i++;
        } else {
            break;
        }
    }
    // What follows: "None", "False" or the AS with its holder's name.
    if (i < line.count && !(line.words[i].is("None") || line.words[i].is("False")) &&
        !read_as_tag(line, i, true, &hop->as_number))
        return LISTING_NOT_MINE;
    if (lost)
        return silent(hop);
    hop->host.name = hop->host.address = first;
    return answered(hop);
}

// ---- NextTrace: " 5   198.51.100.62  AS64496  [EXAMPLE-NET]  Country City
// example.net", its times (and, from version 1.3, the name) on the next
// line: "    r5.example.net   6.40 ms / 7.89 ms / 5.27 ms"; without a
// terminal the times end the first line, glued to its last word.

// The times of a NextTrace line from word i: "6.40 ms / * ms / 5.27 ms",
// the first glued to the word before it ("Telecom3.47 ms"). Returns the
// word where they begin (line.count when there are none).
int nexttrace_times(const ListingLine &line, int i, ListingHop *hop)
{
    int start = line.count;
    for (int j = i; j < line.count; j++) {
        if (!line.words[j].is("ms"))
            continue;
        start = j;
        TextSpan before = j > i ? line.words[j - 1] : TextSpan{};
        size_t digits = 0;
        while (digits < before.length &&
               (isdigit((unsigned char)before.start[before.length - 1 - digits]) ||
                before.start[before.length - 1 - digits] == '.'))
            digits++;
        if (digits > 0)
            start = j - 1;
        ListingLine time;
        time.count = 2;
        time.words[0] = before.inner(before.length - digits, 0);
        time.words[1] = line.words[j];
        double ms;
        TextSpan text;
        if (digits > 0 && read_time(time, 0, UNIT_MS, &ms, &text))
            note_time(hop, ms, text);
        for (int k = j + 1; k < line.count; k++) {
            int n = read_time(line, k, UNIT_MS, &ms, &text);
            if (n) {
                note_time(hop, ms, text);
                k += n - 1;
            }
        }
        break;
    }
    return start;
}

ListingVerdict read_nexttrace(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    if (line.count == 0)
        return LISTING_NOT_MINE;
    TextSpan first = line.words[0];
    if (first.is("NextTrace") || first.is("[NextTrace") ||
        (first.is("IP") && line.count > 3 && line.words[1].is("Geo"))) {
        context.nexttrace = true;
        return LISTING_FRAME;
    }
    hop->number = leading_hop(line);
    if (hop->number < 0 || line.count < 3)
        return LISTING_NOT_MINE;
    TextSpan host = line.words[1];
    bool masked = !is_address(host);
    if (masked) {
        bool digit = false, dot = false;
        for (size_t k = 0; k < host.length; k++) {
            digit = digit || isdigit((unsigned char)host.start[k]);
            dot = dot || host.start[k] == '.' || host.start[k] == ':';
        }
        if (!digit || !dot || !is_host_word(host))
            return LISTING_NOT_MINE;
    }
    int i = 2;
    bool tagged = read_as_tag(line, i, true, &hop->as_number) > 0;
    if (tagged)
        i++;
    tagged =
        tagged || (i < line.count && (line.words[i].front() == '[' || line.words[i].is("RFC1918")));
    if (!tagged && !context.nexttrace)
        return LISTING_NOT_MINE;
    hop->host.name = host;
    hop->host.address = masked ? TextSpan{} : host;
    if (nexttrace_times(line, i, hop) == line.count)
        hop->rest_follows = true;
    return answered(hop);
}

// The line after a hop of NextTrace or traceproto: its times, the name
// before them.
ListingVerdict read_hop_rest(const ListingLine &line, ListingContext &context, ListingHop *hop)
{
    if (!context.rest_expected || line.count == 0)
        return LISTING_NOT_MINE;
    int i = 0;
    double ms;
    if (!read_time(line, 0, UNIT_MS, &ms) && !line.words[0].is("ms")) {
        if (!is_host_word(line.words[0]))
            return LISTING_NOT_MINE;
        hop->host.name = clean_host(line.words[0]);
        i = 1;
    }
    for (int j = i; j < line.count; j++) {
        TextSpan text;
        int n = read_time(line, j, UNIT_MS, &ms, &text);
        if (n) {
            note_time(hop, ms, text);
            j += n - 1;
        } else if (!line.words[j].is("ms") && !line.words[j].is("/")) {
            return LISTING_NOT_MINE;
        }
    }
    return LISTING_HOP_REST;
}

// ---- traceproto: "ttl  1:  ICMP Time Exceeded from r1.example.net
// (198.51.100.1)", its times after it or on the next line, "ttl  4:  no
// response".
ListingVerdict read_traceproto(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    if (line.count < 2 || !line.words[0].is("ttl"))
        return LISTING_NOT_MINE;
    TextSpan rest;
    hop->number = number_before(line.words[1], ":", &rest);
    if (hop->number < 0 || !rest.empty())
        return LISTING_NOT_MINE;
    int from = 2;
    while (from < line.count && !line.words[from].is("from"))
        from++;
    if (from == line.count)
        return line.count == 2 || (line.words[2].is("no") && line.count > 3) ? silent(hop)
                                                                             : LISTING_NOT_MINE;
    int i = read_host(line, from + 1, HOST_PAREN, &hop->host);
    if (i < 0)
        return LISTING_NOT_MINE;
    for (; i < line.count; i++) {
        double ms;
        TextSpan text;
        int n = read_time(line, i, UNIT_MS, &ms, &text);
        if (n) {
            note_time(hop, ms, text);
            i += n - 1;
        }
    }
    hop->rest_follows = !hop->timed;
    return answered(hop);
}

// ---- the continuation lines of further responders: BSD and macOS
// ("    [AS15169] name (address)  4.2 ms"), Cisco ("    address 16 msec")
// and the indented names of mtr's screen ("    name").
ListingVerdict read_continuation(const ListingLine &line, ListingContext &, ListingHop *hop)
{
    if (line.count == 0 || whole_number(line.words[0]) >= 0)
        return LISTING_NOT_MINE;
    int i = read_as_tag(line, 0, line.words[0].front() != '[', &hop->as_number);
    const ProbeRules rules = {UNIT_MS | UNIT_MSEC, true, HOST_PAREN | HOST_BRACKET | HOST_GLUED};
    int next = read_host(line, i, rules.host_forms, &hop->host);
    if (next < 0)
        return LISTING_NOT_MINE;
    if (next == line.count) {
        // A name alone, as mtr's screen lists the others: only indented,
        // and only what reads as a host (an address or a dotted name).
        TextSpan name = hop->host.name;
        bool dotted =
            memchr(name.start, '.', name.length) && name.back() != '.' && name.back() != ',';
        if (line.indent >= 2 && (is_address(name) || dotted))
            return LISTING_RESPONDER;
        return LISTING_NOT_MINE;
    }
    next = read_tags(line, next, &hop->as_number);
    bool marked;
    if (!read_probes(line, next, rules, hop, &marked) || !(hop->timed || marked))
        return LISTING_NOT_MINE;
    return LISTING_RESPONDER;
}

} // namespace

const ListingKind LISTING_KINDS[] = {
    {"traceroute header", read_header},
    {"unknown host", read_unknown_host},
    {"table of hops", read_table},
    {"Linux traceroute", read_linux},
    {"BSD and macOS traceroute -a", read_bsd},
    {"Cisco IOS traceroute", read_cisco},
    {"tracetcp", read_tracetcp},
    {"Windows tracert", read_tracert},
    {"pathping", read_pathping},
    {"WinMTR", read_winmtr},
    {"mtr report", read_mtr_report},
    {"mtr screen", read_mtr_screen},
    {"mtr JSON", read_mtr_json},
    {"tracepath", read_tracepath},
    {"RIPE Atlas", read_atlas},
    {"NextTrace", read_nexttrace},
    {"traceproto", read_traceproto},
    {"rest of a hop", read_hop_rest},
    {"further responders", read_continuation},
};
const int LISTING_KIND_COUNT = sizeof LISTING_KINDS / sizeof LISTING_KINDS[0];

ListingVerdict read_listing_line(const char *line, ListingContext &context, ListingHop *hop,
                                 int *kind)
{
    ListingLine words;
    prepare_listing_line(line, &words);
    for (int k = 0; k < LISTING_KIND_COUNT; k++) {
        *hop = ListingHop();
        ListingVerdict verdict = LISTING_KINDS[k].read(words, context, hop);
        if (verdict != LISTING_NOT_MINE) {
            *kind = k;
            return verdict;
        }
    }
    *hop = ListingHop();
    *kind = -1;
    return LISTING_NOT_MINE;
}
