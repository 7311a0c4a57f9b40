// What the XML fuzz targets share: a read stream over the fuzzer's bytes and
// a parse that never stops the program on malformed input.
#pragma once

#include "core/referrable.h"
#include "kernel/data.h"
#include "objects/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmo::fuzz {

class InputStream final : public core::referrable_of<IReadData> {
public:
    InputStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const void* GetData() override { return data_; }
    unsigned long GetSize() override { return size_; }
    unsigned long GetPos() override { return position_; }
    void Preload(bool) override {}
    bool Seek(std::int32_t, int) override { return false; }
    unsigned long Read(void* destination, unsigned long count) override
    {
        const unsigned long n = std::min<unsigned long>(count, size_ - position_);
        std::memcpy(destination, data_ + position_, n);
        position_ += n;
        return n;
    }

private:
    const std::uint8_t* data_;
    unsigned long size_;
    unsigned long position_ = 0;
};

// Parses the bytes into `file` the way files written on the player's machine
// are read; false for malformed XML.
inline bool ReadDocument(CXmlFile& file, const std::uint8_t* data, std::size_t size)
{
    // A stream whose data pointer is not null, even for no input.
    static const std::uint8_t nothing = 0;
    return file.TryRead(core::dynamic_interface<IReadData>(new InputStream(size != 0 ? data : &nothing, size)));
}

} // namespace velmo::fuzz
