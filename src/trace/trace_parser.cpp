#include "trace/trace_parser.h"

#include <cstdio>

#include <gtk/gtk.h>

#include "app/fixed_text.h"
#include "app/main_window.h"
#include "globe/scene.h"
#include "locate/resolver.h"
#include "trace/host_list.h"
#include "trace/trace_line.h"
#include "trace/trace_runner.h"

namespace {

// Row texts as the list shows them; a record text that is not UTF-8 (binary
// junk in a listing) is shown with replacement characters, the record keeps
// it as stored.
void append_hop_row(int index)
{
    if (hop_list == nullptr)
        return;
    const HostRecord &record = host_list[index];
    char number[10];
    char name[50];
    char address[INET6_ADDRSTRLEN];
    snprintf(number, sizeof number, "%d", index);
    copy_text(name, record.name);
    copy_text(address, record.address);
    gchar *name_shown = g_utf8_make_valid(name, -1);
    gchar *address_shown = g_utf8_make_valid(address, -1);
    gchar *texts[3] = {number, name_shown, address_shown};
    GtkCList *list = GTK_CLIST(hop_list);
    int row = gtk_clist_append(list, texts);
    gtk_clist_moveto(list, row, 1, 1.0, 0.5);
    g_free(name_shown);
    g_free(address_shown);
}

} // namespace

void parse_trace_line(const char *line)
{
    TraceLine parsed = store_trace_line(line, host_list);
    switch (parsed.kind) {
    case LINE_IGNORED:
    case LINE_SKIPPED:
        return;
    case LINE_UNKNOWN_HOST:
        end_trace();
        report_unknown_host();
        return;
    case LINE_ANSWERED_HOP:
        locate_host(parsed.index);
        break;
    case LINE_SILENT_HOP:
        break;
    }
    // Row i shows record i: hops filled in before this one get theirs too.
    for (int index = parsed.first; index <= parsed.index; index++)
        append_hop_row(index);
    if (parsed.index >= HOST_LIST_SIZE - 1) {
        end_trace();
        redraw_scene();
    }
}
