// Write stream into a core::buffer, growing it as needed; keeps the buffer
// referenced while it lives.
#include "kernel/file_system/impl/streams.h"

#include <algorithm>
#include <cstring>

namespace velmo::kernel_impl {

CWriteBuffer::CWriteBuffer(core::dynamic_interface<core::buffer> buffer) : buffer_(std::move(buffer)) {}

unsigned long CWriteBuffer::GetSize()
{
    return buffer_ ? static_cast<unsigned long>(buffer_->size()) : 0;
}

bool CWriteBuffer::Seek(std::int32_t offset, int origin)
{
    if (!buffer_)
        return false;
    return seek_in_memory(position_, buffer_->size(), offset, origin, "engine/src/kernel/file_system/impl/write_buffer",
                          "CWriteBuffer::Seek(): invalid value sys::seek_at encountered.");
}

unsigned long CWriteBuffer::Write(const void* source, unsigned long count)
{
    if (!buffer_ || source == nullptr)
        return 0;
    // A write never leaves a gap: a position past the content starts at its end.
    position_ = std::min<std::uint64_t>(position_, buffer_->size());
    if (position_ + count > buffer_->size())
        buffer_->resize(position_ + count, true);
    if (count != 0)
        std::memcpy(buffer_->data() + position_, source, count);
    position_ += count;
    return count;
}

} // namespace velmo::kernel_impl
