// The program's file choosers and the message box that names a file.
#pragma once

#include <string>

#include <gtk/gtk.h>

// What a chooser does with the file chosen (its path in the file system's
// encoding), with the data it was given. It runs after the chooser has gone.
using FileChosen = void (*)(void *data, const char *path);

// A file chooser of the window parent (may be null) with Cancel and accept,
// accept the default; it starts in the working directory, where a name typed
// alone is then saved. Accepting a file calls chosen with data and it;
// either answer closes the chooser. The caller shows it.
GtkWidget *file_chooser(const char *title, GtkFileChooserAction action, const char *accept,
                        gpointer parent, FileChosen chosen, void *data);

// The same chooser for saving: Save accepts, name is the file name it
// suggests, and it asks before a file already there is replaced. The caller
// may add an extra widget, then shows it.
GtkWidget *save_chooser(const char *title, gpointer parent, const std::string &name,
                        FileChosen chosen, void *data);

// A message box naming the file path as the user knows it: format holds a %s
// for the path and, when reason is not null, a second %s for the reason.
void tell_about_file(const char *format, const char *path, const char *reason);
