#include "widgets/file_chooser.h"

#include "widgets/message_box.h"

namespace {

// What to do with the file and the data to do it with.
struct Chosen {
    FileChosen chosen;
    void *data;
};

void free_chosen(gpointer data, GClosure *)
{
    delete static_cast<Chosen *>(data);
}

void respond(GtkDialog *chooser, gint response, gpointer data)
{
    Chosen chosen = *static_cast<Chosen *>(data);
    gchar *path = response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))
                      : nullptr;
    gtk_widget_destroy(GTK_WIDGET(chooser));
    if (path == nullptr)
        return;
    chosen.chosen(chosen.data, path);
    g_free(path);
}

} // namespace

GtkWidget *file_chooser(const char *title, GtkFileChooserAction action, const char *accept,
                        gpointer parent, FileChosen chosen, void *data)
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
    g_signal_connect_data(chooser, "response", G_CALLBACK(respond), new Chosen{chosen, data},
                          free_chosen, GConnectFlags(0));
    return chooser;
}

GtkWidget *save_chooser(const char *title, gpointer parent, const std::string &name,
                        FileChosen chosen, void *data)
{
    GtkWidget *chooser =
        file_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE, parent, chosen, data);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
    return chooser;
}

void tell_about_file(const char *format, const char *path, const char *reason)
{
    gchar *shown = g_filename_display_name(path);
    gchar *text = reason ? g_strdup_printf(format, shown, reason) : g_strdup_printf(format, shown);
    message_box(text);
    g_free(text);
    g_free(shown);
}
