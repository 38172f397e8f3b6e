// Placeholder until the record dialogs land.
#include "dialogs/dialogs.h"

gint hop_selected(GtkWidget *, gint, gint, GdkEventButton *, gpointer) { return TRUE; }
gint info_clicked(GtkWidget *, gpointer) { return TRUE; }
gint record_info_dialog(int) { return TRUE; }
gint add_host_dialog(GtkWidget *, gpointer) { return TRUE; }
gint add_net_dialog(GtkWidget *, gpointer) { return TRUE; }
gint add_keyword_dialog(GtkWidget *, gpointer) { return TRUE; }
