// The earth texture: a TIFF world map decoded to RGBA at start-up.
#pragma once

#include <cstdint>

struct EarthTexture {
    int components;    // always 4
    int height;
    int width;
    uint32_t *pixels;  // libtiff RGBA raster, bottom row first; may be null
};

extern EarthTexture *earth_texture;

// Decodes the TIFF at path. Ends the program with status 0 when the file
// cannot be opened, 1 when it cannot be decoded (or is too large to hold).
EarthTexture *load_earth_texture(const char *path);

// Hands the pixels to OpenGL (context current). Does nothing without pixels.
void upload_earth_texture(EarthTexture *texture);
