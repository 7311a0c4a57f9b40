// Turns an encoded picture into plain 32-bit pixels: bytes red, green, blue,
// alpha, rows from the top.  Six formats, recognised by their first bytes, not
// by a file name: PNG, JPEG (JFIF), JPEG 2000 (JP2), PSD, DDS (DXT1 to DXT5
// and uncompressed) and TGA.  A caller may have the pixels decoded straight
// into memory of its own instead, with rows further apart and the bytes of a
// pixel in the order blue, green, red, alpha (CDestination).
//
// Every reader treats its input as hostile: sizes, palette indices, run
// lengths and offsets are checked against the data, and a picture larger than
// kMaxPixels is refused before anything is allocated for it.  A picture that
// does not fit fails the load with one line of text in GetError(); nothing is
// read or written outside a buffer and nothing stops the program.  Nothing
// here logs: the caller decides whether the text is worth a log line.
//
// Not thread-safe per object; separate objects may decode on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CBitmapIO {
public:
    // The byte source of Load.
    class CFile {
    public:
        virtual ~CFile() = default;
        virtual long Read(void* buffer, long count) = 0;
        virtual long Write(const void* buffer, long count) = 0;
        virtual long GetSize() = 0;
        // origin 0: from the start, 1: from the position, 2: the end (the
        // offset is not used); other origins leave the position.
        virtual long Seek(long offset, int origin) = 0;
        virtual long Tell() = 0;
    };

    // Bytes in memory.  Over caller data it neither copies nor frees them;
    // written into, it owns and grows its own block.
    class CMemoryFile : public CFile {
    public:
        CMemoryFile() = default;
        CMemoryFile(const void* data, long size);
        ~CMemoryFile() override;
        CMemoryFile(const CMemoryFile&) = delete;
        CMemoryFile& operator=(const CMemoryFile&) = delete;

        long Read(void* buffer, long count) override;
        // Copies caller data into an owned block first; grows to 128 bytes,
        // then by doubling.
        long Write(const void* buffer, long count) override;
        long GetSize() override { return size_; }
        long Seek(long offset, int origin) override;
        long Tell() override { return position_; }

        const std::uint8_t* GetData() const { return data_; }

    private:
        long size_ = 0;
        long capacity_ = 0;
        long position_ = 0;
        std::uint8_t* data_ = nullptr;
        bool owns_data_ = false;
    };

    // Memory of the caller's that a load decodes into (see SetDestination).
    class CDestination {
    public:
        virtual ~CDestination() = default;
        // Memory for a width x height picture whose rows are `stride` bytes
        // apart (set it; at least width x 4), every byte 0; null when there
        // is none.  The memory stays the destination's: the picture writes
        // into it and forgets it when cleared.
        virtual std::uint8_t* Allocate(int width, int height, std::size_t& stride) = 0;
    };

    // The order of the four bytes of a pixel.
    enum PixelOrder : int {
        ORDER_RGBA = 0,
        ORDER_BGRA = 1, // the 0xAARRGGBB words of a little-endian machine
    };

    // Format numbers.
    enum Format : int {
        FORMAT_NONE = 0,
        FORMAT_JPG = 1,
        FORMAT_J2K = 2,
        FORMAT_TGA = 3,
        FORMAT_DDS = 4,
        FORMAT_PSD = 5,
        FORMAT_PNG = 6,
    };

    // Pictures above this many pixels (256 MiB of output) or wider or taller
    // than kMaxSide are refused.
    static constexpr long long kMaxPixels = 1LL << 26;
    static constexpr int kMaxSide = 32768;

    CBitmapIO() = default;
    CBitmapIO(const CBitmapIO&) = delete;
    CBitmapIO& operator=(const CBitmapIO&) = delete;

    // Where the following loads put their pixels: `destination` (null: memory
    // of the picture's own, rows width x 4 bytes apart) with the bytes of a
    // pixel in `order`.  The destination must outlive the loads.
    void SetDestination(CDestination* destination, PixelOrder order = ORDER_RGBA);

    // Decodes `size` bytes at `data` in place (no copy of the input).
    //   default_alpha: the alpha of every pixel of a picture without alpha
    //     (DDS pictures without alpha get 255).
    //   alpha_only (JPEG and PNG): write the decoded grey level (JPEG: the
    //     colour component numbered `component`, 0 to 2) into the alpha bytes
    //     of the picture already held, which must have the same size.
    bool LoadFromMemory(const void* data, long size, int default_alpha = 255, bool alpha_only = false,
                        int component = 0);
    // Detects the format and runs its reader.  An undetected format leaves the
    // picture as it was; a failed decode leaves it empty.
    bool Load(CFile& file, int default_alpha = 255, bool alpha_only = false, int component = 0);

    // The format of the data at the file's position (FORMAT_NONE when none
    // is recognised); the position is kept.
    static int DetectFormat(CFile& file);
    // "jpg", "j2k", "tga", "dds", "psd", "png"; "" for anything else.
    static const char* GetFormatName(int format);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Height rows of width x 4 bytes, GetStride() bytes apart, in the order
    // set (red, green, blue, alpha unless asked otherwise); null when empty.
    const std::uint8_t* GetPixels() const { return pixels_; }
    std::uint8_t* GetPixels() { return pixels_; }
    std::size_t GetStride() const { return stride_; }
    bool IsEmpty() const { return pixels_ == nullptr; }
    void Clear();

    // Why the last load failed; empty after a success.
    const std::string& GetError() const { return error_; }

    // For the readers: makes the picture width x height (pixels zeroed), or
    // fails with a text when the size is 0, negative or above the limits.
    bool Allocate(long long width, long long height);
    // For the readers: records the reason of a failure; returns false.
    bool Fail(const std::string& text);
    // For the readers: the first pixel of row y, and where red and blue go
    // within a pixel (green is byte 1, alpha byte 3 in either order).
    std::uint8_t* Row(int y) { return pixels_ + static_cast<std::size_t>(y) * stride_; }
    std::uint8_t* PixelAt(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * 4; }
    int RedIndex() const { return order_ == ORDER_BGRA ? 2 : 0; }
    int BlueIndex() const { return order_ == ORDER_BGRA ? 0 : 2; }
    void Put(std::uint8_t* pixel, int red, int green, int blue, int alpha) const
    {
        pixel[RedIndex()] = static_cast<std::uint8_t>(red);
        pixel[1] = static_cast<std::uint8_t>(green);
        pixel[BlueIndex()] = static_cast<std::uint8_t>(blue);
        pixel[3] = static_cast<std::uint8_t>(alpha);
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::unique_ptr<std::uint8_t[]> own_pixels_;
    CDestination* destination_ = nullptr;
    PixelOrder order_ = ORDER_RGBA;
    std::string error_;
};
