#include "app/progress_button.h"

#include "dialogs/new_trace_dialog.h"

namespace {

constexpr int PROGRESS_INTERVAL_MS = 100;

gboolean progress_tick(gpointer data)
{
    ProgressIndicator &progress = *static_cast<ProgressIndicator *>(data);
    static const char *const pictures[4] = {" O ", "O  ", " O ", "  O"};
    if (progress.label)
        gtk_label_set_text(GTK_LABEL(progress.label), pictures[progress.phase]);
    progress.phase = (progress.phase + 1) % 4;
    return TRUE;
}

} // namespace

void start_progress(ProgressIndicator &progress)
{
    if (progress.timer == 0)
        progress.timer = g_timeout_add(PROGRESS_INTERVAL_MS, progress_tick, &progress);
}

void stop_progress(ProgressIndicator &progress)
{
    if (progress.timer) {
        g_source_remove(progress.timer);
        progress.timer = 0;
    }
    progress.phase = 0;
    if (progress.label)
        gtk_label_set_text(GTK_LABEL(progress.label), " ");
}

void show_trace_running(ProgressIndicator &progress, int running)
{
    if (running)
        start_progress(progress);
    else
        stop_progress(progress);
}

GtkWidget *create_progress_button(ProgressIndicator &progress, Trace &trace)
{
    GtkWidget *button = gtk_button_new();
    progress.label = gtk_label_new(" ");
    g_signal_connect(progress.label, "destroy", G_CALLBACK(gtk_widget_destroyed), &progress.label);
    gtk_container_add(GTK_CONTAINER(button), progress.label);
    g_signal_connect(button, "clicked", G_CALLBACK(new_trace_dialog), &trace);
    progress.phase = 0;
    gtk_widget_show(progress.label);
    return button;
}
