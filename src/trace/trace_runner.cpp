// Placeholder until the trace engine lands.
#include "trace/trace_runner.h"
#include "trace/trace_state.h"

void start_trace(int) {}
void end_trace() { trace_running = 0; }
int trace_stream_open() { return 0; }
void start_progress() {}
void stop_progress() {}
GtkWidget *create_progress_button()
{
    GtkWidget *button = gtk_button_new();
    GtkWidget *label = gtk_label_new(" ");
    gtk_container_add(GTK_CONTAINER(button), label);
    gtk_widget_show(label);
    return button;
}
