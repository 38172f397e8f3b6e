#include "app/colour_key.h"

#include <cmath>

#include "globe/marker_colours.h"
#include "model/i18n.h"

namespace {

// A small block of the colour, as a label's background.
GtkWidget *swatch(const float rgba[4])
{
    auto channel = [](float value) { return (int)std::lround(value * 255); };
    gchar *markup = g_strdup_printf("<span background=\"#%02x%02x%02x\">      </span>",
                                    channel(rgba[0]), channel(rgba[1]), channel(rgba[2]));
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    g_free(markup);
    return label;
}

void add_row(GtkWidget *table, int row, const MarkerColour &colour)
{
    GtkWidget *name = gtk_label_new(_(colour.name));
    gtk_misc_set_alignment(GTK_MISC(name), 0.0, 0.5);
    GtkWidget *meaning = gtk_label_new(_(colour.meaning));
    gtk_misc_set_alignment(GTK_MISC(meaning), 0.0, 0.5);
    gtk_label_set_line_wrap(GTK_LABEL(meaning), TRUE);
    gtk_widget_set_size_request(meaning, 360, -1);
    gtk_table_attach(GTK_TABLE(table), swatch(colour.rgba), 0, 1, row, row + 1, GTK_FILL, GTK_FILL,
                     0, 0);
    gtk_table_attach(GTK_TABLE(table), name, 1, 2, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), meaning, 2, 3, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
}

} // namespace

gint colour_key_box(GtkWidget *, gpointer)
{
    GtkWidget *box = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(box), _("Colours"));
    gtk_container_set_border_width(GTK_CONTAINER(box), 10);
    GtkWidget *heading = gtk_label_new(_("A hop's marker shows where its place came from:"));
    gtk_misc_set_alignment(GTK_MISC(heading), 0.0, 0.5);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(box)->vbox), heading, FALSE, FALSE, 5);
    GtkWidget *table = gtk_table_new(MARKER_COLOUR_COUNT + MARKER_MARK_COUNT, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 10);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    int row = 0;
    for (const MarkerColour &colour : marker_colours)
        add_row(table, row++, colour);
    for (const MarkerColour &mark : marker_marks)
        add_row(table, row++, mark);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(box)->vbox), table, TRUE, TRUE, 0);

    GtkWidget *ok = gtk_button_new_with_label(_("OK"));
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(box)->action_area), ok, TRUE, TRUE, 0);
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(gtk_widget_destroy), box);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_grab_default(ok);
    gtk_widget_show_all(box);
    return TRUE;
}
