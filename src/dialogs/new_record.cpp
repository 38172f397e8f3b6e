// The New host, New network and New generic record dialogs of the Database
// menu: one design, told apart by a NewRecordKind each.
#include <string>
#include <utility>

#include "dialogs/dialogs.h"
#include "dialogs/record_form.h"
#include "dialogs/record_save.h"
#include "locate/location_sources.h"
#include "widgets/message_box.h"
#include "model/i18n.h"
#include "trace/trace.h"

namespace {

enum FormField { FIELD_NAME, FIELD_ADDRESS, FIELD_LATITUDE, FIELD_LONGITUDE, FIELD_INFO, FIELDS };

struct FormRow {
    const char *caption; // untranslated
    FormField field;
};

// What tells one kind of dialog from another, and the state of its one
// window. window is the open mark: set from creation until "destroy".
struct NewRecordKind {
    RecordKind kind;
    const char *heading;
    const char *frame_title;
    const FormRow *rows;
    int row_count;
    const char *help;
    PersonalTable personal;

    GtkWidget *window = nullptr;
    LocationSources *sources = nullptr; // whose table OK adds to, while the window is open
    Trace *shown = nullptr;             // whose hops OK places again; null for none
    int edited = 0;
    GtkWidget *entries[FIELDS] = {};
};

const char LATLON_HELP[] =
    N_("When entering lat/lon information, give them as a signed floating point number.\n"
       "(For example 23.456 or -123.45)\n\n"
       "Negative numbers for longitude means they're on the western hemisphere.\n"
       "Negative numbers for latitude means they're on the southern hemisphere.");
const char NO_HELP[] = N_("No help yet!");

const FormRow host_rows[] = {
    {N_("Hostname:"), FIELD_NAME},     {N_("IP number:"), FIELD_ADDRESS},
    {N_("Latitude:"), FIELD_LATITUDE}, {N_("Longitude:"), FIELD_LONGITUDE},
    {N_("Info:"), FIELD_INFO},
};
const FormRow network_rows[] = {
    {N_("IP number:"), FIELD_ADDRESS},
    {N_("Latitude:"), FIELD_LATITUDE},
    {N_("Longitude:"), FIELD_LONGITUDE},
    {N_("Info:"), FIELD_INFO},
};
const FormRow generic_rows[] = {
    {N_("Match string:"), FIELD_NAME},
    {N_("Latitude:"), FIELD_LATITUDE},
    {N_("Longitude:"), FIELD_LONGITUDE},
    {N_("Info:"), FIELD_INFO},
};

NewRecordKind host_kind = {
    HOST_RECORD,
    N_("New host record"),
    N_("Host info"),
    host_rows,
    G_N_ELEMENTS(host_rows),
    LATLON_HELP,
    {&LocationSources::user_hosts_cache, add_host_record, "user_hosts.cache"},
};
NewRecordKind network_kind = {
    NETWORK_RECORD,
    N_("New network record"),
    N_("Network info"),
    network_rows,
    G_N_ELEMENTS(network_rows),
    NO_HELP,
    {&LocationSources::user_networks_cache, add_net_record, "user_networks.cache"},
};
NewRecordKind generic_kind = {
    GENERIC_RECORD,
    N_("New generic record"),
    N_("String matching"),
    generic_rows,
    G_N_ELEMENTS(generic_rows),
    NO_HELP,
    {&LocationSources::user_generic_cache, add_generic_record, "user_generic.cache"},
};

// The entry of field as the form sees it, with the caption of its row.
FormEntry form_entry(const NewRecordKind *kind, FormField field)
{
    for (int i = 0; i < kind->row_count; i++)
        if (kind->rows[i].field == field)
            return {_(kind->rows[i].caption), gtk_entry_get_text(GTK_ENTRY(kind->entries[field]))};
    return {nullptr, nullptr};
}

gint mark_new_record_edited(GtkWidget *, gpointer data)
{
    static_cast<NewRecordKind *>(data)->edited = 1;
    return TRUE;
}

// First handler of OK. A record the file cannot hold is refused with a
// message, and the rest of the emission (the close handler) is stopped so
// that the user can correct it.
gint save_new_record(GtkWidget *button, gpointer data)
{
    NewRecordKind *kind = static_cast<NewRecordKind *>(data);
    if (!kind->edited)
        return TRUE;
    RecordForm form = {form_entry(kind, FIELD_NAME), form_entry(kind, FIELD_ADDRESS),
                       form_entry(kind, FIELD_LATITUDE), form_entry(kind, FIELD_LONGITUDE),
                       form_entry(kind, FIELD_INFO)};
    DbRecord record;
    std::string problem = build_db_record(kind->kind, form, &record);
    if (save_dialog_record(button, problem, record, &kind->edited, *kind->sources,
                           kind->personal) &&
        kind->shown)
        kind->shown->place_hops_again();
    return TRUE;
}

gint close_new_record(GtkWidget *, gpointer data)
{
    NewRecordKind *kind = static_cast<NewRecordKind *>(data);
    if (kind->window)
        gtk_widget_destroy(kind->window);
    return TRUE;
}

// However the window goes (OK, Cancel, the window manager), the kind counts
// as closed afterwards.
void new_record_destroyed(GtkWidget *, gpointer data)
{
    NewRecordKind *kind = static_cast<NewRecordKind *>(data);
    kind->window = nullptr;
    kind->sources = nullptr;
    kind->shown = nullptr;
    for (GtkWidget *&entry : kind->entries)
        entry = nullptr;
}

gint new_record_help(GtkWidget *, gpointer data)
{
    message_box(_(static_cast<NewRecordKind *>(data)->help));
    return TRUE;
}

GtkWidget *build_form(NewRecordKind *kind)
{
    GtkWidget *table = gtk_table_new(kind->row_count, 2, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 10);
    for (int row = 0; row < kind->row_count; row++) {
        GtkWidget *caption = gtk_label_new(_(kind->rows[row].caption));
        gtk_table_attach_defaults(GTK_TABLE(table), caption, 0, 1, row, row + 1);
        GtkWidget *entry = gtk_entry_new();
        gtk_table_attach_defaults(GTK_TABLE(table), entry, 1, 2, row, row + 1);
        g_signal_connect(entry, "changed", G_CALLBACK(mark_new_record_edited), kind);
        kind->entries[kind->rows[row].field] = entry;
        // A host line has no room for a description: rather than take text
        // that would be lost, the row is shown unusable and says why.
        if (kind->kind == HOST_RECORD && kind->rows[row].field == FIELD_INFO) {
            gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
            gtk_widget_set_sensitive(entry, FALSE);
            gtk_widget_set_tooltip_text(entry, host_info_not_kept_text());
            gtk_widget_set_tooltip_text(caption, host_info_not_kept_text());
        }
    }
    return table;
}

GtkWidget *add_action_button(NewRecordKind *kind, const char *label, GCallback first,
                             GCallback second)
{
    GtkWidget *button = gtk_button_new_with_label(_(label));
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(kind->window)->action_area), button, TRUE, TRUE, 0);
    g_signal_connect(button, "clicked", first, kind);
    if (second)
        g_signal_connect(button, "clicked", second, kind);
    return button;
}

gint open_new_record_dialog(NewRecordKind *kind, LocationSources &sources, Trace *shown)
{
    if (kind->window) {
        message_box(_("You can only have one\ndatabase window at at time!"));
        return TRUE;
    }
    kind->edited = 0;
    kind->sources = &sources;
    kind->shown = shown;
    kind->window = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(kind->window), _("Record info"));
    gtk_container_set_border_width(GTK_CONTAINER(kind->window), 10);
    g_signal_connect(kind->window, "destroy", G_CALLBACK(new_record_destroyed), kind);

    GtkWidget *heading = gtk_label_new(_(kind->heading));
    GtkWidget *frame = gtk_frame_new(_(kind->frame_title));
    gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
    gtk_container_add(GTK_CONTAINER(frame), build_form(kind));
    GtkWidget *upper = GTK_DIALOG(kind->window)->vbox;
    gtk_box_pack_start(GTK_BOX(upper), heading, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(upper), frame, TRUE, TRUE, 0);

    GtkWidget *ok = add_action_button(kind, N_("OK"), G_CALLBACK(save_new_record),
                                      G_CALLBACK(close_new_record));
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_grab_default(ok);
    add_action_button(kind, N_("Cancel"), G_CALLBACK(close_new_record), nullptr);
    add_action_button(kind, N_("Help"), G_CALLBACK(new_record_help), nullptr);

    gtk_widget_show_all(kind->window);
    return TRUE;
}

} // namespace

gint add_host_dialog(LocationSources &sources, Trace *shown)
{
    return open_new_record_dialog(&host_kind, sources, shown);
}

gint add_host_dialog_for(LocationSources &sources, const char *name, const char *address,
                         Trace *shown)
{
    if (host_kind.window) {
        open_new_record_dialog(&host_kind, sources, shown); // the one-window message
        return TRUE;
    }
    open_new_record_dialog(&host_kind, sources, shown);
    // An entry holds UTF-8 only: a name of other bytes (junk in a listing)
    // shows with replacement characters.
    for (auto [field, text] : {std::pair<FormField, const char *>{FIELD_NAME, name},
                               std::pair<FormField, const char *>{FIELD_ADDRESS, address}}) {
        gchar *shown = g_utf8_make_valid(text ? text : "", -1);
        gtk_entry_set_text(GTK_ENTRY(host_kind.entries[field]), shown);
        g_free(shown);
    }
    // The latitude is what is missing.
    gtk_widget_grab_focus(host_kind.entries[FIELD_LATITUDE]);
    return TRUE;
}

gint add_net_dialog(LocationSources &sources, Trace *shown)
{
    return open_new_record_dialog(&network_kind, sources, shown);
}

gint add_keyword_dialog(LocationSources &sources, Trace *shown)
{
    return open_new_record_dialog(&generic_kind, sources, shown);
}
