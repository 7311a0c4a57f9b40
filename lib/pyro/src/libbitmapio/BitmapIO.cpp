// The picture, the memory byte source, format detection and the bounded
// reading helpers the readers share.
#include "libbitmapio/BitmapIO.h"
#include "libbitmapio/BitmapIOReaders.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// CMemoryFile

CBitmapIO::CMemoryFile::CMemoryFile(const void* data, long size)
    : size_(data != nullptr && size > 0 ? size : 0),
      capacity_(size_),
      data_(static_cast<std::uint8_t*>(const_cast<void*>(data)))
{
}

// Only a buffer grown by Write is freed; the bytes handed to the constructor are borrowed.
CBitmapIO::CMemoryFile::~CMemoryFile()
{
    if (owns_data_)
        delete[] data_;
}

// Copies at most the bytes between the position and the end; a position at or past the end, or a
// negative one left by Seek, reads nothing and returns 0.
long CBitmapIO::CMemoryFile::Read(void* buffer, long count)
{
    const long available = std::min(count, size_ - position_);
    if (available <= 0 || position_ < 0)
        return 0;
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(available));
    position_ += available;
    return available;
}

long CBitmapIO::CMemoryFile::Write(const void* buffer, long count)
{
    if (count <= 0 || position_ < 0)
        return 0;
    const long end = position_ + count;
    // The first write always copies borrowed bytes into an owned buffer, so the caller's data
    // never changes. Capacity starts at the larger of 128 and the current capacity, then doubles
    // until the write fits: with 100 bytes and a write ending at 300, 128 becomes 256 and then
    // 512.
    if (!owns_data_ || end > capacity_) {
        long capacity = std::max(capacity_, 128L);
        while (capacity < end)
            capacity *= 2;
        auto* grown = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity)];
        // When the allocation fails, nothing is written and the old buffer stays in use.
        if (grown == nullptr)
            return 0;
        if (size_ > 0)
            std::memcpy(grown, data_, static_cast<std::size_t>(size_));
        if (owns_data_)
            delete[] data_;
        data_ = grown;
        capacity_ = capacity;
        owns_data_ = true;
    }
    // A position past the end leaves a gap: fill it rather than expose old bytes.
    if (position_ > size_)
        std::memset(data_ + size_, 0, static_cast<std::size_t>(position_ - size_));
    std::memcpy(data_ + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    // A write inside the data overwrites it without shrinking; a write past the end grows the size
    // to the write's end.
    size_ = std::max(size_, end);
    return count;
}

// Origin 0 sets the position from the start, 1 moves it from the current position, and 2 goes to
// the end whatever the offset; any other origin keeps the position. No bound is applied here.
long CBitmapIO::CMemoryFile::Seek(long offset, int origin)
{
    switch (origin) {
    case 0:
        position_ = offset;
        break;
    case 1:
        position_ += offset;
        break;
    case 2:
        position_ = size_;
        break;
    default:
        break;
    }
    return position_;
}

// ---------------------------------------------------------------------------
// Shared reading helpers

namespace bitmapio {

// The bytes left between the position and the size, or 0 when the position is negative or past the
// end, so the helpers below refuse any count they cannot fully meet.
long long Remaining(CBitmapIO::CFile& file)
{
    const long long position = file.Tell();
    const long long size = file.GetSize();
    return position >= 0 && size > position ? size - position : 0;
}

// Fails without reading when fewer than count bytes remain, so a reader never gets a partly filled
// buffer; a count of 0 succeeds without calling Read.
bool ReadExact(CBitmapIO::CFile& file, void* buffer, long long count)
{
    if (count < 0 || count > Remaining(file))
        return false;
    return count == 0 || file.Read(buffer, static_cast<long>(count)) == count;
}

// Checked against the remaining bytes, so a reader cannot skip beyond the data.
bool Skip(CBitmapIO::CFile& file, long long count)
{
    if (count < 0 || count > Remaining(file))
        return false;
    file.Seek(static_cast<long>(count), 1);
    return true;
}

// Widens a row of 1 to 4 channel samples into the picture's 4-byte pixels, in place when in points
// at the row itself.
void ExpandRow(CBitmapIO& picture, int y, const std::uint8_t* in, int channels, std::uint8_t default_alpha)
{
    std::uint8_t* out = picture.Row(y);
    const int red = picture.RedIndex();
    const int blue = picture.BlueIndex();
    // Each pixel's samples are read before its four bytes are written, and
    // the bytes of a pixel never reach the samples of the pixels left of it.
    switch (channels) {
    case 1:
    case 2:
        // The loop runs from the rightmost pixel. Pixel x is written from byte 4x, never before
        // its input at channels times x, and right of any input still unread, so a shared row is
        // never overwritten early.
        for (int x = picture.GetWidth() - 1; x >= 0; --x) {
            const std::uint8_t grey = in[x * channels];
            // One channel gives grey with the default alpha; two channels carry the pixel's own
            // alpha.
            const std::uint8_t alpha = channels == 2 ? in[x * 2 + 1] : default_alpha;
            std::uint8_t* pixel = out + x * 4;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = alpha;
        }
        break;
    case 3:
        for (int x = picture.GetWidth() - 1; x >= 0; --x) {
            const std::uint8_t r = in[x * 3];
            const std::uint8_t g = in[x * 3 + 1];
            const std::uint8_t b = in[x * 3 + 2];
            std::uint8_t* pixel = out + x * 4;
            pixel[red] = r;
            pixel[1] = g;
            pixel[blue] = b;
            pixel[3] = default_alpha;
        }
        break;
    case 4:
        // With red at index 0 the samples already match the picture's order, so the row is only
        // moved, or left alone when it is already in place.
        if (red == 0) {
            if (in != out)
                std::memmove(out, in, static_cast<std::size_t>(picture.GetWidth()) * 4);
            break;
        }
        for (int x = picture.GetWidth() - 1; x >= 0; --x) {
            // Red and blue are read before any write because, in place, they share bytes with the
            // red and blue slots about to be swapped.
            const std::uint8_t r = in[x * 4];
            const std::uint8_t b = in[x * 4 + 2];
            std::uint8_t* pixel = out + x * 4;
            pixel[3] = in[x * 4 + 3];
            pixel[1] = in[x * 4 + 1];
            pixel[red] = r;
            pixel[blue] = b;
        }
        break;
    default:
        break;
    }
}

} // namespace bitmapio

// ---------------------------------------------------------------------------
// The picture

void CBitmapIO::Clear()
{
    own_pixels_.reset();
    pixels_ = nullptr;
    stride_ = 0;
    width_ = 0;
    height_ = 0;
}

void CBitmapIO::SetDestination(CDestination* destination, PixelOrder order)
{
    destination_ = destination;
    order_ = order;
}

bool CBitmapIO::Fail(const std::string& text)
{
    // Keeps only the first failure's text, and always returns false so callers can return its
    // result directly.
    if (error_.empty())
        error_ = text;
    return false;
}

bool CBitmapIO::Allocate(long long width, long long height)
{
    // The sides are long long, and their product is formed only after both pass kMaxSide, so the
    // kMaxPixels test comes before any cast to int.
    if (width <= 0 || height <= 0)
        return Fail("empty picture");
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return Fail("picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    const auto row_bytes = static_cast<std::size_t>(width) * 4;
    // The old pixels are released before new ones are requested, so a failed allocation leaves an
    // empty picture.
    Clear();
    if (destination_ != nullptr) {
        std::size_t stride = row_bytes;
        pixels_ = destination_->Allocate(static_cast<int>(width), static_cast<int>(height), stride);
        // A destination may give a stride wider than 4 bytes per pixel but never a narrower one,
        // since each row must hold width pixels.
        if (pixels_ == nullptr || stride < row_bytes) {
            pixels_ = nullptr;
            return Fail("out of memory");
        }
        stride_ = stride;
    } else {
        // Owned pixels start zeroed, so any row a reader leaves unwritten is transparent black.
        own_pixels_.reset(new (std::nothrow) std::uint8_t[row_bytes * static_cast<std::size_t>(height)]());
        if (!own_pixels_)
            return Fail("out of memory");
        pixels_ = own_pixels_.get();
        stride_ = row_bytes;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

const char* CBitmapIO::GetFormatName(int format)
{
    static const struct {
        int format;
        const char* name;
    } names[] = {
        {FORMAT_PSD, "psd"}, {FORMAT_PNG, "png"}, {FORMAT_TGA, "tga"},
        {FORMAT_JPG, "jpg"}, {FORMAT_J2K, "j2k"}, {FORMAT_DDS, "dds"},
    };
    for (const auto& entry : names) {
        if (entry.format == format)
            return entry.name;
    }
    // An empty name for a format not in the table.
    return "";
}

namespace {

// The TGA test of detection: a plausible pixel depth and a positive size.
// The header stays read for the reader.
bool LooksLikeTga(const std::uint8_t (&header)[bitmapio::kTgaHeaderSize])
{
    const int depth = header[16];
    // The little-endian 16-bit sizes are read as signed, so a value with the high bit set is not
    // positive and fails the test.
    const auto width = static_cast<std::int16_t>(bitmapio::Le16(header + 12));
    const auto height = static_cast<std::int16_t>(bitmapio::Le16(header + 14));
    return (depth == 8 || depth == 16 || depth == 24 || depth == 32) && width > 0 && height > 0;
}

int DetectSignature(CBitmapIO::CFile& file)
{
    std::uint8_t first[4];
    std::uint8_t second[4];
    const long start = file.Tell();
    // Eight bytes are needed; the position is restored even when they are not all there, so
    // detection never moves the file.
    const bool complete = file.Read(first, 4) == 4 && file.Read(second, 4) == 4;
    file.Seek(start, 0);
    if (!complete)
        return CBitmapIO::FORMAT_NONE;
    if (std::memcmp(first, "\x89PNG", 4) == 0)
        return CBitmapIO::FORMAT_PNG;
    // Only JPEG files whose first segment is the JFIF one.
    if (std::memcmp(first, "\xFF\xD8\xFF\xE0", 4) == 0)
        return CBitmapIO::FORMAT_JPG;
    if (std::memcmp(first, "8BPS", 4) == 0)
        return CBitmapIO::FORMAT_PSD;
    if (std::memcmp(first, "DDS ", 4) == 0)
        return CBitmapIO::FORMAT_DDS;
    // The type of the JPEG 2000 signature box.
    if (std::memcmp(second, "jP  ", 4) == 0)
        return CBitmapIO::FORMAT_J2K;
    return CBitmapIO::FORMAT_NONE;
}

} // namespace

int CBitmapIO::DetectFormat(CFile& file)
{
    const int format = DetectSignature(file);
    if (format != FORMAT_NONE)
        return format;
    // Files with no matching signature fall back to the TGA header test.
    std::uint8_t header[bitmapio::kTgaHeaderSize];
    const long start = file.Tell();
    // A file shorter than the header is not TGA; either way the position is restored.
    const bool tga = bitmapio::ReadExact(file, header, sizeof header) && LooksLikeTga(header);
    file.Seek(start, 0);
    return tga ? FORMAT_TGA : FORMAT_NONE;
}

bool CBitmapIO::LoadFromMemory(const void* data, long size, int default_alpha, bool alpha_only, int component)
{
    CMemoryFile file(data, size);
    return Load(file, default_alpha, alpha_only, component);
}

bool CBitmapIO::Load(CFile& file, int default_alpha, bool alpha_only, int component)
{
    error_.clear();
    // Out-of-range alphas are clamped: 300 becomes 255 and -5 becomes 0.
    default_alpha = std::clamp(default_alpha, 0, 255);
    const int format = DetectFormat(file);
    bool loaded = false;
    switch (format) {
    case FORMAT_PNG:
        loaded = bitmapio::ReadPng(*this, file, default_alpha, alpha_only);
        break;
    case FORMAT_JPG:
        loaded = bitmapio::ReadJpeg(*this, file, default_alpha, alpha_only, component);
        break;
    case FORMAT_PSD:
        loaded = bitmapio::ReadPsd(*this, file, default_alpha);
        break;
    case FORMAT_DDS:
        loaded = bitmapio::ReadDds(*this, file);
        break;
    case FORMAT_J2K:
        loaded = bitmapio::ReadJ2k(*this, file, default_alpha);
        break;
    case FORMAT_TGA: {
        std::uint8_t header[bitmapio::kTgaHeaderSize];
        // Detection rewound the file, so the header is read again and the TGA reader starts just
        // past it.
        bitmapio::ReadExact(file, header, sizeof header);
        loaded = bitmapio::ReadTga(*this, file, header, default_alpha);
        break;
    }
    default:
        // An unknown format returns here, so its message gets no format prefix.
        return Fail("unknown picture format");
    }
    if (!loaded) {
        // A failed reader may leave part of a picture, so it is dropped and a failed Load always
        // leaves an empty one.
        Clear();
        std::string reason = error_.empty() ? std::string("broken picture") : error_;
        // The format's name goes before the reason, as in "png: broken picture" when the reader
        // left no text.
        error_ = std::string(GetFormatName(format)) + ": " + reason;
    }
    return loaded;
}
