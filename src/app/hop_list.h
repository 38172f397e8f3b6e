// The hop list widget and its one owner: its rows are appended, selected,
// cleared and scrolled here and nowhere else, always in step with the host
// list, which holds the selection.
#pragma once

#include <gtk/gtk.h>

#include "model/core_hooks.h"

struct MainWindow;

// What the list's handlers keep between calls.
struct HopListState {
    // 1 while a selection is on its way between the list and the host list:
    // the list shows it already, or is being made to show it.
    int selection_in_step = 0;
    // The pending redraw of hops stored together; 0 when none is pending.
    guint redraw_idle = 0;
};

// Nr, Hostname, IP number, then the hop's best time in ms as the listing
// wrote it (empty when it gave none).
constexpr int HOP_LIST_COLUMNS = 4;
constexpr int HOP_NAME_COLUMN = 1;
constexpr int HOP_ADDRESS_COLUMN = 2;
constexpr int HOP_TIME_COLUMN = 3;

// Builds the window's hop_list (row i shows record i) with its columns and
// its handlers, which get the window as their data; the caller packs it.
GtkWidget *create_hop_list(MainWindow &window);

// Shows a change of the hops of the window's trace: the rows, the selection, an open
// Record info dialog and the globe. The globe is redrawn once per change,
// but once for hops stored together: after a stored hop the redraw waits
// for the main loop to be idle. What the window's hops_changed hook does.
void show_hops_changed(MainWindow &window, HopChange change, int index);

// Removes a pending redraw (the window is going).
void cancel_hop_list_redraw(MainWindow &window);
