// The earth texture: a TIFF world map decoded to RGBA at start-up.
#pragma once

#include <cstdint>

struct EarthTexture {
    int components; // always 4
    int height;
    int width;
    uint32_t *pixels; // libtiff RGBA raster, bottom row first; may be null
};

// The largest side, in pixels, that the loader accepts unless told less:
// what an OpenGL texture is sure to hold.
constexpr int TEXTURE_SIDE_LIMIT = 16384;
// The side limit for a driver that reports driver_limit as its largest
// texture: that, when it is known (above 0) and lower than
// TEXTURE_SIDE_LIMIT; TEXTURE_SIDE_LIMIT otherwise.
int texture_side_for(int driver_limit);

// Decodes the TIFF at path. Ends the program with status 1 when the file
// cannot be opened or decoded, or when its header claims a side above
// side_limit (refused before any pixel memory is allocated). The caller
// owns the texture (the globe view it is handed to frees it).
EarthTexture *load_earth_texture(const char *path, int side_limit = TEXTURE_SIDE_LIMIT);

// Why decode_earth_texture gave no texture.
enum TextureFailure {
    TEXTURE_DECODED,     // a texture was returned
    TEXTURE_UNOPENABLE,  // the file cannot be opened as a TIFF
    TEXTURE_UNDECODABLE, // it opened but its image cannot be read or held
    TEXTURE_NO_MEMORY,   // no memory for the texture record
};

// The loader without the ending: reports on standard error as
// load_earth_texture does, then returns the texture or null with the reason
// in *failure.
EarthTexture *decode_earth_texture(const char *path, int side_limit, TextureFailure *failure);

// Releases a texture and its pixels.
void free_earth_texture(EarthTexture *texture);

// Hands the pixels to OpenGL (context current). Does nothing without pixels.
void upload_earth_texture(EarthTexture *texture);
