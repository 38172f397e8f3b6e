#pragma once

#include <string>

#include "model/i18n.h"

// The program's version number, set by the build.
inline const char *hopglobe_version()
{
    return HOPGLOBE_VERSION;
}

// "Hopglobe version " (translated) and the number: the window's title and
// the first line of --version and --help.
inline std::string version_line()
{
    return std::string(_("Hopglobe version ")) + hopglobe_version();
}
