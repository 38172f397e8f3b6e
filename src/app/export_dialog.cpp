#include "app/export_dialog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "model/file_replace.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "model/trace_state.h"
#include "report/route_report.h"
#include "widgets/file_chooser.h"

bool export_route_file(const char *path)
{
    ReportFormat format;
    if (!export_format_of(path, &format)) {
        tell_about_file(_("Could not export the route to %s: the file name must end in "
                          ".geojson, .kml or .tsv, which decides the format."),
                        path, nullptr);
        return false;
    }
    Route route = collect_route(host_records(), trace_target, trace_start_time);
    if (!write_file_atomically(path, format_route(route, format))) {
        tell_about_file(_("Could not write %s: %s"), path, strerror(errno));
        return false;
    }
    return true;
}

gint export_route_dialog(GtkWidget *, gpointer parent)
{
    // The target's name, or that of the listing file opened without its ".txt".
    std::string name = trace_target[0] ? trace_target : "route";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.erase(name.size() - 4);
    GtkWidget *chooser = save_chooser(_("Export route"), parent, name + ".geojson",
                                      [](const char *path) { export_route_file(path); });
    GtkWidget *hint = gtk_label_new(
        _("The name's suffix gives the format: .geojson (GeoJSON), .kml (KML) or .tsv "
          "(tab-separated columns)."));
    gtk_label_set_line_wrap(GTK_LABEL(hint), TRUE);
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(chooser), hint);
    gtk_widget_show(chooser);
    return TRUE;
}
