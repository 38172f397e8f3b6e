// The one way a notice reaches the user while the program runs: the dialogs
// show their own notices in this box, and the core's notice hook
// (model/core_hooks.h) is this box too.
#pragma once

#include <gtk/gtk.h>

// Shows text, unchanged, in a new non-modal box with an OK button and returns
// at once. Any number of boxes may be open, one of each text: while a box
// with the same text is open, that box is brought to the front instead
// (taking the new call's action button, if any, in place of its own).
void message_box(const char *text);

// The same box with a second button after OK, labelled action_label (shown
// as given): pressing it closes the box and then calls action(data). The
// box owns data: free_data (may be null) runs on it when the box goes,
// however it goes.
void message_box_with_action(const char *text, const char *action_label,
                             void (*action)(gpointer data), gpointer data,
                             GDestroyNotify free_data);

// Destroys the dialog window passed as data. Returns TRUE.
gint close_dialog(GtkWidget *widget, gpointer data);
