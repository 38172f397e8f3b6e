// Small TIFF files made by the tests themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Writes an 8-bit RGB TIFF of width x height; colour(x, y) gives 0xRRGGBB for
// column x and row y (row 0 is the top of the image). Returns false on failure.
bool write_rgb_tiff(const std::string &path, int width, int height,
                    const std::function<uint32_t(int x, int y)> &colour);

// An equirectangular test map: the western hemisphere red, the eastern blue,
// the northern half brighter than the southern (so orientation can be read
// back), and a green band along the Greenwich meridian and the equator.
bool write_test_map(const std::string &path, int width = 256, int height = 128);

// A minimal TIFF file whose header claims an image of width x height 8-bit
// grey pixels, with almost no data behind it (198 bytes whatever it claims).
void write_claimed_tiff(const std::string &path, uint32_t width, uint32_t height);
