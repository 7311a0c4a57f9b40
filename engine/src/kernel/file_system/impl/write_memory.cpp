// Write stream into a caller's block of fixed capacity.  Writes are cut short
// at the capacity; the block is never freed here.
#include "kernel/file_system/impl/streams.h"

#include <algorithm>
#include <cstring>

namespace velmo::kernel_impl {

CWriteMemory::CWriteMemory(void* data, unsigned long size, unsigned long capacity)
    : data_(static_cast<std::uint8_t*>(data)), size_(std::min(size, capacity)), capacity_(capacity)
{
}

bool CWriteMemory::Seek(std::int32_t offset, int origin)
{
    if (data_ == nullptr)
        return false;
    return seek_in_memory(position_, size_, offset, origin, "engine/src/kernel/file_system/impl/write_memory",
                          "CWriteMemory::Seek(): invalid value sys::seek_at encountered.");
}

unsigned long CWriteMemory::Write(const void* source, unsigned long count)
{
    if (data_ == nullptr || source == nullptr)
        return 0;
    // A write never leaves a gap: a position past the content starts at its end.
    position_ = std::min(position_, size_);
    const std::uint64_t written = std::min<std::uint64_t>(count, capacity_ - position_);
    std::memcpy(data_ + position_, source, written);
    position_ += written;
    size_ = std::max(size_, position_);
    return static_cast<unsigned long>(written);
}

} // namespace velmo::kernel_impl
