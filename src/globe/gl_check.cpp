#include "globe/gl_check.h"

#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

std::string gl_errors_after(const char *what)
{
    std::string lines;
    // A context keeps one flag per kind of error; a broken one may never
    // clear them, so the loop is bounded.
    for (int i = 0; i < 16; i++) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        const GLubyte *words = gluErrorString(error);
        char line[200];
        snprintf(line, sizeof line, "OpenGL error after %s: %s (0x%04x)\n", what,
                 words ? reinterpret_cast<const char *>(words) : "unknown error", error);
        lines += line;
    }
    return lines;
}

#ifndef NDEBUG
void check_gl_error(const char *what)
{
    std::string lines = gl_errors_after(what);
    if (!lines.empty()) {
        fputs(lines.c_str(), stderr);
        fflush(stderr);
    }
}
#endif
