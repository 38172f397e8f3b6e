#include "globe/texture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <glib.h>
#include <tiffio.h>

EarthTexture *earth_texture;

// Ends the program: the globe cannot be shown without its map.
static void refuse_texture(const char *path, const char *reason)
{
    TIFFError(path, "%s", reason);
    exit(1);
}

EarthTexture *load_earth_texture(const char *path)
{
    TIFF *tiff = TIFFOpen(path, "r");
    if (tiff == nullptr) {
        fprintf(stderr, "Couldn't load texture file %s\n", path);
        exit(0);
    }

    EarthTexture *texture = static_cast<EarthTexture *>(malloc(sizeof(EarthTexture)));
    if (texture == nullptr) {
        g_print("Couldn't allocate memory for texture struct!\n");
        TIFFClose(tiff);
        return nullptr;
    }
    texture->components = 4;
    texture->pixels = nullptr;

    char message[1024] = "";
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message))
        refuse_texture(path, message);

    uint32_t width = image.width;
    uint32_t height = image.height;
    // A hostile header can ask for more than size_t holds; the product is
    // checked before it reaches the allocator so it can never wrap short.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
        (uint64_t)width * height > SIZE_MAX / 4 / 2)
        refuse_texture(path, "Image is too large to hold in memory");

    size_t bytes = (size_t)width * height * 4;
    uint32_t *raster = static_cast<uint32_t *>(_TIFFmalloc((tmsize_t)bytes));
    if (raster != nullptr) {
        if (!TIFFRGBAImageGet(&image, raster, width, height)) {
            refuse_texture(path, message[0] ? message : "Couldn't read the image data");
        }
    } else {
        fprintf(stderr, "Couldn't allocate memory for the texture of %s\n", path);
    }
    TIFFRGBAImageEnd(&image);
    TIFFClose(tiff);

    texture->width = (int)width;
    texture->height = (int)height;
    texture->pixels = raster;
    return texture;
}
