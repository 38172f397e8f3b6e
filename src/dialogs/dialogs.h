// Record info dialog and the new-record dialogs.
#pragma once

#include <gtk/gtk.h>

struct LocationSources;

// The tables whose personal ones the dialogs add records to: start-up gives
// the program's own, a test its own. Without any (null) a save is told as a
// failed write.
void save_records_in(LocationSources *tables);

// "clicked" handler of the Info button.
gint info_clicked(GtkWidget *widget, gpointer data);
// Opens the Record info dialog on record index, or closes it when it is open.
gint record_info_dialog(int index);
// Shows record index in the Record info dialog when it is open (the selected
// hop changed); does nothing otherwise.
void fill_record_info(int index);

gint add_host_dialog(GtkWidget *widget, gpointer data);
// The host dialog with its Hostname and IP number entries filled in (the
// user's own site, to be given its place); the one-window rule holds as for
// the menu item.
gint add_host_dialog_for(const char *name, const char *address);
gint add_net_dialog(GtkWidget *widget, gpointer data);
gint add_keyword_dialog(GtkWidget *widget, gpointer data);
