// Fuzzes XML parsing through CXmlFile (the non-stopping form used for files
// written on the player's machine), then selections and getters on whatever
// parsed.
#include "core/referrable.h"
#include "kernel/data.h"
#include "objects/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A read stream over the fuzzer's bytes.
class InputStream final : public velmo::core::referrable_of<velmo::IReadData> {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A stream whose data pointer is not null, even for no input.
    static const std::uint8_t nothing = 0;
    velmo::CXmlFile file;
    if (!file.TryRead(velmo::core::dynamic_interface<velmo::IReadData>(new InputStream(size != 0 ? data : &nothing, size))))
        return 0;
    const velmo::CXmlNodeList all = file.SelectNodes("//*");
    for (unsigned i = 0; i < all.GetCount() && i < 64; ++i) {
        const velmo::CXmlNode node = all.GetNode(i);
        std::string text;
        node.QueryText(text);
        node.GetRect2f("rect", {});
        node.GetScale2f("scale", {});
        node.GetHex("color", 0);
        node.GetBool("visible", false);
        node.SelectNodes("Item");
        node.SelectNode("A/B");
    }
    return 0;
}
