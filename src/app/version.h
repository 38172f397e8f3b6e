#pragma once

// The program's version number, set by the build.
inline const char *hopglobe_version() { return HOPGLOBE_VERSION; }
