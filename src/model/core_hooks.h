// How the window-free core tells the window code what happened. The core
// never calls the window code by name: whoever makes a trace hands it a
// filled-in table (the window its own, a test a recorder, the report one
// that prints), each hook gets the table's data back, and a hook left null
// is not called. What the window does about it (a box, rows, a redraw) is
// the window's decision.
#pragma once

class Trace;

// What happened to the hops of a trace.
enum HopChange {
    HOP_STORED,   // records up to index hold complete hops: rows are due
    HOPS_CLEARED, // every record was emptied for a new trace
    HOP_SELECTED, // record index became the selected hop (-1: none is)
    HOP_MOVED,    // record index was given another position (a correction)
    TRACE_ENDED,  // the trace ended after output: its last hops have their places
    HOPS_PLACED,  // hops stored before were placed anew by later evidence: index is the
                  // first of them, Trace::placed_anew() says which
};

struct CoreHooks {
    // Handed back to every hook: the state of whoever filled the table in.
    void *data = nullptr;
    // A notice for the user, shown as it stands (no format).
    void (*notice)(void *data, const char *text) = nullptr;
    // These hops of trace changed; index is the record for HOP_STORED,
    // HOP_SELECTED, HOP_MOVED and HOPS_PLACED, -1 for the others. Called
    // once per change.
    void (*hops_changed)(void *data, const Trace &trace, HopChange change, int index) = nullptr;
    // 1 when trace starts reading its stream, 0 when it ends or could not
    // start (the window's progress indicator follows it).
    void (*trace_running)(void *data, const Trace &trace, int running) = nullptr;
    // The notice that the user's own site, the first hop with this name
    // and address, is placed too poorly to start the route from. The
    // window may offer to set its place; left null, the text is told as a
    // notice.
    void (*site_notice)(void *data, const char *text, const char *name,
                        const char *address) = nullptr;
};

// Call the hook if one is filled in.
void tell_notice(const CoreHooks &hooks, const char *text);
void tell_site_notice(const CoreHooks &hooks, const char *text, const char *name,
                      const char *address);
