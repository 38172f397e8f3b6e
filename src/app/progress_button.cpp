#include "app/progress_button.h"

#include "dialogs/new_trace_dialog.h"

namespace {

constexpr int PROGRESS_INTERVAL_MS = 100;

guint progress_timer;
int progress_phase;
GtkWidget *progress_label;

gboolean progress_tick(gpointer)
{
    static const char *const pictures[4] = {" O ", "O  ", " O ", "  O"};
    if (progress_label)
        gtk_label_set_text(GTK_LABEL(progress_label), pictures[progress_phase]);
    progress_phase = (progress_phase + 1) % 4;
    return TRUE;
}

} // namespace

void start_progress()
{
    if (progress_timer == 0)
        progress_timer = g_timeout_add(PROGRESS_INTERVAL_MS, progress_tick, nullptr);
}

void stop_progress()
{
    if (progress_timer) {
        g_source_remove(progress_timer);
        progress_timer = 0;
    }
    progress_phase = 0;
    if (progress_label)
        gtk_label_set_text(GTK_LABEL(progress_label), " ");
}

void show_trace_running(int running)
{
    if (running)
        start_progress();
    else
        stop_progress();
}

GtkWidget *create_progress_button()
{
    GtkWidget *button = gtk_button_new();
    progress_label = gtk_label_new(" ");
    g_signal_connect(progress_label, "destroy", G_CALLBACK(gtk_widget_destroyed), &progress_label);
    gtk_container_add(GTK_CONTAINER(button), progress_label);
    g_signal_connect(button, "clicked", G_CALLBACK(new_trace_dialog), nullptr);
    progress_phase = 0;
    gtk_widget_show(progress_label);
    return button;
}
