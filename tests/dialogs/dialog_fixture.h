// Helpers for the record dialog tests: a personal HOME of the test's own, a
// trace shown in the hop list, and reading and driving the dialogs' widgets.
#pragma once

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "support/temp_dir.h"

// A temporary HOME for the test's life, with the personal tables loaded from
// it as start-up loads them. With writable false a plain file stands where
// the per-user directory belongs, so no personal file can be written (even
// by root, who ignores permission bits).
class PersonalHome {
public:
    explicit PersonalHome(bool writable = true);
    std::string file(const char *name) const;
    // Writes a personal file, then reloads all three personal tables.
    void preset(const char *name, const std::string &text);
    void reload();

private:
    TempDir dir_;
    ScopedHome home_;
};

struct Hop {
    const char *name;
    const char *address;
    double latitude;
    double longitude;
    int info_source;
    int ping_ms;
    const char *info;
    bool answered = true; // false: a silent hop, name and address "No response"
};

// Replaces the current trace by hops: the host list records and one hop-list
// row each, as the parser leaves them.
void show_trace(const std::vector<Hop> &hops);

// Clicks (twice quickly with double_click) on row of the hop list with real
// pointer events and waits until the toolkit has handled them. A click never
// pairs with one of the call before into a double click.
void click_row(int row, bool double_click = false);

// The Record info dialog, or null when none is shown.
GtkWidget *record_info_window();

// The shown new-record dialog whose heading is heading, or null.
GtkWidget *new_record_window(const char *heading);
int new_record_windows(const char *heading);

// The widget in column 1 of the dialog's form row whose caption is caption.
GtkWidget *value_of(GtkWidget *dialog, const char *caption);
std::string value_text(GtkWidget *dialog, const char *caption);
// Captions of the form's rows, top to bottom.
std::vector<std::string> captions(GtkWidget *dialog);
// Sets an entry's text as typing would (emits "changed").
void type_into(GtkWidget *dialog, const char *caption, const char *text);

// Presses the button labelled label in window and lets the toolkit finish.
void press(GtkWidget *window, const char *label);

// The label in the Record info dialog's top row (between Prev and Next).
std::string heading_text(GtkWidget *dialog);

// Lines of a file; none when it does not exist.
std::vector<std::string> lines_of(const std::string &path);
