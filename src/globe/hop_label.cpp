#include "globe/hop_label.h"

#include <glib.h>

#include "locate/resolver.h"
#include "model/i18n.h"

std::string hop_label(const HostRecord &record, int index)
{
    // Record texts are shown as stored; what is no UTF-8 (junk in a
    // listing) is shown with replacement characters.
    gchar *name = g_utf8_make_valid(shown_name(record), -1);
    gchar *address = g_utf8_make_valid(shown_address(record), -1);
    gchar *place = record.info[0]
                       ? g_utf8_make_valid(shown_info(record), -1)
                       : g_strdup_printf("%.2f, %.2f", record.latitude, record.longitude);
    char source[512];
    describe_source(&record, source, sizeof source);
    gchar *text =
        g_strdup_printf(_("Hop %d: %s (%s)\n%s\n%s"), index, name, address, place, source);
    std::string label = text;
    g_free(text);
    g_free(place);
    g_free(address);
    g_free(name);
    return label;
}
