// One trace: the traceroute command on a pipe, standard input, or a listing
// file read as standard input, and everything read from it. Window-free:
// the GLib main loop (the toolkit's, or a GMainLoop alone) drives it, and
// what happens is told through the hooks it was made with (a notice, the
// hops, the trace running or not), each with the trace it speaks of.
#pragma once

#include <ctime>
#include <string>

#include <glib.h>

#include "model/core_hooks.h"
#include "locate/route_places.h"
#include "model/host_list.h"
#include "trace/listing_formats.h"
#include "trace/trace_listing.h"
#include "trace/trace_line.h"

struct LocationSources;

constexpr int TRACE_TARGET_SIZE = 100;

// Seconds traceroute waits for each answer (its -w), 1..60; 20 unless set.
constexpr int TRACE_WAIT_MIN = 1;
constexpr int TRACE_WAIT_MAX = 60;
constexpr int TRACE_WAIT_DEFAULT = 20;
// Silent hops in a row (after the last answer) that end a running command's
// trace, 0..30; 0 never ends it so, 5 unless set.
constexpr int TRACE_MAX_SILENT_MIN = 0;
constexpr int TRACE_MAX_SILENT_MAX = HOST_LIST_SIZE;
constexpr int TRACE_MAX_SILENT_DEFAULT = 5;

// What a trace reads: made by trace_of_target or trace_of_listing.
struct TraceSource {
    const char *target; // traceroute runs on this; null for a listing
    int listing_fd;     // the listing read instead (0: standard input); -1 for a target
    const char *name;   // a listing's name for trace_target; null keeps trace_target
};

// traceroute on target (copied into trace_target).
TraceSource trace_of_target(const char *target);
// The listing open on fd (0 for standard input), which the trace owns from
// then on and closes when it ends; name, when not null, becomes trace_target.
TraceSource trace_of_listing(int fd, const char *name);

// A trace and all it owns: the command's process group, its stream and the
// watches on them, the line being assembled, what the listing's earlier
// lines told, the listing read so far, the target, the start time, the
// running state and the host list. Whoever shows a trace keeps one Trace
// for it; begin_trace begins each new trace in it, ending what the last one
// left running and forgetting all it read, so a dialog that refers to the
// trace never refers to one that is gone.
class Trace {
public:
    // hooks are told every change of this trace; tables, when not null,
    // place its hops (without, only the built-in country table and the IP
    // geolocation databases do) and must outlive the trace's stream.
    explicit Trace(const CoreHooks &hooks = CoreHooks(), LocationSources *tables = nullptr);
    ~Trace(); // ends the stream without telling
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    void locate_with(LocationSources *tables) { tables_ = tables; }
    const CoreHooks &hooks() const { return hooks_; }
    // From now on hooks are told (the window that shows the trace takes
    // them over, and hands them back when it goes).
    void set_hooks(const CoreHooks &hooks) { hooks_ = hooks; }
    // The -w the next command gets, clamped to TRACE_WAIT_MIN..MAX.
    void set_trace_wait(int seconds);
    // How many hops in a row without an answer end a trace of the command
    // (a listing is always read whole), clamped to TRACE_MAX_SILENT_MIN..MAX;
    // 0: only the 30th hop or the command's end ends it.
    void set_max_silent(int hops);
    int max_silent() const { return max_silent_; }

    // --- What it is ---

    // The target as the user gave it, or a listing's name; empty before any.
    const char *trace_target() const { return target_; }
    // 1 while the trace delivers lines.
    int trace_running() const { return running_; }
    // When the trace started; 0 before any.
    time_t trace_start_time() const { return start_time_; }
    // The target a listing's heading names, read before its first hop
    // (listing_heading.h); empty for a trace of the command and for a
    // listing that names none.
    const std::string &listing_target() const { return listing_target_; }
    // The route's target as reports and exports name it: the listing's
    // own, or else trace_target.
    const char *route_target() const
    {
        return listing_target_.empty() ? target_ : listing_target_.c_str();
    }
    // Every byte the stream delivered so far (at most LISTING_LIMIT).
    const std::string &trace_listing() const { return listing_; }
    // The line being assembled from the stream.
    const LineAssembler &line_buffer() const { return lines_; }
    // 1 while a trace stream is open.
    int trace_stream_open() const { return fd_ >= 0; }
    // True when the trace reads a listing (standard input or a file), not
    // the command's output.
    bool reads_listing() const { return of_file_; }
    // The name a listing was given to be read by (a file's), empty for a
    // listing without one (standard input) and for the command's output.
    const std::string &listing_name() const { return listing_name_; }
    // True once stop_trace ended the trace, until the next one starts.
    bool stopped() const { return stopped_; }

    // --- Its hops ---

    // All HOST_LIST_SIZE records, read-only, for walks over the whole list.
    const HostList &host_records() const { return hops_; }
    // Record index; an empty record for an index outside 0..HOST_LIST_SIZE-1.
    const HostRecord &hop_record(int index) const;
    // Number of hops: records from 0 while valid is 1, at most 30.
    int hop_count() const { return count_hops(hops_); }
    // The first record with selected set, or -1 when none is.
    int selected_hop() const { return selected_in(hops_); }

    // Each change tells hops_changed once.
    // Empties all 30 records (every field zero or empty). Tells HOPS_CLEARED.
    void reset_host_list();
    // Record index becomes record, all but its selected mark, which only
    // selecting changes. Tells HOP_STORED index. An index outside the list
    // stores and tells nothing.
    void store_hop(int index, const HostRecord &record);
    // Stores records first..last of list (a HostList-shaped copy) as
    // store_hop does, and tells HOP_STORED last once: hops that arrive
    // together, such as the ones a listing skipped before the hop of its line.
    void store_hops(const HostRecord *list, int first, int last);
    // Record index gets another position from source (a correction the
    // user saved, which nothing moves from then on). Tells HOP_MOVED index,
    // then HOPS_PLACED when the other hops' places follow from it.
    void move_hop(int index, double latitude, double longitude, int32_t source);
    // The hops the last HOPS_PLACED placed anew, one bit each (bit i:
    // record i).
    uint32_t placed_anew() const { return placed_anew_; }
    // Places every hop again with the trace's tables, as its lines placed
    // them (a record the user added to the tables may place some anew);
    // silent hops borrow the place before them again. Tells HOP_STORED of
    // the last hop once, and nothing when there are no hops.
    void place_hops_again();
    // Clears selected on all records and sets it on record index. Tells
    // HOP_SELECTED index. An index outside 0..29 selects no hop and tells
    // HOP_SELECTED -1.
    void select_hop(int index);

    // --- Running it ---

    // Starts a trace of trace_target, or of standard input when from_stdin
    // is 1, without emptying anything.
    void start_trace(int from_stdin);
    // Closes the stream (the command, with every process of its group, is
    // ended), removes the watch, clears trace_running and tells that the
    // trace no longer runs.
    void end_trace();
    // Ends a running trace as a new trace would, keeping its hops: the
    // window shows them as those of an ended trace. Nothing happens when
    // none runs.
    void stop_trace();
    // Stores the hop of line (NUL-terminated, a line of any listing the
    // reader knows), has it located and tells that it is stored (once); a
    // line of further responders stores the hop it belongs to again. Ends
    // the trace on an unknown-host line and at the 30th hop. Lines without a
    // hop in 1..30 are skipped. A running command's trace also ends at the
    // max_silent-th hop in a row without an answer: the hops beyond it would
    // be as silent, each after the full wait. When the first hop (the user's
    // own site) ends up placed by its country or not at all, as it arrives
    // or when a later hop takes its place away, the site notice is told
    // after the hops are, once a trace.
    void parse_trace_line(const char *line);

private:
    friend void begin_trace(Trace &trace, const TraceSource &source);
    // The watches' handlers; data is the trace.
    static gboolean trace_input(GIOChannel *, GIOCondition, gpointer data);
    static void leader_ended(GPid pid, gint status, gpointer data);
    static gboolean output_grace_over(gpointer data);

    void tell_hops_changed(HopChange change, int index);
    void tell_running(int running);
    void report_unknown_host();
    void report_no_hop_line();
    void open_source(const TraceSource &source);
    int spawn_traceroute();
    void watch_stream(int fd);
    void close_stream();
    void finish();
    bool collect(const char *bytes, size_t count);
    void put_record(int index, const HostRecord &record);
    // Chooses the places of the hops in list (a copy of the host list)
    // from the route's evidence; the hops below first that changed are
    // stored at once and told as HOPS_PLACED after the caller's HOP_STORED.
    uint32_t place_hops(HostRecord *list, int first);
    void tell_placed(uint32_t moved);
    // Tells the site notice when the first hop, just stored (placed), is
    // placed too poorly to start the route from, once a trace: as it
    // arrives, or when a later choice takes its place away.
    void tell_site_if_poor(bool placed);

    CoreHooks hooks_;
    LocationSources *tables_;
    int wait_ = TRACE_WAIT_DEFAULT;
    int max_silent_ = TRACE_MAX_SILENT_DEFAULT;

    char target_[TRACE_TARGET_SIZE] = "";
    int running_ = 0;
    time_t start_time_ = 0;
    std::string listing_;
    std::string listing_target_;
    std::string listing_name_;
    LineAssembler lines_;
    Utf16Decoder utf16_; // a listing saved as UTF-16 is read as UTF-8
    ListingContext context_;
    HostList hops_ = {};
    RouteEvidence evidence_;   // every source's answer, per hop
    uint32_t placed_anew_ = 0; // the hops the last HOPS_PLACED told
    bool site_told_ = false;   // the site notice was told in this trace

    int fd_ = -1;                // read end of the command's output, a listing, or 0
    guint watch_ = 0;            // input watch on fd_; 0 when none
    GPid group_ = 0;             // process group (and pid) of the command; 0 when none
    guint child_watch_ = 0;      // the child watch on group_'s leader; 0 when none
    bool leader_reaped_ = false; // the command itself has ended; its group may live on
    guint grace_ = 0;            // ends the trace a while after the command exited; 0 when none
    bool got_output_ = false;    // the stream delivered its first character
    bool of_file_ = false;       // the stream is a listing (standard input or a file)
    bool stopped_ = false;       // stop_trace ended it
};

// Starts a trace in trace as every caller starts one (start-up, New trace,
// Open listing): what trace ran ends, and everything it read (the line
// being collected, the listing, what its lines told, the hops) is dropped;
// the emptied host list is told, and the source's stream starts. Returns at
// once: the main loop reads the output.
void begin_trace(Trace &trace, const TraceSource &source);

// Waits until the process groups of the commands that traces ended are gone,
// SIGKILL to those that outlast a short wait, and reaps their commands: what
// happens at exit, for a program that ends otherwise (on a signal).
void finish_ending_groups();
