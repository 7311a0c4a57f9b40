// The growable byte block.
#include "core/buffer.h"

#include <algorithm>
#include <cstring>

namespace velmo::core {

buffer::buffer(std::uint64_t size, std::uint64_t reserve)
{
    // Allocates the larger of the two so reserve capacity exists from the start, then sets the
    // visible size back to size; for example (4, 16) gives capacity 16 and size 4.
    resize(std::max(size, reserve), false);
    size_ = size;
}

buffer::~buffer()
{
    clear();
}

std::uint8_t* buffer::resize(std::uint64_t size, bool keep)
{
    // A size that fits, growing or shrinking, only moves size_; memory is never released here.
    if (capacity_ >= size) {
        size_ = size;
        return data_;
    }
    if (!keep)
        clear();
    std::uint8_t* bytes = size != 0 ? new std::uint8_t[size] : nullptr;
    const std::uint64_t kept = std::min(size_, size);
    if (kept != 0)
        std::memcpy(bytes, data_, kept);
    delete[] data_;
    data_ = bytes;
    capacity_ = size;
    size_ = size;
    return data_;
}

void buffer::clear()
{
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

} // namespace velmo::core
