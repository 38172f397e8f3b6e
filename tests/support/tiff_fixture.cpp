#include "support/tiff_fixture.h"

#include <fstream>

#include <tiffio.h>
#include <vector>

bool write_rgb_tiff(const std::string &path, int width, int height,
                    const std::function<uint32_t(int x, int y)> &colour)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<unsigned char> row(width * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t c = colour(x, y);
            row[x * 3] = (c >> 16) & 0xff;
            row[x * 3 + 1] = (c >> 8) & 0xff;
            row[x * 3 + 2] = c & 0xff;
        }
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

bool write_test_map(const std::string &path, int width, int height)
{
    return write_rgb_tiff(path, width, height, [=](int x, int y) -> uint32_t {
        int band_x = width / 64 + 1, band_y = height / 32 + 1;
        if (abs(x - width / 2) < band_x || abs(y - height / 2) < band_y)
            return 0x00ff00;
        uint32_t level = y < height / 2 ? 0xff : 0x80;
        return x < width / 2 ? level << 16 : level;
    });
}

// Writes a minimal TIFF file whose header claims an image of width x height
// 8-bit grey pixels, with almost no data behind it.
void write_claimed_tiff(const std::string &path, uint32_t width, uint32_t height)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Entry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
                             {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, 8},
                             {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, 16}};
    std::ofstream out(path, std::ios::binary);
    auto put16 = [&](uint16_t v) { out.put(char(v & 0xff)).put(char(v >> 8)); };
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(v & 0xffff));
        put16(uint16_t(v >> 16));
    };
    out.write("II*\0", 4);
    put32(8 + 16);
    for (int i = 0; i < 16; i++)
        out.put(0);
    put16(sizeof entries / sizeof entries[0]);
    for (const Entry &e : entries) {
        put16(e.tag), put16(e.type), put32(e.count), put32(e.value);
    }
    put32(0);
}
