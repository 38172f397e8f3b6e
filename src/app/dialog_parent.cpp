#include "app/dialog_parent.h"

#include <gtk/gtk.h>

namespace {

// A window of the program's own that should stand on the main window:
// popups (menus, tooltips) and the main window itself do not.
bool is_dialog_window(GObject *object, GtkWidget *main_window)
{
    if (!GTK_IS_WINDOW(object) || GTK_WIDGET(object) == main_window)
        return false;
    return gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL;
}

void attach(GtkWindow *dialog, GtkWidget *main_window)
{
    if (gtk_window_get_transient_for(dialog) == nullptr)
        gtk_window_set_transient_for(dialog, GTK_WINDOW(main_window));
}

// Runs as each widget's "show" begins, before the window is mapped; data
// is the main window.
gboolean dialog_shown(GSignalInvocationHint *, guint, const GValue *values, gpointer data)
{
    GObject *object = (GObject *)g_value_get_object(&values[0]);
    GtkWidget *main_window = GTK_WIDGET(data);
    if (is_dialog_window(object, main_window))
        attach(GTK_WINDOW(object), main_window);
    return TRUE; // stay installed
}

// The hook goes with its main window.
void remove_show_hook(GtkWidget *, gpointer hook)
{
    g_signal_remove_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET),
                                  (gulong)GPOINTER_TO_SIZE(hook));
}

// The dialogs shown before the main window: the window manager read their
// transient hint while the main window was none of its own, so it is given
// again now that the main window is mapped, and each dialog is brought up
// over it with the keyboard.
gboolean main_window_mapped(GtkWidget *main_window, GdkEvent *, gpointer)
{
    g_signal_handlers_disconnect_by_func(main_window, (gpointer)main_window_mapped, nullptr);
    GList *windows = gtk_window_list_toplevels();
    for (GList *w = windows; w; w = w->next) {
        GtkWindow *dialog = GTK_WINDOW(w->data);
        if (!is_dialog_window(G_OBJECT(dialog), main_window) ||
            !gtk_widget_get_visible(GTK_WIDGET(dialog)) ||
            gtk_window_get_transient_for(dialog) != GTK_WINDOW(main_window))
            continue;
        gtk_window_set_transient_for(dialog, nullptr);
        gtk_window_set_transient_for(dialog, GTK_WINDOW(main_window));
        gtk_window_present(dialog);
    }
    g_list_free(windows);
    return FALSE;
}

} // namespace

void keep_dialogs_on_main_window(GtkWidget *main_window)
{
    gulong hook = g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0,
                                             dialog_shown, main_window, nullptr);
    g_signal_connect(main_window, "destroy", G_CALLBACK(remove_show_hook), GSIZE_TO_POINTER(hook));
    bool open_already = false;
    GList *windows = gtk_window_list_toplevels();
    for (GList *w = windows; w; w = w->next)
        if (is_dialog_window(G_OBJECT(w->data), main_window) &&
            gtk_widget_get_visible(GTK_WIDGET(w->data))) {
            attach(GTK_WINDOW(w->data), main_window);
            open_already = true;
        }
    g_list_free(windows);
    if (open_already) {
        gtk_window_set_focus_on_map(GTK_WINDOW(main_window), FALSE);
        g_signal_connect(main_window, "map-event", G_CALLBACK(main_window_mapped), nullptr);
    }
}
