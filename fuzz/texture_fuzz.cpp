// TIFF files through the earth texture loader, as given with --texture.
#include <cstring>

#include <tiffio.h>

#include "fuzz_input.h"
#include "globe/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile input;
    static bool quiet = [] {
        // libtiff's reports for every broken file would drown the fuzzer's.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;

    // Only files that begin like a TIFF get past TIFFOpen; the rest would
    // each print the loader's "cannot open" line and teach nothing.
    if (size < 4 || !(memcmp(data, "II*\0", 4) == 0 || memcmp(data, "MM\0*", 4) == 0))
        return 0;
    const std::string &path = input.write(data, size);
    TextureFailure failure;
    EarthTexture *texture = decode_earth_texture(path.c_str(), TEXTURE_SIDE_LIMIT, &failure);
    if ((texture != nullptr) != (failure == TEXTURE_DECODED))
        fuzz_failure("texture and failure disagree");
    if (texture != nullptr) {
        if (texture->components != 4 || texture->width <= 0 || texture->height <= 0)
            fuzz_failure("texture dimensions");
        // Every pixel the size promises must be there to read: OpenGL takes
        // width * height of them.
        volatile uint32_t sum = 0;
        if (texture->pixels != nullptr)
            for (size_t i = 0; i < (size_t)texture->width * texture->height; i++)
                sum = sum + texture->pixels[i];
        free_earth_texture(texture);
    }
    return 0;
}
