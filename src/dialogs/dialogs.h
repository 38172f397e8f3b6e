// Record info dialog and the new-record dialogs.
#pragma once

#include <gtk/gtk.h>

struct LocationSources;
class Trace;

// Each dialog is handed the sources whose personal tables its OK adds the
// record to (and whose file it rewrites): the program's own, or a test's.

// Opens the Record info dialog on record index of trace, or closes it when
// it is open. The dialog refers to trace until it closes.
gint record_info_dialog(Trace &trace, LocationSources &sources, int index);
// Shows record index in the Record info dialog when it is open (the selected
// hop changed); does nothing otherwise.
void fill_record_info(int index);

// The new-record dialogs. When shown is not null (the trace whose route is
// on show, which must outlive the dialog), a record their OK adds has its
// hops placed again at once.
gint add_host_dialog(LocationSources &sources, Trace *shown = nullptr);
// The host dialog with its Hostname and IP number entries filled in (the
// user's own site, to be given its place); the one-window rule holds as for
// the menu item.
gint add_host_dialog_for(LocationSources &sources, const char *name, const char *address,
                         Trace *shown = nullptr);
gint add_net_dialog(LocationSources &sources, Trace *shown = nullptr);
gint add_keyword_dialog(LocationSources &sources, Trace *shown = nullptr);
