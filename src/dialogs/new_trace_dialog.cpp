#include "dialogs/new_trace_dialog.h"

#include <cstring>

#include "widgets/message_box.h"
#include "model/i18n.h"
#include "trace/trace.h"

namespace {

// The key under which the entry holds the trace its dialog begins.
const char TRACE_KEY[] = "hopglobe-trace";

GtkWidget *add_button(GtkWidget *dialog, const char *label)
{
    GtkWidget *button = gtk_button_new_with_label(label);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->action_area), button, TRUE, TRUE, 0);
    gtk_widget_show(button);
    return button;
}

} // namespace

gint start_new_trace(GtkWidget *, gpointer entry)
{
    Trace *trace = static_cast<Trace *>(g_object_get_data(G_OBJECT(entry), TRACE_KEY));
    const gchar *text = gtk_entry_get_text(GTK_ENTRY(entry));
    // Checked before trace_target is touched: a refused text must not
    // become the name of the trace that goes on running.
    if (g_utf8_strlen(text, -1) < 2) {
        new_trace_dialog(nullptr, trace);
        return TRUE;
    }
    // The entry counts characters, the field bytes: a long name in a
    // non-Latin script can still be too long, and a cut name would be
    // another host. It is refused whole and the running trace goes on.
    if (strlen(text) >= (size_t)TRACE_TARGET_SIZE) {
        gchar *refusal = g_strdup_printf(_("The target is too long (at most %d characters).\n"),
                                         TRACE_TARGET_SIZE - 1);
        message_box(g_strchomp(refusal));
        g_free(refusal);
        return TRUE;
    }
    begin_trace(*trace, trace_of_target(text));
    return TRUE;
}

gint new_trace_dialog(GtkWidget *, gpointer data)
{
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), _("New trace"));
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 10);

    GtkWidget *upper = GTK_DIALOG(dialog)->vbox;
    GtkWidget *label = gtk_label_new(_("Enter target for new trace:"));
    gtk_box_pack_start(GTK_BOX(upper), label, TRUE, TRUE, 0);
    gtk_widget_show(label);
    GtkWidget *entry = gtk_entry_new();
    g_object_set_data(G_OBJECT(entry), TRACE_KEY, data);
    gtk_entry_set_max_length(GTK_ENTRY(entry), NEW_TRACE_MAX_TARGET);
    gtk_box_pack_start(GTK_BOX(upper), entry, TRUE, TRUE, 0);
    // The trace starts before the window, and with it the entry, goes away.
    g_signal_connect(entry, "activate", G_CALLBACK(start_new_trace), entry);
    g_signal_connect_swapped(entry, "activate", G_CALLBACK(gtk_widget_destroy), dialog);
    gtk_widget_grab_focus(entry);
    gtk_widget_show(entry);

    GtkWidget *ok = add_button(dialog, _("OK"));
    g_signal_connect(ok, "clicked", G_CALLBACK(start_new_trace), entry);
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(gtk_widget_destroy), dialog);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_grab_default(ok);
    GtkWidget *cancel = add_button(dialog, _("Cancel"));
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_destroy), dialog);

    gtk_widget_show(dialog);
    return TRUE;
}
