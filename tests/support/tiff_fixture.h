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
