#include "app/hop_list.h"

#include <algorithm>
#include <cstdio>

#include <arpa/inet.h>

#include <gdk/gdkkeysyms.h>

#include "app/main_window.h"
#include "dialogs/dialogs.h"
#include "globe/scene.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "trace/trace.h"

namespace {

// Hops that arrive together are drawn together: a stored hop asks for a
// redraw from an idle routine, which runs once the input that is ready has
// been read (a listing's lines come in one read, a running trace's one by
// one); every other change redraws at once, which also does what a pending
// redraw would have done. The globe is handed the trace's hops.
void redraw_globe(MainWindow &window)
{
    if (window.view)
        redraw_scene(*window.view, window.trace->host_records(), window.trace->trace_running());
}

gboolean redraw_when_idle(gpointer data)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    window.hop_rows.redraw_idle = 0;
    redraw_globe(window);
    return FALSE;
}

void redraw_soon(MainWindow &window)
{
    if (window.hop_rows.redraw_idle == 0)
        window.hop_rows.redraw_idle = g_idle_add(redraw_when_idle, &window);
}

void redraw_now(MainWindow &window)
{
    cancel_hop_list_redraw(window);
    redraw_globe(window);
}

// Row texts as the list shows them; a record text that is not UTF-8 (binary
// junk in a listing) is shown with replacement characters, the record keeps
// it as stored. A row the list holds already is shown again: a hop stored
// anew (its times or name read from the line after it, a tracepath line
// that replaced it) shows its new texts.
void show_hop_row(GtkWidget *hop_list, const Trace &trace, int index)
{
    const HostRecord &record = trace.hop_record(index);
    char number[10];
    char name[50];
    char address[INET6_ADDRSTRLEN];
    snprintf(number, sizeof number, "%d", index);
    copy_text(name, shown_name(record));
    copy_text(address, shown_address(record));
    gchar *name_shown = g_utf8_make_valid(name, -1);
    gchar *address_shown = g_utf8_make_valid(address, -1);
    char best_time[sizeof record.listing.best_time];
    copy_text(best_time, record.listing.best_time);
    gchar *texts[HOP_LIST_COLUMNS] = {number, name_shown, address_shown, best_time};
    GtkCList *list = GTK_CLIST(hop_list);
    if (index < list->rows) {
        for (int column = 1; column < HOP_LIST_COLUMNS; column++)
            gtk_clist_set_text(list, index, column, texts[column]);
    } else {
        int row = gtk_clist_append(list, texts);
        gtk_clist_moveto(list, row, 1, 1.0, 0.5);
    }
    g_free(name_shown);
    g_free(address_shown);
}

// A hop selected elsewhere (a marker picked, Prev or Next): its row is
// selected and brought to the middle of the list.
void show_selected_row(MainWindow &window, int index)
{
    HopListState &rows = window.hop_rows;
    if (window.hop_list == nullptr || rows.selection_in_step)
        return;
    rows.selection_in_step = 1;
    gtk_clist_select_row(GTK_CLIST(window.hop_list), index, 1);
    rows.selection_in_step = 0;
    gtk_clist_moveto(GTK_CLIST(window.hop_list), index, 1, 0.5, 0.5);
}

// "select_row": a row selected in the list itself, by a click or a key. A
// double click opens or closes the Record info dialog instead.
gint hop_row_selected(GtkWidget *, gint row, gint, GdkEventButton *event, gpointer data)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    HopListState &rows = window.hop_rows;
    if (rows.selection_in_step)
        return TRUE;
    // The event may be any kind (a key press moves the selection too); only
    // its type is looked at.
    if (event && event->type == GDK_2BUTTON_PRESS) {
        record_info_dialog(*window.trace, *window.sources, row);
        return TRUE;
    }
    if (row < 0 || row >= HOST_LIST_SIZE)
        return TRUE;
    // The list shows the row already: the selection told back is not
    // made again.
    rows.selection_in_step = 1;
    window.trace->select_hop(row);
    rows.selection_in_step = 0;
    return TRUE;
}

// Return (or Enter) on the list opens the Record info dialog on the
// selected row, or closes it when it is open, as a double click does.
gboolean hop_list_key(GtkWidget *, GdkEventKey *event, gpointer data)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    Trace &trace = *window.trace;
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    if (event->keyval != GDK_Return && event->keyval != GDK_KP_Enter &&
        event->keyval != GDK_ISO_Enter)
        return FALSE;
    int row = trace.selected_hop();
    if (row < 0)
        return FALSE;
    record_info_dialog(trace, *window.sources, row);
    return TRUE;
}

// The pixel width a cell's text takes in the list's font.
int text_width(GtkWidget *list, const char *text)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(list, text);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return width;
}

// The row's texts are drawn this far inside their column on either side.
constexpr int CELL_INSET = 3;

bool cell_cut(GtkCList *list, int row, int column)
{
    gchar *text = nullptr;
    if (!gtk_clist_get_text(list, row, column, &text) || text == nullptr)
        return false;
    return text_width(GTK_WIDGET(list), text) + 2 * CELL_INSET > list->column[column].area.width;
}

// "query-tooltip": the row under the pointer (or the focused row, from the
// keyboard) shows its whole name and address when the columns cut either.
gboolean hop_row_tooltip(GtkWidget *widget, gint x, gint y, gboolean keyboard, GtkTooltip *tooltip,
                         gpointer)
{
    GtkCList *list = GTK_CLIST(widget);
    int row = -1, column = -1;
    if (keyboard) {
        row = list->focus_row;
    } else {
        if (list->clist_window == nullptr)
            return FALSE;
        // The rows lie in a window of their own below the titles.
        gint row_x = 0, row_y = 0;
        gdk_window_get_position(list->clist_window, &row_x, &row_y);
        if (x < row_x || y < row_y ||
            !gtk_clist_get_selection_info(list, x - row_x, y - row_y, &row, &column))
            return FALSE;
    }
    if (row < 0 || row >= list->rows)
        return FALSE;
    if (!cell_cut(list, row, HOP_NAME_COLUMN) && !cell_cut(list, row, HOP_ADDRESS_COLUMN))
        return FALSE;
    gchar *name = nullptr, *address = nullptr;
    gtk_clist_get_text(list, row, HOP_NAME_COLUMN, &name);
    gtk_clist_get_text(list, row, HOP_ADDRESS_COLUMN, &address);
    gchar *text = g_strdup_printf("%s\n%s", name ? name : "", address ? address : "");
    gtk_tooltip_set_text(tooltip, text);
    g_free(text);
    return TRUE;
}

// The Hostname column takes the room a list wider than its columns has
// (GtkCList would leave it to the last column, the best time), and gives it
// back as the list narrows, never below the width it began with or the user
// dragged it to: the names are what a cut column hides.
struct NameColumn {
    int base = 230;       // the width it has without room to spare
    bool setting = false; // the width is being set here, not dragged
};

void name_column_dragged(GtkCList *, gint column, gint width, gpointer data)
{
    NameColumn *name = static_cast<NameColumn *>(data);
    if (column == HOP_NAME_COLUMN && !name->setting)
        name->base = width;
}

// GtkCList's layout: between two columns a cell spacing and an inset on
// either side; its last column ends an inset and a spacing before the edge.
constexpr int COLUMN_INSET = 3, CELL_SPACING = 1;

void give_room_to_names(GtkWidget *widget, GtkAllocation *, gpointer data)
{
    NameColumn *name = static_cast<NameColumn *>(data);
    GtkCList *list = GTK_CLIST(widget);
    const GtkCListColumn &last = list->column[list->columns - 1];
    // The last column keeps room for its title ("Best ms"); what the list
    // has beyond that (negative: what it lacks) is the names'.
    int last_width = last.width;
    if (last.button)
        last_width = std::max(last_width, last.button->requisition.width - 2 * COLUMN_INSET);
    int room = list->clist_window_width - (last.area.x + last_width + COLUMN_INSET + CELL_SPACING);
    int width = std::max(name->base, list->column[HOP_NAME_COLUMN].width + room);
    if (width == list->column[HOP_NAME_COLUMN].width)
        return;
    name->setting = true;
    gtk_clist_set_column_width(list, HOP_NAME_COLUMN, width);
    name->setting = false;
}

} // namespace

GtkWidget *create_hop_list(MainWindow &window)
{
    const char *titles[HOP_LIST_COLUMNS] = {_("Nr"), _("Hostname"), _("IP number"), _("Best ms")};
    GtkWidget *hop_list = gtk_clist_new_with_titles(HOP_LIST_COLUMNS, const_cast<gchar **>(titles));
    GtkCList *list = GTK_CLIST(hop_list);
    gtk_clist_set_selection_mode(list, GTK_SELECTION_BROWSE);
    gtk_clist_set_column_width(list, 0, 20);
    gtk_clist_set_column_width(list, 1, 230);
    gtk_clist_set_column_width(list, 2, 100);
    gtk_clist_set_column_width(list, HOP_TIME_COLUMN, 50);
    gtk_clist_set_column_justification(list, HOP_TIME_COLUMN, GTK_JUSTIFY_RIGHT);
    // The user widens a column by dragging the edge of its title; what a
    // column still cuts shows in the row's tooltip.
    for (int column = 0; column < HOP_LIST_COLUMNS; column++)
        gtk_clist_set_column_resizeable(list, column, TRUE);
    NameColumn *name = new NameColumn;
    g_object_set_data_full(G_OBJECT(hop_list), "hopglobe-name-column", name,
                           [](gpointer data) { delete static_cast<NameColumn *>(data); });
    g_signal_connect(hop_list, "resize-column", G_CALLBACK(name_column_dragged), name);
    g_signal_connect_after(hop_list, "size-allocate", G_CALLBACK(give_room_to_names), name);
    gtk_widget_set_has_tooltip(hop_list, TRUE);
    g_signal_connect(hop_list, "query-tooltip", G_CALLBACK(hop_row_tooltip), nullptr);
    g_signal_connect(hop_list, "select_row", G_CALLBACK(hop_row_selected), &window);
    g_signal_connect(hop_list, "key_press_event", G_CALLBACK(hop_list_key), &window);
    return hop_list;
}

void show_hops_changed(MainWindow &window, HopChange change, int index)
{
    GtkWidget *hop_list = window.hop_list;
    switch (change) {
    case HOP_STORED:
        // Row i shows record i: records a line filled in before this one
        // (the hops a listing skipped) get theirs too.
        if (hop_list) {
            if (index < GTK_CLIST(hop_list)->rows)
                show_hop_row(hop_list, *window.trace, index);
            for (int row = GTK_CLIST(hop_list)->rows; row <= index; row++)
                show_hop_row(hop_list, *window.trace, row);
        }
        break;
    case HOPS_CLEARED:
        if (hop_list)
            gtk_clist_clear(GTK_CLIST(hop_list));
        // A new route: whether the user moves the globe is asked anew.
        if (window.view)
            window.view->moved_by_user = false;
        break;
    case HOP_SELECTED:
        if (index >= 0) {
            show_selected_row(window, index);
            fill_record_info(index);
        }
        break;
    case HOPS_PLACED: {
        // Later hops placed earlier ones anew: Record info follows the
        // selected one, and the globe redraws once.
        int selected = window.trace->selected_hop();
        if (selected >= 0 && (window.trace->placed_anew() & (1u << selected)))
            fill_record_info(selected);
        break;
    }
    case HOP_MOVED:
    case TRACE_ENDED:
        break;
    }
    if (change == HOP_STORED || change == HOPS_PLACED)
        redraw_soon(window);
    else
        redraw_now(window);
}

void cancel_hop_list_redraw(MainWindow &window)
{
    if (window.hop_rows.redraw_idle != 0) {
        g_source_remove(window.hop_rows.redraw_idle);
        window.hop_rows.redraw_idle = 0;
    }
}
