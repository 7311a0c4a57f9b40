// The pictures the image benchmarks decode, and the plain libpng decoding
// they are measured against.  The pictures are made here and look like the
// game's art, not like noise: flat areas, gradients and anti-aliased edges
// (backgrounds without alpha, sprite sheets with it), at sizes that are not
// powers of two.  Such PNG files take about a tenth of a byte per pixel,
// so decoding does not hide what happens around it.
#pragma once

#include "support/png_encode.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench_images {

using Bytes = std::vector<std::uint8_t>;

struct Colour {
    float r, g, b, a;
};

inline Colour Mix(const Colour& from, const Colour& to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// `over` laid on `under` with coverage `t` (0 to 1) times its own alpha.
inline Colour Over(const Colour& under, const Colour& over, float t)
{
    const float a = over.a * t;
    const float out = a + under.a * (1 - a);
    if (out <= 0)
        return {0, 0, 0, 0};
    const auto channel = [&](float o, float u) { return (o * a + u * under.a * (1 - a)) / out; };
    return {channel(over.r, under.r), channel(over.g, under.g), channel(over.b, under.b), out};
}

// Coverage of a pixel by a shape whose signed distance (negative inside)
// at the pixel's centre is `distance`: a one-pixel anti-aliased edge.
inline float Coverage(float distance)
{
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

inline Colour RandomColour(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.1f, 0.95f);
    return {unit(random), unit(random), unit(random), 1};
}

// RGBA bytes of a painted picture.
inline Bytes ToBytes(const std::vector<Colour>& picture)
{
    Bytes rgba(picture.size() * 4);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const Colour& c = picture[i];
        const float values[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k)
            rgba[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(values[k], 0.0f, 1.0f) * 255));
    }
    return rgba;
}

inline Bytes EncodePng(int width, int height, bool alpha, const std::vector<Colour>& picture)
{
    return bench::EncodePng(ToBytes(picture), width, height, alpha);
}

// A background: a sky falling from one colour to another, a sun, rolling
// hills in flat colours with a light gradient, and blocky buildings with
// rows of windows.
inline std::vector<Colour> PaintBackground(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    const Colour sky_top = RandomColour(random);
    const Colour sky_bottom = RandomColour(random);
    const float sun_x = width * 0.7f, sun_y = height * 0.25f, sun_radius = height * 0.1f;
    const Colour sun{1.0f, 0.9f, 0.5f, 1};
    struct Hill {
        float base, amplitude, wavelength, phase;
        Colour colour;
    };
    std::vector<Hill> hills;
    for (int i = 0; i < 3; ++i)
        hills.push_back({height * (0.55f + 0.12f * i), height * 0.06f, width * (0.3f + 0.2f * i),
                         static_cast<float>(random() % 100), RandomColour(random)});
    struct Building {
        float left, right, top;
        Colour colour;
    };
    std::vector<Building> buildings;
    for (float x = width * 0.05f; x < width * 0.9f; x += width * 0.12f)
        buildings.push_back({x, x + width * 0.08f, height * (0.35f + 0.2f * (random() % 100) / 100.0f),
                             RandomColour(random)});
    const Colour window{1.0f, 0.95f, 0.6f, 1};

    std::vector<Colour> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            Colour c = Mix(sky_top, sky_bottom, py / height);
            c = Over(c, sun, Coverage(std::hypot(px - sun_x, py - sun_y) - sun_radius));
            for (const Building& b : buildings) {
                const float inside = std::max({b.left - px, px - b.right, b.top - py});
                if (inside > 1)
                    continue;
                c = Over(c, b.colour, Coverage(inside));
                const bool lit = std::fmod(px - b.left, 12.0f) > 6 && std::fmod(py - b.top, 16.0f) > 8 &&
                                 px > b.left + 3 && px < b.right - 3 && py > b.top + 4;
                if (lit)
                    c = window;
            }
            for (const Hill& h : hills) {
                const float edge = h.base + h.amplitude * std::sin(px / h.wavelength * 6.2832f + h.phase);
                const Colour shade = Mix(h.colour, Colour{0, 0, 0, 1}, std::clamp((py - h.base) / height, 0.0f, 0.3f));
                c = Over(c, shade, Coverage(edge - py));
            }
            picture[static_cast<std::size_t>(y) * width + x] = c;
        }
    }
    return picture;
}

inline Bytes MakeBackground(int width, int height, unsigned seed)
{
    return EncodePng(width, height, false, PaintBackground(width, height, seed));
}

// A sprite sheet: a grid of frames on a transparent ground, each a round
// shape with a soft gradient, a dark anti-aliased outline and a highlight,
// growing from frame to frame as an animation does.
inline std::vector<Colour> PaintSpriteSheet(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    constexpr int kCell = 100;
    const Colour body_light = RandomColour(random);
    const Colour body_dark = Mix(body_light, Colour{0, 0, 0, 1}, 0.5f);
    const Colour outline{0.1f, 0.08f, 0.12f, 1};
    const Colour highlight{1, 1, 1, 0.7f};

    std::vector<Colour> picture(static_cast<std::size_t>(width) * height, Colour{0, 0, 0, 0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cell_x = x / kCell, cell_y = y / kCell;
            const int frame = cell_y * (width / kCell + 1) + cell_x;
            const float cx = cell_x * kCell + kCell / 2.0f, cy = cell_y * kCell + kCell / 2.0f;
            const float radius = kCell * (0.2f + 0.015f * (frame % 10));
            const float px = x + 0.5f, py = y + 0.5f;
            const float distance = std::hypot(px - cx, (py - cy) * 1.2f) - radius;
            Colour c{0, 0, 0, 0};
            const Colour body = Mix(body_light, body_dark, std::clamp((py - cy + radius) / (2 * radius), 0.0f, 1.0f));
            c = Over(c, outline, Coverage(distance - 2));
            c = Over(c, body, Coverage(distance + 2));
            c = Over(c, highlight, Coverage(std::hypot(px - cx + radius * 0.35f, py - cy + radius * 0.4f) - radius * 0.2f));
            picture[static_cast<std::size_t>(y) * width + x] = c;
        }
    }
    return picture;
}

inline Bytes MakeSpriteSheet(int width, int height, unsigned seed)
{
    return EncodePng(width, height, true, PaintSpriteSheet(width, height, seed));
}

struct PictureSpec {
    int width, height;
    bool alpha;
};

// Sprite sheets with alpha and backgrounds without, 300 x 200 to 1024 x 768.
constexpr PictureSpec kPictureSpecs[] = {
    {300, 200, true}, {480, 320, true}, {640, 480, false}, {800, 600, true}, {1024, 768, false},
};
constexpr int kPictureCount = static_cast<int>(sizeof kPictureSpecs / sizeof kPictureSpecs[0]);

// Picture `index` of the set, 0 to kPictureCount - 1; made once per process.
inline const Bytes& Picture(int index)
{
    static const std::vector<Bytes> pictures = [] {
        std::vector<Bytes> made;
        for (int i = 0; i < kPictureCount; ++i) {
            const PictureSpec& spec = kPictureSpecs[i];
            made.push_back(spec.alpha ? MakeSpriteSheet(spec.width, spec.height, 11u + i)
                                      : MakeBackground(spec.width, spec.height, 11u + i));
        }
        return made;
    }();
    return pictures[static_cast<std::size_t>(index)];
}

// PNG bytes per pixel over the whole set.
inline double BytesPerPixel()
{
    double bytes = 0, pixels = 0;
    for (int i = 0; i < kPictureCount; ++i) {
        bytes += static_cast<double>(Picture(i).size());
        pixels += static_cast<double>(kPictureSpecs[i].width) * kPictureSpecs[i].height;
    }
    return bytes / pixels;
}

// Plain libpng, straight to RGBA bytes in `pixels`: the baseline.  The
// picture's width and height come back.
inline bool PlainDecode(const Bytes& png, Bytes& pixels, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

inline bool PlainDecode(const Bytes& png, Bytes& pixels)
{
    int width = 0, height = 0;
    return PlainDecode(png, pixels, width, height);
}

} // namespace bench_images
