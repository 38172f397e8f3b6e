#include "app/export_dialog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "model/file_replace.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "report/route_report.h"
#include "trace/trace.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

bool export_route_file(const Trace &trace, const char *path)
{
    ReportFormat format;
    if (!export_format_of(path, &format)) {
        tell_about_file(_("Could not export the route to %s: the file name must end in "
                          ".geojson, .kml or .tsv, which decides the format."),
                        path, nullptr);
        return false;
    }
    Route route =
        collect_route(trace.host_records(), trace.route_target(), trace.trace_start_time());
    if (!write_file_atomically(path, format_route(route, format))) {
        tell_about_file(_("Could not write %s: %s"), path, strerror(errno));
        return false;
    }
    return true;
}

gint export_route_dialog(const Trace &trace, gpointer parent)
{
    // Before the first hop there is no route: no file is offered for it.
    if (trace.hop_count() == 0) {
        message_box(_("There is no route to export yet."));
        return TRUE;
    }
    // The target's name, or that of the listing file opened without its ".txt".
    std::string name = trace.trace_target()[0] ? trace.trace_target() : "route";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.erase(name.size() - 4);
    auto export_from = [](void *data, const char *path) {
        export_route_file(*static_cast<const Trace *>(data), path);
    };
    GtkWidget *chooser = save_chooser(_("Export route"), parent, name + ".geojson", export_from,
                                      const_cast<Trace *>(&trace));
    GtkWidget *hint = gtk_label_new(
        _("The name's suffix gives the format: .geojson (GeoJSON), .kml (KML) or .tsv "
          "(tab-separated columns)."));
    gtk_label_set_line_wrap(GTK_LABEL(hint), TRUE);
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(chooser), hint);
    gtk_widget_show(chooser);
    return TRUE;
}
