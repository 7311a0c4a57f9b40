// TGA reader: grey, colour-mapped, 16-, 24- and 32-bit pictures, raw or
// run-length encoded, in any of the four orientations.
#include "libbitmapio/BitmapIOReaders.h"

#include <cstring>
#include <vector>

namespace bitmapio {

namespace {

// Delivers the file's pixel values one by one, through run-length packets
// when asked.  A packet may run over the end of a row into the next one.
class PixelSource {
public:
    // The source is made once for the whole picture, so a run-length packet's state in left_,
    // repeat_ and value_ carries over row ends into the next row; bytes_per_pixel is depth / 8,
    // from 1 to 4.
    PixelSource(CBitmapIO::CFile& file, int bytes_per_pixel, bool run_length)
        : file_(file), bytes_(bytes_per_pixel), run_length_(run_length)
    {
    }

    // Copies the next value into `value`; false on a short read.
    bool Next(std::uint8_t* value)
    {
        // Without run-length encoding every value is simply the next bytes_ bytes of the file.
        if (!run_length_)
            return ReadExact(file_, value, bytes_);
        // A packet header starts when the last packet is used up: the low 7 bits give the count
        // minus one and the high bit chooses a repeat. For example, 0x83 is a repeat of 4 pixels
        // whose value is read once, and 0x02 is 3 literal values that follow it.
        if (left_ == 0) {
            std::uint8_t packet = 0;
            if (!ReadExact(file_, &packet, 1))
                return false;
            left_ = (packet & 0x7F) + 1;
            repeat_ = (packet & 0x80) != 0;
            // The repeated value is read only once, here, and copied out on each of the packet's
            // calls.
            if (repeat_ && !ReadExact(file_, value_, bytes_))
                return false;
        }
        // This counts the current call against the packet, whether its values repeat or are
        // literal.
        --left_;
        if (repeat_) {
            std::memcpy(value, value_, static_cast<std::size_t>(bytes_));
            return true;
        }
        return ReadExact(file_, value, bytes_);
    }

private:
    CBitmapIO::CFile& file_;
    int bytes_;
    bool run_length_;
    int left_ = 0;
    bool repeat_ = false;
    // Four bytes hold the largest value, a 32-bit pixel.
    std::uint8_t value_[4] = {};
};

void From16(const CBitmapIO& picture, const std::uint8_t* value, int alpha, std::uint8_t* pixel)
{
    // Bits 10 to 14 are red, 5 to 9 green and 0 to 4 blue. Each is shifted left by 3, so 0x7FFF
    // gives 248, 248, 248, and bit 15 is ignored.
    const unsigned word = Le16(value);
    picture.Put(pixel, ((word >> 10) & 0x1F) << 3, ((word >> 5) & 0x1F) << 3, (word & 0x1F) << 3, alpha);
}

// Reads the colour map into `map` (entries beyond it stay transparent black).
bool ReadColorMap(CBitmapIO& picture, CBitmapIO::CFile& file, int entries, int entry_bits, int default_alpha,
                  std::uint8_t (&map)[256][4])
{
    if (entries > 256)
        return picture.Fail("colour map of more than 256 entries");
    // 15-bit entries take 2 bytes like 16-bit ones; 24 and 32 bits take 3 and 4.
    const int entry_bytes = entry_bits == 15 ? 2 : entry_bits / 8;
    if (entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32)
        return picture.Fail("colour map entries of " + std::to_string(entry_bits) + " bits");
    // The whole 256-entry map is cleared, so pixel indices past the entries read from the file
    // give zeros.
    std::memset(map, 0, sizeof map);
    for (int i = 0; i < entries; ++i) {
        std::uint8_t entry[4] = {};
        if (!ReadExact(file, entry, entry_bytes))
            return picture.Fail("truncated colour map");
        if (entry_bytes == 2)
            From16(picture, entry, default_alpha, map[i]);
        else
            picture.Put(map[i], entry[2], entry[1], entry[0], entry_bytes == 4 ? entry[3] : default_alpha);
    }
    return true;
}

} // namespace

bool ReadTga(CBitmapIO& picture, CBitmapIO::CFile& file, const std::uint8_t (&header)[kTgaHeaderSize],
             int default_alpha)
{
    const int id_length = header[0];
    const int map_type = header[1];
    const int image_type = header[2];
    const int map_length = Le16(header + 5);
    const int map_entry_bits = header[7];
    // Width and height are taken as signed 16-bit values.
    const int width = static_cast<std::int16_t>(Le16(header + 12));
    const int height = static_cast<std::int16_t>(Le16(header + 14));
    const int depth = header[16];
    const int descriptor = header[17];
    // Bit 3 of the image type marks run-length data, and low bits equal to 3 mean grey.
    const bool run_length = (image_type & 8) != 0;
    const bool grey = (image_type & 7) == 3;
    // Any 8-bit picture that is not grey is read through the colour map.
    const bool mapped = depth == 8 && !grey;
    const int bytes_per_pixel = depth / 8;

    // The identification field comes before the colour map and is not used.
    if (!Skip(file, id_length))
        return picture.Fail("truncated image identification");
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return picture.Fail("pixel depth " + std::to_string(depth));

    std::uint8_t map[256][4];
    if (mapped) {
        if (!ReadColorMap(picture, file, map_length, map_entry_bits, default_alpha, map))
            return false;
    } else if (map_type != 0) {
        // A colour map that the pixels do not use still sits before them.
        const int entry_bytes = map_entry_bits == 15 ? 2 : (map_entry_bits + 7) / 8;
        if (!Skip(file, static_cast<long long>(map_length) * entry_bytes))
            return picture.Fail("truncated colour map");
    }

    // Each packet gives at most 128 pixels, so the data bounds the size
    // before anything is allocated.
    const long long pixels = static_cast<long long>(width) * height;
    // For example, 1000 pixels at 3 bytes need at least (1000 + 127) / 128 = 8 packets of 1 + 3
    // bytes, or 32 bytes, when run-length encoded, and 3000 bytes when raw.
    const long long least_bytes = run_length ? (pixels + 127) / 128 * (1 + bytes_per_pixel) : pixels * bytes_per_pixel;
    if (least_bytes > Remaining(file))
        return picture.Fail("truncated pixel data");
    if (!picture.Allocate(width, height))
        return false;

    const bool right_to_left = (descriptor & 0x10) != 0;
    // With neither bit set, the file's first row is the bottom one, y = height - 1, read left to
    // right.
    const bool top_to_bottom = (descriptor & 0x20) != 0;
    PixelSource source(file, bytes_per_pixel, run_length);
    for (int row = 0; row < height; ++row) {
        const int y = top_to_bottom ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = right_to_left ? width - 1 - column : column;
            std::uint8_t* pixel = picture.PixelAt(x, y);
            std::uint8_t value[4];
            // Values come in file order, and x and y place each one in the picture.
            if (!source.Next(value))
                return picture.Fail("truncated pixel data");
            switch (depth) {
            case 8:
                if (grey)
                    picture.Put(pixel, value[0], value[0], value[0], default_alpha);
                else
                    std::memcpy(pixel, map[value[0]], 4);
                break;
            case 16:
                From16(picture, value, default_alpha, pixel);
                break;
            default:
                // 24- and 32-bit values are stored blue, green, red, then alpha.
                picture.Put(pixel, value[2], value[1], value[0], depth == 32 ? value[3] : default_alpha);
                break;
            }
        }
    }
    return true;
}

} // namespace bitmapio
