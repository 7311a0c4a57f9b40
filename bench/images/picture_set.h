// A set of pictures like those a game ships and a player adds: photos (PNG
// and JPEG) and art (backgrounds without alpha, sprite sheets with it), from
// icons to 2100 x 2100, most sizes not powers of two.  The set is made the
// same for every run (fixed seeds), written as files into a fresh temporary
// folder, and the folder is removed again with the set.  The plain library
// decoders the engine is measured against live here too.
#pragma once

#include "png_pictures.h"

#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bench_images {

// A smooth random field: random values on a lattice `cell` pixels apart,
// blended between lattice points with a smooth step.
class ValueNoise {
public:
    ValueNoise(int width, int height, int cell, std::mt19937& random)
        : cell_(cell), columns_(width / cell + 2), values_(static_cast<std::size_t>(columns_) * (height / cell + 2))
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (float& value : values_)
            value = unit(random);
    }

    float At(int x, int y) const
    {
        const int column = x / cell_, row = y / cell_;
        const float fx = Smooth(static_cast<float>(x % cell_) / cell_);
        const float fy = Smooth(static_cast<float>(y % cell_) / cell_);
        const float top = Lerp(Value(column, row), Value(column + 1, row), fx);
        const float bottom = Lerp(Value(column, row + 1), Value(column + 1, row + 1), fx);
        return Lerp(top, bottom, fy);
    }

private:
    static float Smooth(float t) { return t * t * (3 - 2 * t); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    float Value(int column, int row) const { return values_[static_cast<std::size_t>(row) * columns_ + column]; }

    int cell_;
    int columns_;
    std::vector<float> values_;
};

// A photo: a lit scene falling from one colour to another, structure at
// several scales (hills, foliage, grain) in brightness and colour, a few soft
// objects, and the sensor's noise.  As PNG it takes two to three bytes a
// pixel, as real photos do.
inline std::vector<Colour> PaintPhoto(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    const Colour top = RandomColour(random);
    const Colour bottom = RandomColour(random);
    struct Octave {
        ValueNoise noise;
        float amplitude;
    };
    std::vector<Octave> brightness, tint;
    for (const auto& [cell, amplitude] : {std::pair{311, 0.22f}, {97, 0.12f}, {23, 0.07f}, {5, 0.04f}}) {
        brightness.push_back({ValueNoise(width, height, cell, random), amplitude});
        tint.push_back({ValueNoise(width, height, cell * 2 + 1, random), amplitude * 0.5f});
    }
    struct Blob {
        float x, y, radius;
        Colour colour;
    };
    std::vector<Blob> blobs;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 6; ++i)
        blobs.push_back({unit(random) * width, unit(random) * height, (0.05f + 0.15f * unit(random)) * height,
                         RandomColour(random)});
    std::normal_distribution<float> grain(0.0f, 0.012f);

    std::vector<Colour> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour c = Mix(top, bottom, (y + 0.5f) / height);
            for (const Blob& b : blobs) {
                const float distance = std::hypot(x - b.x, y - b.y) / b.radius;
                if (distance < 1.5f)
                    c = Mix(c, b.colour, std::clamp(1.5f - distance, 0.0f, 1.0f) * 0.8f);
            }
            float light = 0, warm = 0;
            for (const Octave& o : brightness)
                light += o.noise.At(x, y) * o.amplitude;
            for (const Octave& o : tint)
                warm += o.noise.At(x, y) * o.amplitude;
            c = {c.r + light + warm + grain(random), c.g + light + grain(random), c.b + light - warm + grain(random), 1};
            picture[static_cast<std::size_t>(y) * width + x] = c;
        }
    }
    return picture;
}

// RGBA bytes as a baseline JPEG (JFIF) of `quality`.
inline Bytes EncodeJpeg(const Bytes& rgba, int width, int height, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgba[static_cast<std::size_t>(info.next_scanline) * width * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

enum class Look { photo, background, sprites };

struct SetPicture {
    Look look;
    int width, height;
    bool jpeg;
};

// The mix: a third photos, the rest art; about one picture in eight is
// 2 megapixels or more.  Sprite sheets carry alpha, so they are PNG only.
constexpr SetPicture kSet[] = {
    {Look::photo, 2100, 2100, false},      {Look::photo, 2100, 1400, true},  {Look::photo, 1920, 1080, false},
    {Look::photo, 1920, 1080, true},       {Look::photo, 1600, 1200, true},  {Look::photo, 1280, 720, false},
    {Look::photo, 1280, 960, true},        {Look::photo, 1024, 683, true},   {Look::photo, 800, 600, false},
    {Look::photo, 800, 533, true},         {Look::photo, 640, 480, false},   {Look::photo, 512, 512, false},
    {Look::photo, 300, 200, true},         {Look::photo, 256, 256, false},   {Look::background, 2100, 2100, false},
    {Look::background, 1366, 768, false},  {Look::background, 1024, 768, false}, {Look::background, 1024, 768, true},
    {Look::background, 800, 600, false},   {Look::background, 640, 480, false},  {Look::background, 480, 320, false},
    {Look::sprites, 2048, 1024, false},    {Look::sprites, 1500, 1500, false},   {Look::sprites, 1024, 1024, false},
    {Look::sprites, 1000, 700, false},     {Look::sprites, 800, 600, false},     {Look::sprites, 600, 400, false},
    {Look::sprites, 480, 320, false},      {Look::sprites, 300, 200, false},     {Look::sprites, 256, 128, false},
    {Look::sprites, 200, 100, false},      {Look::sprites, 128, 128, false},     {Look::sprites, 100, 100, false},
    {Look::sprites, 64, 64, false},        {Look::sprites, 48, 32, false},       {Look::sprites, 30, 30, false},
};
constexpr int kSetCount = static_cast<int>(sizeof kSet / sizeof kSet[0]);

inline const char* LookName(Look look)
{
    return look == Look::photo ? "photo" : look == Look::background ? "background" : "sprites";
}

// The encoded file of set picture `index`.
inline Bytes MakeSetPicture(int index)
{
    const SetPicture& p = kSet[index];
    const unsigned seed = 101u + static_cast<unsigned>(index);
    const std::vector<Colour> painted = p.look == Look::photo        ? PaintPhoto(p.width, p.height, seed)
                                        : p.look == Look::background ? PaintBackground(p.width, p.height, seed)
                                                                     : PaintSpriteSheet(p.width, p.height, seed);
    const Bytes rgba = ToBytes(painted);
    return p.jpeg ? EncodeJpeg(rgba, p.width, p.height, 90)
                  : bench::EncodePng(rgba, p.width, p.height, p.look == Look::sprites);
}

// The set as files in a temporary folder of its own, removed with the set.
class PictureFiles {
public:
    PictureFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-pictures-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        for (int i = 0; i < kSetCount; ++i) {
            const Bytes file = MakeSetPicture(i);
            const auto path = folder_ / (std::to_string(i) + (kSet[i].jpeg ? ".jpg" : ".png"));
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                        static_cast<std::streamsize>(file.size()));
            paths_.push_back(path);
            bytes_ += file.size();
        }
    }
    ~PictureFiles()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    bool Made() const { return static_cast<int>(paths_.size()) == kSetCount; }
    std::size_t TotalBytes() const { return bytes_; }
    // The bytes of picture `index`, read from its file.
    Bytes Read(int index) const
    {
        std::ifstream file(paths_[static_cast<std::size_t>(index)], std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> paths_;
    std::size_t bytes_ = 0;
};

// Plain libjpeg, straight to RGBA bytes in `pixels`; the width and height
// come back.
inline bool PlainDecodeJpeg(const Bytes& jpeg, Bytes& pixels, int& width, int& height)
{
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    } errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1); };
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[static_cast<std::size_t>(info.output_scanline) * width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Plain libpng or libjpeg by the file's first bytes, straight to RGBA bytes.
inline bool PlainDecodeAny(const Bytes& file, Bytes& pixels, int& width, int& height)
{
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8)
        return PlainDecodeJpeg(file, pixels, width, height);
    return PlainDecode(file, pixels, width, height);
}

} // namespace bench_images
