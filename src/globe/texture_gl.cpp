#include <arpa/inet.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "globe/texture.h"

void upload_earth_texture(EarthTexture *texture)
{
    // A loader that could not allocate the raster leaves no pixels: the
    // globe is then drawn untextured rather than from memory that is not
    // there.
    if (texture == nullptr || texture->pixels == nullptr || texture->width <= 0 ||
        texture->height <= 0)
        return;

    // libtiff packs red into the low byte of each word; OpenGL wants the
    // bytes as red, green, blue, alpha in memory. Swapped in place, so this
    // must run once per texture.
    if (htons(1234) == 1234) {
        size_t count = (size_t)texture->width * texture->height;
        for (size_t i = 0; i < count; i++) {
            uint32_t p = texture->pixels[i];
            texture->pixels[i] =
                (p >> 24) | ((p >> 8) & 0xff00u) | ((p << 8) & 0xff0000u) | (p << 24);
        }
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->pixels);
    // Repeat in s: near the date line the globe's s runs past 0 and 1.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
