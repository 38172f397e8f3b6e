// Placeholder until the Record info dialog lands.
#include "dialogs/dialogs.h"

gint hop_selected(GtkWidget *, gint, gint, GdkEventButton *, gpointer) { return TRUE; }
gint info_clicked(GtkWidget *, gpointer) { return TRUE; }
gint record_info_dialog(int) { return TRUE; }
