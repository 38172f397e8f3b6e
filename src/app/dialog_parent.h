// Every window the program opens besides the main window belongs to it.
#pragma once

#include <gtk/gtk.h>

// Makes every dialog transient for main_window, those shown already and all
// shown from now on until main_window is destroyed, so that a window manager
// keeps them above it and with it. A dialog already shown (the New trace dialog of start-up) keeps the
// keyboard: the main window does not take the focus when it is mapped.
// Called once by build_main_window, before the main window is shown.
void keep_dialogs_on_main_window(GtkWidget *main_window);
