// Placeholder until the trace engine lands.
#include "trace/new_trace_dialog.h"

gint new_trace_dialog(GtkWidget *, gpointer) { return TRUE; }
