// Read stream over a core::buffer, which it keeps referenced while it lives.
#include "kernel/file_system/impl/streams.h"

#include <algorithm>
#include <cstring>

namespace velmo::kernel_impl {

CReadBuffer::CReadBuffer(core::dynamic_interface<core::buffer> buffer) : buffer_(std::move(buffer)) {}

const void* CReadBuffer::GetData()
{
    return buffer_ ? buffer_->data() : nullptr;
}

unsigned long CReadBuffer::GetSize()
{
    return buffer_ ? static_cast<unsigned long>(buffer_->size()) : 0;
}

bool CReadBuffer::Seek(std::int32_t offset, int origin)
{
    if (!buffer_)
        return false;
    // seek_in_memory crash-reports an unknown origin; a target that comes out negative (offset -5
    // from position 2) sets the position to 0 and returns false, while a target past the end is
    // kept.
    return seek_in_memory(position_, buffer_->size(), offset, origin, "engine/src/kernel/file_system/impl/read_buffer",
                          "CReadBuffer::Seek(): invalid value sys::seek_at encountered.");
}

unsigned long CReadBuffer::Read(void* destination, unsigned long count)
{
    // An empty stream, or a position left at or past the end by Seek, reads nothing.
    if (!buffer_ || destination == nullptr || position_ >= buffer_->size())
        return 0;
    // Copies only what is left: asking 10 bytes at position 96 of 100 gives 4.
    const std::uint64_t available = std::min<std::uint64_t>(count, buffer_->size() - position_);
    std::memcpy(destination, buffer_->data() + position_, available);
    position_ += available;
    return static_cast<unsigned long>(available);
}

} // namespace velmo::kernel_impl
