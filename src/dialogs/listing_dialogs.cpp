#include "dialogs/listing_dialogs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "trace/trace.h"
#include "trace/trace_listing.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

void open_listing_file(Trace &trace, const char *path)
{
    std::string text;
    int fd = open_listing_file_at(path, &text);
    if (fd < 0 && errno == EINVAL) {
        // A FIFO would hold the window until something wrote to it, a
        // device such as /dev/zero never end.
        tell_about_file(_("%s is no regular file: only a saved listing can be opened."), path,
                        nullptr);
        return;
    }
    if (fd < 0) {
        tell_about_file(_("Could not read %s: %s"), path, strerror(errno));
        return;
    }
    if (!listing_has_hop_line(text)) {
        close(fd);
        tell_about_file(_("%s is not a traceroute listing: no line in it describes a hop."), path,
                        nullptr);
        return;
    }
    // As a new trace starts: the old one ends and its hops go.
    gchar *name = g_path_get_basename(path);
    begin_trace(trace, trace_of_listing(fd, name));
    g_free(name);
}

void save_listing_file(const Trace &trace, const char *path)
{
    if (!write_listing_file(path, trace.trace_listing()))
        tell_about_file(_("Could not write %s: %s"), path, strerror(errno));
}

gint open_listing_dialog(Trace &trace, gpointer parent)
{
    auto open_in = [](void *data, const char *path) {
        open_listing_file(*static_cast<Trace *>(data), path);
    };
    gtk_widget_show(file_chooser(_("Open listing"), GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_OPEN,
                                 parent, open_in, &trace));
    return TRUE;
}

gint save_listing_dialog(Trace &trace, gpointer parent)
{
    // Before the first hop line the file would be one Open listing refuses.
    if (trace.hop_count() == 0) {
        message_box(_("There is no listing to save yet."));
        return TRUE;
    }
    // The target's name, or the name of the listing file opened.
    std::string name = trace.trace_target()[0] ? trace.trace_target() : "traceroute";
    if (!g_str_has_suffix(name.c_str(), ".txt"))
        name += ".txt";
    auto save_from = [](void *data, const char *path) {
        save_listing_file(*static_cast<const Trace *>(data), path);
    };
    gtk_widget_show(save_chooser(_("Save listing"), parent, name, save_from, &trace));
    return TRUE;
}
