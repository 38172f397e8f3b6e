// Draws the program's icon from the earth texture: the globe seen from
// above the North Atlantic, lit from the upper left, with a route of three
// hops joined by arcs, as the program shows one. Writes a PNG with an alpha
// channel of the given size.
//   make_icon earth.tif size icon.png
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "globe/texture.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double VIEW_LATITUDE = 35 * PI / 180;
constexpr double VIEW_LONGITUDE = -25 * PI / 180;

struct Colour {
    double r, g, b, a;
};

// A point on the unit sphere in view space (x right, y up, z toward the
// viewer) from a latitude and longitude in degrees.
void to_view(double latitude, double longitude, double out[3])
{
    double phi = latitude * PI / 180, lambda = longitude * PI / 180 - VIEW_LONGITUDE;
    double x = std::cos(phi) * std::sin(lambda);
    double y = std::sin(phi);
    double z = std::cos(phi) * std::cos(lambda);
    out[0] = x;
    out[1] = y * std::cos(VIEW_LATITUDE) - z * std::sin(VIEW_LATITUDE);
    out[2] = y * std::sin(VIEW_LATITUDE) + z * std::cos(VIEW_LATITUDE);
}

// The texture colour at a view-space point of the sphere.
Colour earth_at(const EarthTexture &map, double x, double y, double z)
{
    double wy = y * std::cos(VIEW_LATITUDE) + z * std::sin(VIEW_LATITUDE);
    double wz = -y * std::sin(VIEW_LATITUDE) + z * std::cos(VIEW_LATITUDE);
    double latitude = std::asin(std::fmax(-1.0, std::fmin(1.0, wy)));
    double longitude = std::atan2(x, wz) + VIEW_LONGITUDE;
    double u = std::fmod(longitude / (2 * PI) + 0.5 + 1.0, 1.0);
    double v = latitude / PI + 0.5; // the raster's first row is the south
    int column = std::min(map.width - 1, (int)(u * map.width));
    int row = std::min(map.height - 1, (int)(v * map.height));
    uint32_t pixel = map.pixels[(size_t)row * map.width + column];
    return {(pixel & 0xff) / 255.0, (pixel >> 8 & 0xff) / 255.0, (pixel >> 16 & 0xff) / 255.0, 1};
}

void blend(Colour &under, const Colour &over)
{
    under.r = under.r * (1 - over.a) + over.r * over.a;
    under.g = under.g * (1 - over.a) + over.g * over.a;
    under.b = under.b * (1 - over.a) + over.b * over.a;
    under.a = under.a + over.a * (1 - under.a);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s earth.tif size icon.png\n", argv[0]);
        return 2;
    }
    EarthTexture *map = load_earth_texture(argv[1]);
    int size = atoi(argv[2]);
    if (map == nullptr || map->pixels == nullptr || size < 16 || size > 1024) {
        fprintf(stderr, "%s: no texture or a wrong size\n", argv[0]);
        return 1;
    }

    // The route: Stockholm, London, New York, sampled along great circles.
    const double hops[][2] = {{59.33, 18.07}, {51.51, -0.13}, {40.71, -74.01}};
    std::vector<std::array<double, 3>> route;
    for (int leg = 0; leg < 2; leg++) {
        double a[3], b[3];
        to_view(hops[leg][0], hops[leg][1], a);
        to_view(hops[leg + 1][0], hops[leg + 1][1], b);
        for (int step = 0; step <= 64; step++) {
            double t = step / 64.0, p[3], length = 0;
            for (int i = 0; i < 3; i++) {
                p[i] = a[i] * (1 - t) + b[i] * t;
                length += p[i] * p[i];
            }
            length = std::sqrt(length);
            route.push_back({p[0] / length * 1.06, p[1] / length * 1.06, p[2] / length});
        }
    }

    const double radius = 0.46 * size, centre = size / 2.0;
    const double arc_width = std::fmax(1.0, size / 40.0), marker = std::fmax(1.5, size / 18.0);
    const double light[3] = {-0.5, 0.6, 0.62};
    const int samples = 4;
    GdkPixbuf *icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    guchar *pixels = gdk_pixbuf_get_pixels(icon);
    int stride = gdk_pixbuf_get_rowstride(icon);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            Colour sum = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; sy++)
                for (int sx = 0; sx < samples; sx++) {
                    double fx = px + (sx + 0.5) / samples, fy = py + (sy + 0.5) / samples;
                    double x = (fx - centre) / radius, y = (centre - fy) / radius;
                    Colour here = {0, 0, 0, 0};
                    double r2 = x * x + y * y;
                    if (r2 < 1) {
                        double z = std::sqrt(1 - r2);
                        Colour earth = earth_at(*map, x, y, z);
                        double lit =
                            0.3 + 0.8 * std::fmax(0.0, x * light[0] + y * light[1] + z * light[2]);
                        here = {std::fmin(1.0, earth.r * lit), std::fmin(1.0, earth.g * lit),
                                std::fmin(1.0, earth.b * lit), 1};
                    }
                    // The arcs, lifted a little above the surface, and a
                    // marker at each hop.
                    for (size_t i = 0; i < route.size(); i++) {
                        if (route[i][2] < 0)
                            continue;
                        double dx = fx - (centre + route[i][0] * radius);
                        double dy = fy - (centre - route[i][1] * radius);
                        bool hop = i == 0 || i == 64 || i == route.size() - 1;
                        double reach = hop ? marker : arc_width;
                        if (dx * dx + dy * dy <= reach * reach) {
                            blend(here, hop ? Colour{0.1, 0.85, 0.2, 1} : Colour{1, 0.85, 0.1, 1});
                            break;
                        }
                    }
                    sum.r += here.r * here.a;
                    sum.g += here.g * here.a;
                    sum.b += here.b * here.a;
                    sum.a += here.a;
                }
            guchar *out = pixels + (size_t)py * stride + px * 4;
            double n = samples * samples;
            out[3] = (guchar)std::lround(sum.a / n * 255);
            if (sum.a > 0) {
                out[0] = (guchar)std::lround(sum.r / sum.a * 255);
                out[1] = (guchar)std::lround(sum.g / sum.a * 255);
                out[2] = (guchar)std::lround(sum.b / sum.a * 255);
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }

    GError *error = nullptr;
    if (!gdk_pixbuf_save(icon, argv[3], "png", &error, nullptr)) {
        fprintf(stderr, "%s: %s\n", argv[3], error->message);
        return 1;
    }
    g_object_unref(icon);
    free_earth_texture(map);
    return 0;
}
