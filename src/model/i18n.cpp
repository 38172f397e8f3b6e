#include "model/i18n.h"

#include <clocale>

void start_message_catalogue(const char *locale_dir)
{
    setlocale(LC_ALL, "");
    bindtextdomain("hopglobe", locale_dir);
    bind_textdomain_codeset("hopglobe", "UTF-8");
    textdomain("hopglobe");
}
