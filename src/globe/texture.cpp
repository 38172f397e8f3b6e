#include "globe/texture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <glib.h>
#include <tiffio.h>

int texture_side_for(int driver_limit)
{
    return driver_limit > 0 && driver_limit < TEXTURE_SIDE_LIMIT ? driver_limit
                                                                 : TEXTURE_SIDE_LIMIT;
}

namespace {

// Reports why the image of path cannot be used and cleans up.
EarthTexture *refuse_texture(const char *path, const char *reason, TIFF *tiff,
                             EarthTexture *texture, TextureFailure *failure)
{
    TIFFError(path, "%s", reason);
    TIFFClose(tiff);
    free(texture);
    *failure = TEXTURE_UNDECODABLE;
    return nullptr;
}

} // namespace

EarthTexture *decode_earth_texture(const char *path, int side_limit, TextureFailure *failure)
{
    TIFF *tiff = TIFFOpen(path, "r");
    if (tiff == nullptr) {
        fprintf(stderr, "Couldn't load texture file %s\n", path);
        *failure = TEXTURE_UNOPENABLE;
        return nullptr;
    }

    // The header alone says how large the image is: one that no texture
    // can hold is refused before anything is allocated for it, however
    // small the file (a few bytes can claim gigabytes of pixels).
    uint32_t claimed_width = 0, claimed_height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &claimed_width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &claimed_height);
    if (claimed_width > (uint32_t)side_limit || claimed_height > (uint32_t)side_limit) {
        TIFFError(path,
                  "Image of %u x %u pixels is too large for a texture: "
                  "at most %d pixels a side",
                  (unsigned)claimed_width, (unsigned)claimed_height, side_limit);
        TIFFClose(tiff);
        *failure = TEXTURE_UNDECODABLE;
        return nullptr;
    }

    EarthTexture *texture = static_cast<EarthTexture *>(malloc(sizeof(EarthTexture)));
    if (texture == nullptr) {
        g_print("Couldn't allocate memory for texture struct!\n");
        TIFFClose(tiff);
        *failure = TEXTURE_NO_MEMORY;
        return nullptr;
    }
    texture->components = 4;
    texture->pixels = nullptr;

    char message[1024] = "";
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message))
        return refuse_texture(path, message, tiff, texture, failure);

    uint32_t width = image.width;
    uint32_t height = image.height;
    // The prepared image may still name other sides than the tags read
    // above: the same limit holds for it.
    if (width == 0 || height == 0 || width > (uint32_t)side_limit ||
        height > (uint32_t)side_limit) {
        TIFFRGBAImageEnd(&image);
        return refuse_texture(path, "Image is too large for a texture", tiff, texture, failure);
    }

    size_t bytes = (size_t)width * height * 4;
    uint32_t *raster = static_cast<uint32_t *>(_TIFFmalloc((tmsize_t)bytes));
    if (raster != nullptr) {
        if (!TIFFRGBAImageGet(&image, raster, width, height)) {
            _TIFFfree(raster);
            TIFFRGBAImageEnd(&image);
            return refuse_texture(path, message[0] ? message : "Couldn't read the image data", tiff,
                                  texture, failure);
        }
    } else {
        fprintf(stderr, "Couldn't allocate memory for the texture of %s\n", path);
    }
    TIFFRGBAImageEnd(&image);
    TIFFClose(tiff);

    texture->width = (int)width;
    texture->height = (int)height;
    texture->pixels = raster;
    *failure = TEXTURE_DECODED;
    return texture;
}

EarthTexture *load_earth_texture(const char *path, int side_limit)
{
    TextureFailure failure;
    EarthTexture *texture = decode_earth_texture(path, side_limit, &failure);
    if (failure == TEXTURE_UNOPENABLE || failure == TEXTURE_UNDECODABLE)
        exit(1);
    return texture;
}

void free_earth_texture(EarthTexture *texture)
{
    if (texture == nullptr)
        return;
    _TIFFfree(texture->pixels);
    free(texture);
}
