// A read stream over bytes the caller keeps alive, and a document read
// through it under a file name, for tests of what reports name the file.
#pragma once

#include "core/referrable.h"
#include "kernel/data.h"
#include "objects/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace velmo::test {

class MemoryStream final : public core::referrable_of<IReadData> {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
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

// `text` parsed as the content of the file `name`.
inline core::dynamic_interface<CXmlFile> NamedDocument(const std::string& text, const char* name)
{
    return core::dynamic_interface<CXmlFile>(new CXmlFile(
        core::dynamic_interface<IReadData>(
            new MemoryStream(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
        name));
}

} // namespace velmo::test
