// The common end of the OK handlers of the record dialogs.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "locate/location_sources.h"

// A personal table (a handle of LocationSources), its adding operation and
// its file.
struct PersonalTable {
    std::unique_ptr<DbCache> LocationSources::*table;
    int (*add)(DbCache *, const DbRecord *);
    const char *file_name;
};

// A record that cannot be stored (problem is not empty) is refused with the
// problem as a notice, and the rest of the emission of button's "clicked"
// (the close handler after the save handler) is stopped, so the dialog stays
// for the user to correct it; returns false. Otherwise *edited is cleared,
// the record is added to the personal table of sources and its file
// rewritten, a failed write is told, and the result is true.
bool save_dialog_record(GtkWidget *button, const std::string &problem, const DbRecord &record,
                        int *edited, LocationSources &sources, const PersonalTable &personal);
