#include "model/core_hooks.h"

void tell_notice(const CoreHooks &hooks, const char *text)
{
    if (hooks.notice)
        hooks.notice(hooks.data, text);
}

void tell_site_notice(const CoreHooks &hooks, const char *text, const char *name,
                      const char *address)
{
    if (hooks.site_notice)
        hooks.site_notice(hooks.data, text, name, address);
    else
        tell_notice(hooks, text);
}
