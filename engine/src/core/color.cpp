// Colour packing.  The arithmetic is that of the original packing on purpose:
// truncation, no clamping, bytes added rather than masked.
#include "core/color.h"

#include <cmath>

namespace velmo::core {

namespace {

float byte_to_channel(std::uint32_t packed, int shift)
{
    return static_cast<float>(static_cast<double>((packed >> shift) & 0xFFu) / 255.0);
}

// channel * 255 truncated toward zero.  Values that no int can hold (and NaN)
// give 0 instead of undefined behaviour; in-range values carry as documented.
std::uint32_t channel_to_bits(float channel)
{
    const float scaled = channel * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
}

std::uint32_t pack(float high, float mid_high, float mid_low, float low)
{
    return (channel_to_bits(high) << 24) + (channel_to_bits(mid_high) << 16) + (channel_to_bits(mid_low) << 8) +
           channel_to_bits(low);
}

void clamp_channel(float& c)
{
    if (c < 0.0f)
        c = 0.0f;
    else if (c > 1.0f)
        c = 1.0f;
}

} // namespace

color4f::color4f(std::uint32_t argb)
    : r(byte_to_channel(argb, 16)), g(byte_to_channel(argb, 8)), b(byte_to_channel(argb, 0)),
      a(byte_to_channel(argb, 24))
{
}

color4f color4f::from_abgr(std::uint32_t abgr)
{
    color4f c;
    c.r = byte_to_channel(abgr, 0);
    c.g = byte_to_channel(abgr, 8);
    c.b = byte_to_channel(abgr, 16);
    c.a = byte_to_channel(abgr, 24);
    return c;
}

std::uint32_t color4f::to_argb() const
{
    return pack(a, r, g, b);
}

std::uint32_t color4f::to_abgr() const
{
    return pack(a, b, g, r);
}

color4f& color4f::clamp()
{
    clamp_channel(r);
    clamp_channel(g);
    clamp_channel(b);
    clamp_channel(a);
    return *this;
}

} // namespace velmo::core
