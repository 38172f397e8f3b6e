// What the memory benchmarks share: the process's resident size and heap in
// use, a made-up earth map, and a 30-hop listing across several countries.
#pragma once

#include <malloc.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "globe/texture.h"
#include "model/host_list.h"

inline double resident_mib()
{
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    fclose(statm);
    return resident < 0 ? -1 : resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

inline double heap_mib()
{
    struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

inline EarthTexture *synthetic_map(int width, int height)
{
    EarthTexture *texture = new EarthTexture;
    texture->components = 4;
    texture->width = width;
    texture->height = height;
    texture->pixels = static_cast<uint32_t *>(malloc((size_t)width * height * 4));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t r = (x * 255 / width) & 0xff, g = (y * 255 / height) & 0xff, b = 0x80;
            texture->pixels[(size_t)y * width + x] = 0xff000000u | b << 16 | g << 8 | r;
        }
    return texture;
}

// A 30-hop listing whose names end in country domains, so that the hops
// stand in several countries with arcs between them. The n-th listing
// differs from the others in its names. With site_notice, the first hop too
// is placed by its domain only, so that each trace asks for the user's
// site, as a trace from a place the program does not know does; without,
// it is silent.
inline std::string listing(int n, bool site_notice = false)
{
    static const char *const countries[] = {"se", "dk", "de", "nl", "uk", "fr", "es",
                                            "it", "pl", "us", "ca", "jp", "au", "br"};
    std::string text = "traceroute to far.example (10.0.30.1), 30 hops max, 60 byte packets\n";
    if (!site_notice)
        text += " 1  * * *\n";
    for (int hop = site_notice ? 1 : 2; hop <= HOST_LIST_SIZE; hop++) {
        char line[128];
        snprintf(line, sizeof line, "%2d  r%d-%d.example.%s (10.%d.%d.1)  %d.512 ms  %d.463 ms\n",
                 hop, hop, n, countries[(hop + n) % 14], n % 250, hop, hop, hop);
        text += line;
    }
    return text;
}
