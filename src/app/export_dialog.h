// File > Export route...: the current route as GeoJSON, KML or TSV, for map
// tools and spreadsheets, in the format its file name's suffix names.
#pragma once

#include <gtk/gtk.h>

class Trace;

// Opens the save chooser for trace's route on the main window (parent); a
// trace without a hop yet has none, which a message box says instead.
// Returns TRUE.
gint export_route_dialog(const Trace &trace, gpointer parent);

// Writes trace's route to path in the format of its suffix (".geojson",
// ".kml", ".tsv", any case); a name with another suffix, or a file that
// cannot be written, is told in a message box. true = written.
bool export_route_file(const Trace &trace, const char *path);
