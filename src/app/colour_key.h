// Help > Colours...: what each marker colour and mark on the globe says.
#pragma once

#include <gtk/gtk.h>

// Opens the colour key: a box with one row per marker colour, then one per
// mark (the outline, the selection), each a swatch of its colour, its name
// and what it means, and an OK button. Each call opens a box of its own.
// Returns TRUE.
gint colour_key_box(GtkWidget *widget, gpointer data);
