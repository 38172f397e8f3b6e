// One listing line cut into words, and the pieces every listing is made of:
// hop numbers, times, addresses, host names with their addresses, AS tags.
// The recognisers of listing_formats read lines through these. Window-free;
// nothing here allocates, and every span points into the line it came from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/address_text.h"

// A run of characters inside a line; not NUL-terminated.
struct TextSpan {
    const char *start = nullptr;
    size_t length = 0;

    bool empty() const { return length == 0; }
    char front() const { return length ? start[0] : '\0'; }
    char back() const { return length ? start[length - 1] : '\0'; }
    const char *end() const { return start + length; }
    bool is(const char *text) const;
    bool begins(const char *prefix) const;
    bool ends(const char *suffix) const;
    TextSpan inner(size_t front_cut, size_t back_cut) const; // empty when too short
};

constexpr int LISTING_WORDS = 48;

// A line as the recognisers see it. Its line end is gone (CR and LF alike),
// so is the indentation of a paste (blanks, tabs, no-break spaces of a web
// page, "> " of a quoted mail, the backticks of inline code) and the marker
// of a note in code it was pasted into ("// ", "# "). Words are split at
// those same blanks; a word of stars alone (a probe without answer, also as
// Markdown escapes it: "\*") is no word, one with stars among other
// characters (a masked address) is kept. A line of more than
// LISTING_WORDS words keeps its first ones.
struct ListingLine {
    TextSpan text;     // from the first word to the last, indentation removed
    int indent = 0;    // characters of indentation before text
    bool tabs = false; // a tab separates words (tracetcp's layout)
    int stars = 0;     // words of stars taken away (probes without answer)
    int count = 0;
    TextSpan words[LISTING_WORDS];
};

// Cuts line (NUL-terminated) into *out.
void prepare_listing_line(const char *line, ListingLine *out);

// The value of a word of decimal digits only, capped at 999999; -1 for any
// other word.
int whole_number(TextSpan word);

// Units a time may be written in.
enum TimeUnits : unsigned {
    UNIT_MS = 1,   // "ms" (and a Russian tracert's "мс", a Chinese one's "毫秒")
    UNIT_MSEC = 2, // "msec" (Cisco)
};

// Reads a time at word i: "12.345 ms", "12.345ms", "<1 ms" (below one: 0),
// "4 msec". Returns how many words it took (0 when there is no time there),
// the milliseconds in *ms and, when text is given, the number as written
// ("12.345", "<1") in *text.
int read_time(const ListingLine &line, int i, unsigned units, double *ms, TextSpan *text = nullptr);

// The whole milliseconds of a time, as traceroute's first time is kept;
// INT32_MAX for a time too large, 0 for a negative one.
int32_t whole_ms(double ms);

// A numeric IPv4 or IPv6 address (a zone index such as "%eth0" allowed).
inline bool is_address(TextSpan word)
{
    return is_address(word.start, word.length);
}

// A word that can name a host: not a number, a time unit, a mark ("!H") or
// a bracketed annotation, with a letter or digit in it. A link a web page
// or chat made of the name loses its "http://", a last "/" and the
// Markdown around it (clean_host). An IPv6 address that a column cut after
// a colon is a host word too.
bool is_host_word(TextSpan word);
TextSpan clean_host(TextSpan word);
// A link a chat or wiki made of a name: "[name](http://name/)",
// "<http://name/>".
bool is_link(TextSpan word);

// An AS tag at word i: "[AS15169]", "[AS15169/AS36040]" (the first counts),
// Cisco's "[AS 209]" over two words, "[]" (traceroute -A's "[*]" without
// its star); with bare also mtr's column "AS4847" and "AS???". Returns the
// words taken (0 when none) and the number in *as (0 for none or unknown).
int read_as_tag(const ListingLine &line, int i, bool bare, uint32_t *as);

// A bracketed or angled annotation at word i that says nothing about the
// hop: "<MPLS:L=16,E=0,S=1,T=1>", "[open]", "[MPLS: Label 16 Exp 0]", "'-3'".
// Returns the words it spans, 0 when there is none.
int skip_annotation(const ListingLine &line, int i);

// A responder as a listing names it.
struct HostGroup {
    TextSpan name;    // the host name or address as shown, cleaned
    TextSpan address; // the address, empty when the listing shows none
};

// What read_host accepts around the name.
enum HostForms : unsigned {
    HOST_PAREN = 1,   // "name (address)"; "(addr" cut off by a narrow column
    HOST_BRACKET = 2, // "name [address]" (tracert, pasted listings)
    HOST_GLUED = 4,   // "name(address)" (Cisco)
};

// Reads a responder at word i: a host word, then its address in the forms
// allowed. Returns the index of the word after it, or -1 when no host is
// there. A lone address is the host's name and address alike.
int read_host(const ListingLine &line, int i, unsigned forms, HostGroup *host);
