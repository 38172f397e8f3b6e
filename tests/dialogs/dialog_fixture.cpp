#include "dialogs/dialog_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <libintl.h>

#include "app/main_window.h"
#include "locate/location_sources.h"
#include "model/host_list.h"
#include "support/gtk_harness.h"
#include "trace/trace.h"

PersonalHome::PersonalHome(bool writable) : home_(dir_.path().c_str())
{
    std::string directory = dir_.path() + "/.hopglobe";
    if (writable)
        mkdir(directory.c_str(), 0755);
    else
        write_file(directory, "not a directory\n");
    reload();
}

std::string PersonalHome::file(const char *name) const
{
    return dir_.path() + "/.hopglobe/" + name;
}

void PersonalHome::preset(const char *name, const std::string &text)
{
    ASSERT_TRUE(write_file(file(name), text));
    reload();
}

void PersonalHome::reload()
{
    LocationSources &tables = window_sources();
    tables.user_hosts_cache.reset(load_hosts_cache("user_hosts.cache"));
    tables.user_networks_cache.reset(load_nets_cache("user_networks.cache"));
    tables.user_generic_cache.reset(load_generic_cache("user_generic.cache"));
}

void show_trace(const std::vector<Hop> &hops)
{
    open_main_window();
    window_trace().reset_host_list();
    HostList list = {};
    size_t count = 0;
    for (size_t i = 0; i < hops.size() && i < HOST_LIST_SIZE; i++, count++) {
        HostRecord &record = list[i];
        const Hop &hop = hops[i];
        record.valid = 1;
        record.answered = hop.answered;
        record.place.info_is_own_text = !hop.answered;
        record.latitude = hop.latitude;
        record.longitude = hop.longitude;
        record.info_source = hop.info_source;
        record.ping_ms = hop.ping_ms;
        snprintf(record.name, sizeof record.name, "%s", hop.name);
        snprintf(record.address, sizeof record.address, "%s", hop.address);
        snprintf(record.info, sizeof record.info, "%s", hop.info ? hop.info : "");
    }
    if (count > 0)
        window_trace().store_hops(list, 0, (int)count - 1); // the rows are the window's
    settle_display();
}

static void run(const std::string &command)
{
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

void click_row(int row, bool double_click)
{
    GtkCList *list = GTK_CLIST(the_window().hop_list);
    gtk_clist_moveto(list, row, 0, 0.5, 0.0);
    pump_events(0);
    gint x, y;
    gdk_window_get_origin(list->clist_window, &x, &y);
    // Rows are row_height high with one pixel between them (CList's layout).
    y += list->voffset + row * (list->row_height + 1) + 1 + list->row_height / 2;
    // Each call clicks 30 pixels beside where the one before clicked: the
    // toolkit pairs two clicks into a double click only within a few pixels,
    // so a click never pairs with the previous call's, however soon it comes.
    static int calls;
    x += 40 + 30 * (calls++ % 2);
    int releases = button_releases_handled() + (double_click ? 2 : 1);
    char command[200];
    snprintf(command, sizeof command, "xdotool mousemove --sync %d %d click %s 1", x, y,
             double_click ? "--repeat 2 --delay 60" : "");
    run(command);
    ASSERT_TRUE(wait_until([&] { return button_releases_handled() >= releases; }))
        << "the clicks did not arrive";
}

static bool has_label(GtkWidget *window, const char *prefix)
{
    return find_widget(window, [&](GtkWidget *w) {
               return GTK_IS_LABEL(w) &&
                      strncmp(gtk_label_get_text(GTK_LABEL(w)), prefix, strlen(prefix)) == 0;
           }) != nullptr;
}

GtkWidget *record_info_window()
{
    // In the language in use: the dialog's title and its heading up to the
    // hop's number.
    std::string heading = gettext("Database record for host nr %d");
    heading = heading.substr(0, heading.find("%d"));
    for (GtkWidget *w : dialogs_titled(gettext("Record info")))
        if (has_label(w, heading.c_str()))
            return w;
    return nullptr;
}

int new_record_windows(const char *heading)
{
    int n = 0;
    for (GtkWidget *w : dialogs_titled("Record info"))
        n += has_label(w, heading);
    return n;
}

GtkWidget *new_record_window(const char *heading)
{
    for (GtkWidget *w : dialogs_titled("Record info"))
        if (has_label(w, heading))
            return w;
    return nullptr;
}

namespace {

struct Cell {
    GtkWidget *widget;
    guint row;
    guint column;
};

std::vector<Cell> form_cells(GtkWidget *dialog)
{
    std::vector<Cell> cells;
    GtkWidget *table = find_widget(dialog, [](GtkWidget *w) { return GTK_IS_TABLE(w); });
    if (table == nullptr)
        return cells;
    for (GtkWidget *child : all_widgets(table)) {
        if (gtk_widget_get_parent(child) != table)
            continue;
        guint row, column;
        gtk_container_child_get(GTK_CONTAINER(table), child, "top-attach", &row, "left-attach",
                                &column, nullptr);
        cells.push_back({child, row, column});
    }
    return cells;
}

} // namespace

std::vector<std::string> captions(GtkWidget *dialog)
{
    std::vector<Cell> cells = form_cells(dialog);
    std::vector<std::string> texts;
    for (guint row = 0;; row++) {
        bool found = false;
        for (const Cell &cell : cells)
            if (cell.row == row && cell.column == 0) {
                texts.push_back(widget_text(cell.widget));
                found = true;
            }
        if (!found)
            return texts;
    }
}

GtkWidget *value_of(GtkWidget *dialog, const char *caption)
{
    std::vector<Cell> cells = form_cells(dialog);
    for (const Cell &label : cells)
        if (label.column == 0 && widget_text(label.widget) == caption)
            for (const Cell &value : cells)
                if (value.column == 1 && value.row == label.row)
                    return value.widget;
    return nullptr;
}

std::string value_text(GtkWidget *dialog, const char *caption)
{
    GtkWidget *value = value_of(dialog, caption);
    if (value == nullptr)
        return "(no row " + std::string(caption) + ")";
    if (GTK_IS_ENTRY(value))
        return gtk_entry_get_text(GTK_ENTRY(value));
    return widget_text(value);
}

void type_into(GtkWidget *dialog, const char *caption, const char *text)
{
    GtkWidget *entry = value_of(dialog, caption);
    ASSERT_TRUE(entry && GTK_IS_ENTRY(entry)) << caption;
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    settle_display();
}

void press(GtkWidget *window, const char *label)
{
    GtkWidget *button = find_button(window, label);
    ASSERT_NE(button, nullptr) << label;
    gtk_button_clicked(GTK_BUTTON(button));
    settle_display();
}

std::string heading_text(GtkWidget *dialog)
{
    GtkWidget *label = find_widget(dialog, [](GtkWidget *w) {
        return GTK_IS_LABEL(w) &&
               strncmp(gtk_label_get_text(GTK_LABEL(w)), "Database record for host nr", 27) == 0;
    });
    return label ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

std::vector<std::string> lines_of(const std::string &path)
{
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
