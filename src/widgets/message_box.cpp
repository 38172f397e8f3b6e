#include "widgets/message_box.h"

#include <map>
#include <string>

#include <gtk/gtk.h>

#include "model/i18n.h"

namespace {

// The action button of a box and what it does.
struct BoxAction {
    void (*action)(gpointer);
    gpointer data;
    GDestroyNotify free_data;
};

void free_box_action(gpointer pointer)
{
    BoxAction *action = static_cast<BoxAction *>(pointer);
    if (action->free_data)
        action->free_data(action->data);
    delete action;
}

// The action runs after the box is gone, and its data is freed after it.
void run_box_action(GtkWidget *button, gpointer window)
{
    BoxAction *action = static_cast<BoxAction *>(g_object_steal_data(G_OBJECT(button), "action"));
    gtk_widget_destroy(GTK_WIDGET(window));
    if (action) {
        action->action(action->data);
        free_box_action(action);
    }
}

// The open box of each kind of notice, by its text: a notice that comes
// again (the warning about the site at every trace) replaces the box still
// open instead of piling up another.
std::map<std::string, GtkWidget *> open_boxes;

void forget_box(GtkWidget *window, gpointer)
{
    for (auto box = open_boxes.begin(); box != open_boxes.end(); ++box)
        if (box->second == window) {
            open_boxes.erase(box);
            return;
        }
}

// The action's button after OK; the box's earlier one goes (its action's
// data freed with it).
void set_action_button(GtkWidget *window, const char *action_label, BoxAction *action)
{
    GtkWidget *earlier = GTK_WIDGET(g_object_get_data(G_OBJECT(window), "action-button"));
    if (earlier)
        gtk_widget_destroy(earlier);
    g_object_set_data(G_OBJECT(window), "action-button", nullptr);
    if (!action)
        return;
    GtkWidget *button = gtk_button_new_with_label(action_label);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(window)->action_area), button, TRUE, TRUE, 0);
    g_object_set_data_full(G_OBJECT(button), "action", action, free_box_action);
    g_signal_connect(button, "clicked", G_CALLBACK(run_box_action), window);
    g_object_set_data(G_OBJECT(window), "action-button", button);
    gtk_widget_show(button);
}

// Every box: the text, OK, and the action's button when there is one. The
// box of the same text, if one is open, takes the new action and comes to
// the front.
void show_box(const char *text, const char *action_label, BoxAction *action)
{
    auto open = open_boxes.find(text);
    if (open != open_boxes.end()) {
        set_action_button(open->second, action_label, action);
        gtk_window_present(GTK_WINDOW(open->second));
        return;
    }
    GtkWidget *window = gtk_dialog_new();
    open_boxes[text] = window;
    g_signal_connect(window, "destroy", G_CALLBACK(forget_box), nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(window), 10);

    GtkWidget *label = gtk_label_new(text);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(window)->vbox), label, TRUE, TRUE, 0);
    gtk_widget_show(label);

    GtkWidget *ok = gtk_button_new_with_label(_("OK"));
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(window)->action_area), ok, TRUE, TRUE, 0);
    g_signal_connect(ok, "clicked", G_CALLBACK(close_dialog), window);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_grab_default(ok);
    gtk_widget_show(ok);
    set_action_button(window, action_label, action);
    gtk_widget_show(window);
}

} // namespace

void message_box(const char *text)
{
    show_box(text, nullptr, nullptr);
}

void message_box_with_action(const char *text, const char *action_label,
                             void (*action)(gpointer data), gpointer data, GDestroyNotify free_data)
{
    show_box(text, action_label, new BoxAction{action, data, free_data});
}

gint close_dialog(GtkWidget *, gpointer data)
{
    gtk_widget_destroy(GTK_WIDGET(data));
    return TRUE;
}
