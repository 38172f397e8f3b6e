// Hovering a marker shows its hop in a tooltip.
#include "globe/globe_view.h"
#include "globe/hop_label.h"
#include "globe/scene_gl.h"
#include "model/host_list.h"

namespace {

// "query-tooltip": the hop whose marker is under the pointer, as a click
// would pick it; from the keyboard, the selected hop.
gboolean globe_query_tooltip(GtkWidget *, gint x, gint y, gboolean keyboard, GtkTooltip *tooltip,
                             gpointer data)
{
    GlobeViewState &view = *static_cast<GlobeViewState *>(data);
    if (view.trackball.dragging)
        return FALSE;
    const HostRecord *hops = view_hops(view);
    int hop = keyboard ? selected_in(hops) : pick_hop(view, x, y);
    if (hop < 0 || hop >= count_hops(hops))
        return FALSE;
    // No tip area: every motion asks again, so the text follows the
    // pointer from marker to marker.
    gtk_tooltip_set_text(tooltip, hop_label(hops[hop], hop).c_str());
    return TRUE;
}

} // namespace

void connect_hover_tooltips(GlobeViewState *view)
{
    gtk_widget_set_has_tooltip(view->area, TRUE);
    g_signal_connect(view->area, "query-tooltip", G_CALLBACK(globe_query_tooltip), view);
}
