// The route listings the trace reader takes, one recogniser per kind, tried
// in a fixed order: traceroute's own lines first as the runner reads them,
// then the listings people paste next to them (tables of hops with a header
// line, BSD and macOS, Cisco IOS, Windows tracert in any language, tracetcp,
// pathping and WinMTR, mtr's reports, screen and JSON, tracepath, RIPE Atlas
// traceroutes as command-line tools print them, NextTrace, traceproto) and
// last the continuation lines of further responders. A line that no
// recogniser takes is skipped. Window-free.
#pragma once

#include <cstdint>

#include "trace/listing_line.h"

// What a recogniser made of a line.
enum ListingVerdict {
    LISTING_NOT_MINE,     // not this kind's line: the next recogniser tries
    LISTING_FRAME,        // this kind's line without a hop (header, trailer)
    LISTING_UNKNOWN_HOST, // the trace must end with the unknown-host message
    LISTING_HOP,          // a hop: *hop says which and what it shows
    LISTING_RESPONDER,    // further responders of the hop stored last
    LISTING_UNUSABLE,     // this kind's hop line, but no hop comes of it
                          // (hop 0, a remark in place of a time)
    LISTING_HOP_REST,     // the rest of the hop stored last, on a line of its
                          // own: its times, and the name NextTrace prints there
};

constexpr int LISTING_RESPONDERS = 8;

// A hop as a line shows it; every span points into the line or into the
// listing's context.
struct ListingHop {
    int number = 0;        // the hop number as listed
    bool answered = false; // false: no probe came back
    HostGroup host;        // the first responder
    bool timed = false;    // first_ms holds the first round-trip time the line
                           // shows (of a probe, or mtr's first time column)
    double first_ms = 0;
    TextSpan best;          // the smallest time of the line as written ("0.391",
    double best_ms = 0;     // mtr's Best), empty when it shows none
    uint32_t as_number = 0; // the AS tag shown with the hop, 0 = none
    int responder_count = 0;
    HostGroup responders[LISTING_RESPONDERS]; // the others, in order
    // tracepath prints a hop once per probe: a later line of the hop stored
    // last adds its responder instead of being a hop of its own.
    bool repeats = false;
    // WinMTR numbers no hop: its line is the hop after the one stored last.
    bool follows = false;
    // NextTrace and traceproto print a hop's times (NextTrace also its
    // name) on the line after it: that line is the hop's rest.
    bool rest_follows = false;
    // tracepath's line of a smaller path MTU: the hop without answer until
    // tracepath's next line of the number, which takes its place.
    bool retried = false;
};

constexpr int TABLE_COLUMNS = 24;

// The header of a table of hops (a phone app's CSV export, a web page's
// table pasted as text): its separator and which column holds what.
struct ListingTable {
    char separator = 0; // ',', ';', '\t' or '|'; 0: no table
    int columns = 0;
    int hop = -1, address = -1, host = -1, time = -1, best = -1, as = -1;
    bool microseconds = false; // the times are in microseconds (old mtr)
};

// What a listing's earlier lines tell about the next ones.
struct ListingContext {
    // mtr: the statistic after the host that is the first round-trip time
    // of its line (by default "Last", after "Loss%" and "Snt").
    int time_column = 2;
    // mtr --json spreads a hop over lines: the one being read.
    bool in_hubs = false; // inside the "hubs" list
    bool in_hub = false;  // inside one entry of it
    int hub_count = -1;
    int best_column = 4; // mtr: the statistic that is the best time
    bool hub_timed = false;
    double hub_first = 0; // the first round-trip time of the hub's members
    char hub_best[16] = "";
    uint32_t hub_as = 0;
    char hub_host[128] = "";
    // The hop stored last waits for its rest (ListingHop::rest_follows).
    bool rest_expected = false;
    bool nexttrace = false; // NextTrace's heading was read
    // The hop stored last was a tracepath line of a smaller path MTU (its
    // number; 0 for none): the next line of that number answers it.
    int retry_hop = 0;
    ListingTable table;
};

struct ListingKind {
    const char *name;
    ListingVerdict (*read)(const ListingLine &line, ListingContext &context, ListingHop *hop);
};

// The recognisers in the order they are tried.
extern const ListingKind LISTING_KINDS[];
extern const int LISTING_KIND_COUNT;

// Runs the recognisers over line (NUL-terminated, line end included or not)
// until one takes it: its verdict, with the hop in *hop and the index in
// LISTING_KINDS of the recogniser in *kind (-1 and LISTING_NOT_MINE when
// none took it). Spans in *hop point into line and context.
ListingVerdict read_listing_line(const char *line, ListingContext &context, ListingHop *hop,
                                 int *kind);
