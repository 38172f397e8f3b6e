#include "trace/listing_dialogs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "model/core_hooks.h"
#include "model/fixed_text.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "model/trace_state.h"
#include "trace/trace_listing.h"
#include "trace/trace_runner.h"

namespace {

void chosen(GtkDialog *chooser, gint response, gpointer save)
{
    gchar *path = response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))
                      : nullptr;
    gtk_widget_destroy(GTK_WIDGET(chooser));
    if (path == nullptr)
        return;
    if (save)
        save_listing_file(path);
    else
        open_listing_file(path);
    g_free(path);
}

} // namespace

void tell_about_file(const char *format, const char *path, const char *reason)
{
    gchar *shown = g_filename_display_name(path);
    gchar *text = reason ? g_strdup_printf(format, shown, reason) : g_strdup_printf(format, shown);
    tell_notice(text);
    g_free(text);
    g_free(shown);
}

GtkWidget *file_chooser(const char *title, GtkFileChooserAction action, const char *accept,
                        gpointer parent)
{
    GtkWidget *chooser = gtk_file_chooser_dialog_new(title, parent ? GTK_WINDOW(parent) : nullptr,
                                                     action, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
                                                     accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    // The chooser starts in the working directory: left to itself it starts
    // in its recently used list, where a typed name has no folder to go to.
    gchar *here = g_get_current_dir();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), here);
    g_free(here);
    return chooser;
}

void open_listing_file(const char *path)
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
    begin_trace(trace_of_listing(fd, name));
    g_free(name);
}

void save_listing_file(const char *path)
{
    if (!write_listing_file(path, trace_listing()))
        tell_about_file(_("Could not write %s: %s"), path, strerror(errno));
}

gint open_listing_dialog(GtkWidget *, gpointer parent)
{
    GtkWidget *chooser =
        file_chooser(_("Open listing"), GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_OPEN, parent);
    g_signal_connect(chooser, "response", G_CALLBACK(chosen), nullptr);
    gtk_widget_show(chooser);
    return TRUE;
}

gint save_listing_dialog(GtkWidget *, gpointer parent)
{
    GtkWidget *chooser =
        file_chooser(_("Save listing"), GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE, parent);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    // The target's name, or the name of the listing file opened.
    std::string name = trace_target[0] ? trace_target : "traceroute";
    if (!g_str_has_suffix(name.c_str(), ".txt"))
        name += ".txt";
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
    g_signal_connect(chooser, "response", G_CALLBACK(chosen), GINT_TO_POINTER(1));
    gtk_widget_show(chooser);
    return TRUE;
}
