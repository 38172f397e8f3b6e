// Record info dialog and the new-record dialogs.
#pragma once

#include <gtk/gtk.h>

// "select_row" handler of hop_list.
gint hop_selected(GtkWidget *list, gint row, gint column, GdkEventButton *event, gpointer data);
// "clicked" handler of the Info button.
gint info_clicked(GtkWidget *widget, gpointer data);
gint record_info_dialog(int index);

gint add_host_dialog(GtkWidget *widget, gpointer data);
gint add_net_dialog(GtkWidget *widget, gpointer data);
gint add_keyword_dialog(GtkWidget *widget, gpointer data);
