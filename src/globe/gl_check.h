// OpenGL errors as readable lines: the set-up of the globe view checks after
// each step in debug builds, so that a step the driver refused is named where
// it happened instead of showing up as a wrong picture later.
#pragma once

#include <string>

// Every OpenGL error pending in the current context, one line each:
// "OpenGL error after <what>: <the error in words> (<its code>)". Empty when
// none is pending; the errors are cleared either way.
std::string gl_errors_after(const char *what);

// In debug builds: prints gl_errors_after(what) on standard error. In other
// builds: nothing, and no glGetError round trip to the driver.
#ifdef NDEBUG
inline void check_gl_error(const char *)
{
}
#else
void check_gl_error(const char *what);
#endif
