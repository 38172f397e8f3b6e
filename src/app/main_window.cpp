#include "app/main_window.h"

#include <cstdio>
#include <string>

#include <gdk/gdkkeysyms.h>

#include "app/colour_key.h"
#include "app/dialog_parent.h"
#include "app/export_dialog.h"
#include "widgets/message_box.h"
#include "app/progress_button.h"
#include "app/trace_status.h"
#include "app/version.h"
#include "dialogs/dialogs.h"
#include "globe/globe_view.h"
#include "model/core_hooks.h"
#include "model/host_list.h"
#include "model/i18n.h"
#include "dialogs/listing_dialogs.h"
#include "dialogs/new_trace_dialog.h"
#include "trace/trace.h"

namespace {

// The key under which the top-level window holds its MainWindow.
const char MAIN_WINDOW_KEY[] = "hopglobe-main-window";

// The window's hooks: their data is the window.
// The status line follows every change of the trace.
void show_trace_status(MainWindow &window)
{
    if (window.status_label)
        gtk_label_set_text(GTK_LABEL(window.status_label),
                           trace_status_text(*window.trace).c_str());
}

void hops_changed_hook(void *data, const Trace &, HopChange change, int index)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    show_hops_changed(window, change, index);
    show_trace_status(window);
}

// Once a trace has ended the globe looks at its route when none of its
// placed hops is in sight, unless the user moved the globe meanwhile. It
// looks once the main loop is idle: the hop that ended the trace is stored
// after the end is told, and the hops are drawn before.
gboolean fit_ended_route(gpointer data)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    window.fit_idle = 0;
    if (window.view && !window.trace->trace_running())
        fit_route_out_of_sight(*window.view);
    return FALSE;
}

void trace_running_hook(void *data, const Trace &, int running)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    show_trace_running(window.progress, running);
    show_trace_status(window);
    if (!running && window.fit_idle == 0)
        window.fit_idle =
            g_idle_add_full(G_PRIORITY_DEFAULT_IDLE + 10, fit_ended_route, &window, nullptr);
}

void notice_hook(void *, const char *text)
{
    message_box(text);
}

// The user's own site as it was when the notice came: a later trace may
// have replaced the hop by the time the button is pressed. Its place goes to
// sources, which outlive the window.
struct Site {
    std::string name, address;
    LocationSources *sources;
    Trace *trace;
};

void set_site_place(gpointer data)
{
    const Site *site = static_cast<const Site *>(data);
    add_host_dialog_for(*site->sources, site->name.c_str(), site->address.c_str(), site->trace);
}

void free_site(gpointer data)
{
    delete static_cast<Site *>(data);
}

// The site notice of a window's trace (data is the window) offers the New
// host dialog for the first hop: the place stored there places the site from
// the next trace on. Without a window it is a notice.
void show_site_notice(void *data, const char *text, const char *name, const char *address)
{
    MainWindow *window = static_cast<MainWindow *>(data);
    if (window == nullptr) {
        message_box(text);
        return;
    }
    message_box_with_action(
        text, _("Set my place..."), set_site_place,
        new Site{name ? name : "", address ? address : "", window->sources, window->trace},
        free_site);
}

CoreHooks window_hooks(MainWindow &window)
{
    CoreHooks hooks = notice_hooks();
    hooks.data = &window;
    hooks.hops_changed = hops_changed_hook;
    hooks.trace_running = trace_running_hook;
    return hooks;
}

// A marker picked on the globe selects its hop.
void select_picked_hop(void *data, int index)
{
    static_cast<MainWindow *>(data)->trace->select_hop(index);
}

// The trace of the window whose top-level widget a menu item was given.
Trace &trace_of(gpointer toplevel)
{
    return *main_window_of(GTK_WIDGET(toplevel))->trace;
}

} // namespace

CoreHooks notice_hooks()
{
    CoreHooks hooks;
    hooks.notice = notice_hook;
    hooks.site_notice = show_site_notice;
    return hooks;
}

MainWindow *main_window_of(GtkWidget *toplevel)
{
    return toplevel
               ? static_cast<MainWindow *>(g_object_get_data(G_OBJECT(toplevel), MAIN_WINDOW_KEY))
               : nullptr;
}

// File > Stop trace and Escape: a running trace ends as a new trace would
// end it, and its hops stay.
static gint stop_trace_chosen(GtkWidget *, gpointer toplevel)
{
    trace_of(toplevel).stop_trace();
    return TRUE;
}

// File > New..., Open listing..., Save listing..., Export route...: each
// works on the window's trace; a chooser belongs to the window.
static gint new_trace_chosen(GtkWidget *, gpointer toplevel)
{
    return new_trace_dialog(nullptr, &trace_of(toplevel));
}

static gint open_listing_chosen(GtkWidget *, gpointer toplevel)
{
    return open_listing_dialog(trace_of(toplevel), toplevel);
}

static gint save_listing_chosen(GtkWidget *, gpointer toplevel)
{
    return save_listing_dialog(trace_of(toplevel), toplevel);
}

static gint export_route_chosen(GtkWidget *, gpointer toplevel)
{
    return export_route_dialog(trace_of(toplevel), toplevel);
}

gint quit_program(GtkWidget *, gpointer toplevel)
{
    MainWindow *window = main_window_of(GTK_WIDGET(toplevel));
    if (window && window->trace->trace_stream_open())
        window->trace->end_trace();
    gtk_main_quit();
    return TRUE;
}

// One menu entry: its label and the handler of its "activate" signal, which
// gets the top-level window as its data (the parent of the dialog it opens);
// a null label makes a separator.
struct MenuEntry {
    const char *label;
    GCallback handler;
    guint control_key;   // Ctrl + this key activates the item; 0 for none
    guint plain_key = 0; // this key alone activates the item; 0 for none
};

// The accelerators of the menu items go to menu_keys.
static GtkWidget *build_menu(GtkWidget *bar, GtkWidget *main_window, GtkAccelGroup *menu_keys,
                             const char *title, const MenuEntry *entries, int count, bool right)
{
    GtkWidget *menu = gtk_menu_new();
    GtkWidget *title_item = gtk_menu_item_new_with_label(title);
    if (right)
        gtk_menu_item_set_right_justified(GTK_MENU_ITEM(title_item), TRUE);
    for (int i = 0; i < count; i++) {
        GtkWidget *item = entries[i].label ? gtk_menu_item_new_with_label(_(entries[i].label))
                                           : gtk_menu_item_new();
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        if (entries[i].handler)
            g_signal_connect(item, "activate", entries[i].handler, main_window);
        if (entries[i].control_key)
            gtk_widget_add_accelerator(item, "activate", menu_keys, entries[i].control_key,
                                       GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
        if (entries[i].plain_key)
            gtk_widget_add_accelerator(item, "activate", menu_keys, entries[i].plain_key,
                                       GdkModifierType(0), GTK_ACCEL_VISIBLE);
        gtk_widget_show(item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title_item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title_item);
    gtk_widget_show(title_item);
    return title_item;
}

// The MainWindow of a menu item's data, its top-level window.
static MainWindow &window_of(gpointer main_window)
{
    return *static_cast<MainWindow *>(
        g_object_get_data(G_OBJECT(main_window), "hopglobe-main-window"));
}

// Database > Add host, Add net and Add keyword, and Help > About: each with
// the window's sources.
static gint add_host_chosen(GtkWidget *, gpointer data)
{
    return add_host_dialog(*window_of(data).sources, window_of(data).trace);
}

static gint add_net_chosen(GtkWidget *, gpointer data)
{
    return add_net_dialog(*window_of(data).sources, window_of(data).trace);
}

static gint add_keyword_chosen(GtkWidget *, gpointer data)
{
    return add_keyword_dialog(*window_of(data).sources, window_of(data).trace);
}

static gint about_chosen(GtkWidget *, gpointer data)
{
    return about_box(*window_of(data).sources);
}

// The Info button: the Record info dialog on the selected hop.
static gint info_clicked(GtkWidget *, gpointer data)
{
    MainWindow &window = *static_cast<MainWindow *>(data);
    int index = window.trace->selected_hop();
    if (index >= 0)
        record_info_dialog(*window.trace, *window.sources, index);
    return TRUE;
}

// Help > Keys...: the keys of the main window.
static gint keys_box(GtkWidget *, gpointer)
{
    message_box(_("The globe's keys, wherever the keyboard is in the main window:\n"
                  "+ and -   zoom in and out\n"
                  "Home   back to the start view\n"
                  "c   the selected hop to the centre\n"
                  "f   fit the route: every marker of it in view, its middle facing you\n"
                  "\n"
                  "With the keyboard on the globe (click it) the arrow keys turn it;\n"
                  "on the hop list they move the selection, and Return opens\n"
                  "the selected hop's record. Escape stops a running trace,\n"
                  "Ctrl+Q quits."));
    return TRUE;
}

static GtkWidget *build_menu_bar(GtkWidget *main_window)
{
    static const MenuEntry file_entries[] = {
        {N_("New..."), G_CALLBACK(new_trace_chosen), 0},
        {N_("Open listing..."), G_CALLBACK(open_listing_chosen), GDK_o},
        {N_("Save listing..."), G_CALLBACK(save_listing_chosen), GDK_s},
        {N_("Stop trace"), G_CALLBACK(stop_trace_chosen), 0, GDK_Escape},
        {N_("Export route..."), G_CALLBACK(export_route_chosen), 0},
        {nullptr, nullptr, 0},
        {N_("Quit"), G_CALLBACK(quit_program), GDK_q},
    };
    static const MenuEntry database_entries[] = {
        {N_("Add host..."), G_CALLBACK(add_host_chosen), 0},
        {N_("Add net..."), G_CALLBACK(add_net_chosen), 0},
        {N_("Add keyword..."), G_CALLBACK(add_keyword_chosen), 0},
    };
    static const MenuEntry help_entries[] = {
        {N_("About..."), G_CALLBACK(about_chosen), 0},
        {N_("Keys..."), G_CALLBACK(keys_box), 0},
        {N_("Colours..."), G_CALLBACK(colour_key_box), 0},
    };
    GtkAccelGroup *menu_keys = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(main_window), menu_keys);
    g_object_unref(menu_keys); // the window holds it
    GtkWidget *bar = gtk_menu_bar_new();
    build_menu(bar, main_window, menu_keys, _("File"), file_entries, G_N_ELEMENTS(file_entries),
               false);
    build_menu(bar, main_window, menu_keys, _("Database"), database_entries,
               G_N_ELEMENTS(database_entries), false);
    build_menu(bar, main_window, menu_keys, _("Help"), help_entries, G_N_ELEMENTS(help_entries),
               true);
    gtk_widget_show(bar);
    return bar;
}

// The globe's keys work whatever widget of the window has the keyboard
// (the list, a button): "+", "-", Home, "c" and "f". The arrow keys stay
// with the widget that has it; the globe itself hears all of its keys.
static gboolean main_window_key(GtkWidget *, GdkEventKey *event, gpointer data)
{
    const MainWindow &window = *static_cast<MainWindow *>(data);
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    if (gtk_window_get_focus(GTK_WINDOW(window.main_window)) == window.globe_area)
        return FALSE;
    return window.view != nullptr && globe_view_key(*window.view, event->keyval, false);
}

// The window goes with its top-level window, and the work it left pending
// with it.
static void free_main_window(gpointer data)
{
    MainWindow *window = static_cast<MainWindow *>(data);
    if (window->trace->hooks().data == window)
        window->trace->set_hooks(notice_hooks());
    cancel_hop_list_redraw(*window);
    if (window->fit_idle != 0)
        g_source_remove(window->fit_idle);
    stop_progress(window->progress);
    delete window;
}

MainWindow &build_main_window(EarthTexture *texture, LocationSources &sources, Trace &trace)
{
    MainWindow &window = *new MainWindow;
    window.sources = &sources;
    window.trace = &trace;
    GtkWidget *main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window.main_window = main_window;
    g_object_set_data_full(G_OBJECT(main_window), MAIN_WINDOW_KEY, &window, free_main_window);
    gtk_widget_set_size_request(main_window, 450, 640);

    window.globe_area = create_globe_area(texture);
    window.view = globe_view_of(window.globe_area);
    window.view->hop_picked = select_picked_hop;
    window.view->pick_data = &window;
    GtkWidget *outer_box = gtk_vbox_new(FALSE, 0);
    GtkWidget *paned = gtk_vpaned_new();

    window.hop_list = create_hop_list(window);

    g_signal_connect(main_window, "destroy", G_CALLBACK(quit_program), main_window);
    g_signal_connect(main_window, "key_press_event", G_CALLBACK(main_window_key), &window);
    gtk_window_set_title(GTK_WINDOW(main_window), version_line().c_str());

    gtk_container_add(GTK_CONTAINER(main_window), outer_box);

    GtkWidget *menu_bar = build_menu_bar(main_window);
    gtk_box_pack_start(GTK_BOX(outer_box), menu_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer_box), paned, TRUE, TRUE, 0);

    GtkWidget *progress_button = create_progress_button(window.progress, trace);
    window.progress_button = progress_button;
    // The button shows no text of its own: its tooltip says what it does.
    gtk_widget_set_tooltip_text(progress_button, _("New trace"));
    GtkWidget *info_button = gtk_button_new_with_label(_("Info"));
    window.info_button = info_button;
    g_signal_connect(info_button, "clicked", G_CALLBACK(info_clicked), &window);
    GtkWidget *page = gtk_hbox_new(FALSE, 0);
    GtkWidget *button_box = gtk_vbox_new(FALSE, 5);
    gtk_container_set_border_width(GTK_CONTAINER(button_box), 5);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), window.hop_list);
    gtk_box_pack_start(GTK_BOX(page), scrolled, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(page), button_box, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(button_box), progress_button, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(button_box), info_button, TRUE, TRUE, 0);

    GtkWidget *notebook = gtk_notebook_new();
    gtk_notebook_set_tab_pos(GTK_NOTEBOOK(notebook), GTK_POS_TOP);
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(_("Traceroute")));

    // The globe takes what the window gains; the notebook keeps the height
    // it opens with (a handful of rows), unless the handle is dragged. The
    // split starts at the globe's own 450 pixels.
    gtk_paned_pack1(GTK_PANED(paned), window.globe_area, TRUE, TRUE);
    gtk_paned_pack2(GTK_PANED(paned), notebook, FALSE, TRUE);
    constexpr int GLOBE_START_HEIGHT = 450; // as globe_area requests
    gtk_paned_set_position(GTK_PANED(paned), GLOBE_START_HEIGHT);

    // Below everything, one line on how the trace stands.
    window.status_label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(window.status_label), 0.0, 0.5);
    gtk_misc_set_padding(GTK_MISC(window.status_label), 4, 2);
    // A long file or target name gives way in its middle: the hop count at
    // the end stays in view.
    gtk_label_set_ellipsize(GTK_LABEL(window.status_label), PANGO_ELLIPSIZE_MIDDLE);
    g_signal_connect(window.status_label, "destroy", G_CALLBACK(gtk_widget_destroyed),
                     &window.status_label);
    gtk_box_pack_start(GTK_BOX(outer_box), window.status_label, FALSE, FALSE, 0);

    gtk_widget_show_all(outer_box);
    keep_dialogs_on_main_window(main_window);
    // The trace's hooks speak to the first window that shows it; a trace
    // that began before it (the command line's) shows its progress at once.
    if (trace.hooks().data == nullptr) {
        trace.set_hooks(window_hooks(window));
        show_trace_running(window.progress, trace.trace_running());
    }
    show_trace_status(window);
    gtk_widget_show(main_window);
    return window;
}
