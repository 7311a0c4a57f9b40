// The format readers behind CBitmapIO::Load and the bounded reading helpers
// they share.  Each reader fills the picture through CBitmapIO::Allocate and
// reports a failure through CBitmapIO::Fail; Load empties the picture after
// any failure.
#pragma once

#include "libbitmapio/BitmapIO.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace bitmapio {

constexpr int kTgaHeaderSize = 18;

bool ReadJpeg(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha, bool alpha_only, int component);
bool ReadJ2k(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha);
bool ReadTga(CBitmapIO& picture, CBitmapIO::CFile& file, const std::uint8_t (&header)[kTgaHeaderSize],
             int default_alpha);
bool ReadDds(CBitmapIO& picture, CBitmapIO::CFile& file);
bool ReadPsd(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha);
bool ReadPng(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha, bool alpha_only);

// Makes the pixels of the picture's row y from `in`, `channels` samples a
// pixel: 1 grey, 2 grey and alpha, 3 red, green and blue, 4 red, green, blue
// and alpha; pixels without alpha get `default_alpha`.  `in` may be the row
// itself (the samples never take more room than the pixels): the pixels are
// made from the right.
void ExpandRow(CBitmapIO& picture, int y, const std::uint8_t* in, int channels, std::uint8_t default_alpha);

// Bytes between the position and the end (0 when the position is past it).
long long Remaining(CBitmapIO::CFile& file);
// Reads exactly `count` bytes; false on a short read.
bool ReadExact(CBitmapIO::CFile& file, void* buffer, long long count);
// Moves `count` bytes on; false when fewer remain.
bool Skip(CBitmapIO::CFile& file, long long count);

// The product of sizes read from a file (none negative), computed without
// overflow: one that does not fit 64 bits comes out as the largest value,
// which every comparison with the data or the limits then refuses.
inline long long SizeProduct(std::initializer_list<long long> factors)
{
    long long product = 1;
    bool overflow = false;
    for (const long long factor : factors) {
        if (factor == 0)
            return 0;
        overflow = __builtin_mul_overflow(product, factor, &product) || overflow;
    }
    return overflow ? std::numeric_limits<long long>::max() : product;
}

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

} // namespace bitmapio
