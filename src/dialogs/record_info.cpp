// The Record info dialog: one hop's record, browsed in step with the hop
// list, with its position correctable into the personal host database.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/dialogs.h"
#include "dialogs/record_form.h"
#include "dialogs/record_save.h"
#include "locate/geo_math.h"
#include "locate/location_sources.h"
#include "locate/plausibility.h"
#include "locate/resolver.h"
#include "locate/route_places.h"
#include "locate/route_summary.h"
#include "widgets/message_box.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "report/route_report.h"
#include "trace/trace.h"

namespace {

// At most one dialog exists; record_info_window is null while it is closed.
// It shows a hop of record_info_trace.
GtkWidget *record_info_window;
Trace *record_info_trace;
int record_info_index;
int record_info_edited;
// The position entries' texts as the hop was shown: OK stores a correction
// only when they no longer hold these.
std::string shown_latitude, shown_longitude;

// The widgets fill_record_info and save_record_info reach.
struct RecordInfoWidgets {
    GtkWidget *heading;
    GtkWidget *name;
    GtkWidget *address;
    GtkWidget *ping;
    GtkWidget *distance;
    GtkWidget *accuracy;
    GtkWidget *latitude;
    GtkWidget *longitude;
    GtkWidget *info;
    GtkWidget *as;           // the hop's AS
    GtkWidget *great_circle; // first placed hop to this one, straight
    GtkWidget *detour;       // route length over that
    GtkWidget *plausibility; // the line below the rows for an impossible hop
    GtkWidget *best_time;    // the best time as the listing wrote it
    GtkWidget *listed_as;    // the AS number the listing printed with the hop
    GtkWidget *responders;   // the hop's other responders as listed
} shown;

void set_label(GtkWidget *label, const char *format, ...) G_GNUC_PRINTF(2, 3);
void set_label(GtkWidget *label, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    gchar *text = g_strdup_vprintf(format, args);
    va_end(args);
    gtk_label_set_text(GTK_LABEL(label), text);
    g_free(text);
}

// The Accuracy row: the source's own text, or "N/a" for the two codes that
// carry no real position when the dialog opens (brief = true), unless the
// route's evidence overruled a place for it: that is said.
void show_accuracy(const HostRecord &record, bool brief)
{
    char text[512];
    if (brief && record.info_source <= SOURCE_SUFFIX && record.place.decision == DECISION_NONE)
        copy_text(text, _("N/a"));
    else
        describe_source(&record, text, sizeof text);
    gtk_label_set_text(GTK_LABEL(shown.accuracy), text);
}

// Whether record index stands somewhere: a hop no source placed stands where
// the placed hop before it does, as the globe draws it; before any placed
// hop its 0, 0 is no place, and its position entries stay empty.
bool holds_a_place(const HostList &hops, int index)
{
    for (int i = 0; i <= index; i++)
        if (hop_is_placed(hops[i]))
            return true;
    return false;
}

// Shows record index in the value widgets. Setting the entries emits their
// "changed" signals: callers clear the edited mark afterwards.
void show_record(int index, bool brief_accuracy)
{
    const HostList &hops = record_info_trace->host_records();
    const HostRecord &record = record_info_trace->hop_record(index);
    set_label(shown.heading, _("Database record for host nr %d"), index);
    gtk_label_set_text(GTK_LABEL(shown.name), shown_name(record));
    gtk_label_set_text(GTK_LABEL(shown.address), shown_address(record));
    set_label(shown.ping, _("%d ms"), (int)record.ping_ms);
    if (record.listing.best_time[0])
        set_label(shown.best_time, _("%s ms"), record.listing.best_time);
    else
        gtk_label_set_text(GTK_LABEL(shown.best_time), _("N/a"));
    if (record.listing.as_number)
        set_label(shown.listed_as, "AS%u", (unsigned)record.listing.as_number);
    else
        gtk_label_set_text(GTK_LABEL(shown.listed_as), _("N/a"));
    gtk_label_set_text(GTK_LABEL(shown.responders),
                       record.listing.responders[0] ? record.listing.responders : _("N/a"));
    set_label(shown.distance, _("%lu km"), (unsigned long)(path_distance(hops, index) / 1000));
    show_accuracy(record, brief_accuracy);
    shown_latitude.clear();
    shown_longitude.clear();
    if (holds_a_place(hops, index)) {
        char number[64];
        snprintf(number, sizeof number, "%f", record.latitude);
        shown_latitude = number;
        snprintf(number, sizeof number, "%f", record.longitude);
        shown_longitude = number;
    }
    gtk_entry_set_text(GTK_ENTRY(shown.latitude), shown_latitude.c_str());
    gtk_entry_set_text(GTK_ENTRY(shown.longitude), shown_longitude.c_str());
    gtk_entry_set_text(GTK_ENTRY(shown.info), shown_info(record));
    gtk_label_set_text(GTK_LABEL(shown.as), hop_as_text(record).c_str());
    RouteSummary summary = summarise_route(hops, index);
    // Before the route's first place there is nothing to measure from.
    if (summary.first_placed < 0)
        gtk_label_set_text(GTK_LABEL(shown.great_circle), _("N/a"));
    else
        set_label(shown.great_circle, _("%lu km"), (unsigned long)summary.great_circle_km);
    gtk_label_set_text(GTK_LABEL(shown.detour), detour_text(summary).c_str());
    std::string impossible = plausibility_text(check_plausibility(hops, index));
    gtk_label_set_text(GTK_LABEL(shown.plausibility), impossible.c_str());
    gtk_widget_set_visible(shown.plausibility, !impossible.empty());
}

gint mark_record_info_edited(GtkWidget *, gpointer)
{
    record_info_edited = 1;
    return TRUE;
}

// A stored correction moves the hop on show at once, as the next lookup of
// the host would place it: at the typed position, from the personal
// database. The route's arcs and lengths follow from the host list. A dialog
// left open over a new trace shows a hop that is no longer there: then the
// record of that index belongs to another hop and stays as it is.
void show_correction(const DbRecord &record)
{
    const HostRecord &hop = record_info_trace->hop_record(record_info_index);
    if (!hop.valid || strcmp(hop.name, record.name) != 0 ||
        strcmp(hop.address, record.address) != 0)
        return;
    record_info_trace->move_hop(record_info_index, record.latitude, record.longitude,
                                SOURCE_PERSONAL);
}

// First handler of OK. A hop the host file cannot hold is refused with a
// message and the close handler after this one is stopped, so the dialog
// stays open; a write that fails is reported, and the dialog closes.
// data: the sources the dialog was opened with.
gint save_record_info(GtkWidget *button, gpointer data)
{
    // Typed back to what was shown (empty for a hop without a place) is no
    // correction either.
    if (!record_info_edited || (shown_latitude == gtk_entry_get_text(GTK_ENTRY(shown.latitude)) &&
                                shown_longitude == gtk_entry_get_text(GTK_ENTRY(shown.longitude))))
        return TRUE;
    RecordForm form = {
        {_("Hostname:"), gtk_label_get_text(GTK_LABEL(shown.name))},
        {_("IP address:"), gtk_label_get_text(GTK_LABEL(shown.address))},
        {_("Latitude:"), gtk_entry_get_text(GTK_ENTRY(shown.latitude))},
        {_("Longitude:"), gtk_entry_get_text(GTK_ENTRY(shown.longitude))},
        {_("Info:"), gtk_entry_get_text(GTK_ENTRY(shown.info))},
    };
    DbRecord record;
    std::string problem =
        build_hop_record(form, record_info_trace->hop_record(record_info_index).answered, &record);
    if (save_dialog_record(
            button, problem, record, &record_info_edited, *static_cast<LocationSources *>(data),
            {&LocationSources::user_hosts_cache, add_host_record, "user_hosts.cache"}))
        show_correction(record);
    return TRUE;
}

gint close_record_info(GtkWidget *, gpointer)
{
    if (record_info_window)
        gtk_widget_destroy(record_info_window);
    return TRUE;
}

// However the window goes, the dialog counts as closed afterwards.
void record_info_destroyed(GtkWidget *, gpointer)
{
    record_info_window = nullptr;
    record_info_trace = nullptr;
    shown = RecordInfoWidgets();
}

gint record_info_prev(GtkWidget *, gpointer)
{
    if (record_info_index > 0)
        record_info_trace->select_hop(record_info_index - 1);
    return TRUE;
}

gint record_info_next(GtkWidget *, gpointer)
{
    int next = record_info_index + 1;
    if (next < HOST_LIST_SIZE && record_info_trace->hop_record(next).valid)
        record_info_trace->select_hop(next);
    return TRUE;
}

gint record_info_help(GtkWidget *, gpointer)
{
    message_box(_("No help yet!"));
    return TRUE;
}

void add_row_label(const char *text, GtkWidget *table, int row, int column)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), column == 0 ? 1.0 : 0.0, 0.5);
    gtk_table_attach_defaults(GTK_TABLE(table), label, column, column + 1, row, row + 1);
    gtk_widget_show(label);
}

GtkWidget *value_label()
{
    GtkWidget *label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    return label;
}

GtkWidget *build_value_table()
{
    static const char *const captions[] = {
        N_("Hostname:"),
        N_("IP address:"),
        N_("Ping time:"),
        N_("Minimum distance:"),
        N_("Accuracy:"),
        N_("Latitude:"),
        N_("Longitude:"),
        N_("Info:"),
        N_("Best time:"),
        N_("AS in listing:"),
        N_("Other responders:"),
        N_("AS:"),
        N_("Great-circle distance:"),
        N_("Detour:"),
    };
    shown.name = value_label();
    shown.address = value_label();
    shown.ping = value_label();
    shown.distance = value_label();
    shown.accuracy = value_label();
    // It may say what the route's evidence overruled: it wraps rather than
    // widens the dialog.
    gtk_label_set_line_wrap(GTK_LABEL(shown.accuracy), TRUE);
    shown.latitude = gtk_entry_new();
    shown.longitude = gtk_entry_new();
    shown.info = gtk_entry_new();
    shown.best_time = value_label();
    shown.listed_as = value_label();
    shown.responders = value_label();
    // A hop may list several: they wrap rather than widen the dialog.
    gtk_label_set_line_wrap(GTK_LABEL(shown.responders), TRUE);
    shown.as = value_label();
    shown.great_circle = value_label();
    shown.detour = value_label();
    GtkWidget *values[] = {shown.name,         shown.address,   shown.ping,       shown.distance,
                           shown.accuracy,     shown.latitude,  shown.longitude,  shown.info,
                           shown.best_time,    shown.listed_as, shown.responders, shown.as,
                           shown.great_circle, shown.detour};
    constexpr int rows = G_N_ELEMENTS(values);
    static_assert(rows == G_N_ELEMENTS(captions), "a caption per value");

    // The rows of the record, then the best time, the AS and the route
    // summary below them.
    GtkWidget *table = gtk_table_new(rows, 2, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_col_spacings(GTK_TABLE(table), 10);
    for (int row = 0; row < rows; row++) {
        add_row_label(_(captions[row]), table, row, 0);
        gtk_table_attach_defaults(GTK_TABLE(table), values[row], 1, 2, row, row + 1);
    }
    return table;
}

GtkWidget *build_browse_box()
{
    GtkWidget *box = gtk_hbox_new(FALSE, 0);
    GtkWidget *prev = gtk_button_new_with_label(_("Prev"));
    GtkWidget *next = gtk_button_new_with_label(_("Next"));
    g_signal_connect(prev, "clicked", G_CALLBACK(record_info_prev), nullptr);
    g_signal_connect(next, "clicked", G_CALLBACK(record_info_next), nullptr);
    gtk_box_pack_start(GTK_BOX(box), prev, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), shown.heading, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), next, TRUE, TRUE, 0);
    return box;
}

GtkWidget *add_action_button(const char *label, GCallback handler, gpointer data)
{
    GtkWidget *button = gtk_button_new_with_label(label);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(record_info_window)->action_area), button, TRUE, TRUE, 0);
    g_signal_connect(button, "clicked", handler, data);
    return button;
}

void build_record_info_window(LocationSources &sources, int index)
{
    record_info_window = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(record_info_window), _("Record info"));
    gtk_container_set_border_width(GTK_CONTAINER(record_info_window), 10);
    g_signal_connect(record_info_window, "destroy", G_CALLBACK(record_info_destroyed), nullptr);

    shown.heading = gtk_label_new("");
    GtkWidget *frame = gtk_frame_new(_("Info"));
    gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
    gtk_container_add(GTK_CONTAINER(frame), build_value_table());
    GtkWidget *upper = GTK_DIALOG(record_info_window)->vbox;
    gtk_box_pack_start(GTK_BOX(upper), build_browse_box(), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(upper), frame, TRUE, TRUE, 0);
    shown.plausibility = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(shown.plausibility), TRUE);
    gtk_widget_set_no_show_all(shown.plausibility, TRUE); // shown only for an impossible hop
    gtk_box_pack_start(GTK_BOX(upper), shown.plausibility, FALSE, FALSE, 5);

    // Loading the values before "changed" is connected keeps them from
    // counting as an edit.
    show_record(index, true);
    for (GtkWidget *entry : {shown.latitude, shown.longitude})
        g_signal_connect(entry, "changed", G_CALLBACK(mark_record_info_edited), nullptr);
    // The hop is stored as a host line, which has no room for a
    // description: the Info text is shown, but cannot be edited into
    // something that would be lost, and looks so (greyed, as in the New
    // host dialog), not like an entry that ignores the keys.
    gtk_editable_set_editable(GTK_EDITABLE(shown.info), FALSE);
    gtk_widget_set_sensitive(shown.info, FALSE);
    gtk_widget_set_tooltip_text(shown.info, host_info_not_kept_text());

    GtkWidget *ok = add_action_button(_("OK"), G_CALLBACK(save_record_info), &sources);
    g_signal_connect(ok, "clicked", G_CALLBACK(close_record_info), record_info_window);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_grab_default(ok);
    add_action_button(_("Cancel"), G_CALLBACK(close_record_info), record_info_window);
    add_action_button(_("Help"), G_CALLBACK(record_info_help), record_info_window);
    gtk_widget_show_all(record_info_window);
}

} // namespace

gint record_info_dialog(Trace &trace, LocationSources &sources, int index)
{
    if (record_info_window) {
        gtk_widget_destroy(record_info_window);
        return TRUE;
    }
    if (index < 0 || index >= HOST_LIST_SIZE)
        return TRUE;
    record_info_trace = &trace;
    record_info_index = index;
    record_info_edited = 0;
    build_record_info_window(sources, index);
    return TRUE;
}

void fill_record_info(int index)
{
    if (record_info_window == nullptr)
        return;
    record_info_edited = 0;
    record_info_index = index;
    show_record(index, false);
    record_info_edited = 0;
}
