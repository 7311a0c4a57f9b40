// Read stream over a caller's memory block.  Nothing is copied: GetData is the
// block itself, so a packed file is parsed in place.  The deleter, when given,
// receives the block at destruction; without one the block stays the caller's.
#include "kernel/file_system/impl/streams.h"

#include "core/assert.h"

#include <algorithm>
#include <cstring>

namespace velmo::kernel_impl {

bool seek_in_memory(std::uint64_t& position, std::uint64_t size, std::int32_t offset, int origin,
                    const char* source_file, const char* message)
{
    // Streams are below 2 GiB, so position and size fit the 32-bit target
    // arithmetic; the wrap is that of the signed 32-bit computation.
    std::int64_t base = 0;
    switch (origin) {
    case sys::seek_begin: base = 0; break;
    case sys::seek_current: base = static_cast<std::int64_t>(position); break;
    case sys::seek_end: base = static_cast<std::int64_t>(size); break;
    default:
        core::report_assert(core::assert_kind::crash, false, source_file, __LINE__, message);
        return false;
    }
    const auto target = static_cast<std::int32_t>(static_cast<std::uint32_t>(base + offset));
    if (target < 0) {
        position = 0;
        return false;
    }
    position = static_cast<std::uint64_t>(target);
    return true;
}

CReadMemory::CReadMemory(const void* data, unsigned long size, memory_deleter deleter)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data != nullptr ? size : 0), deleter_(deleter)
{
}

CReadMemory::~CReadMemory()
{
    if (deleter_ != nullptr)
        deleter_(data_);
}

bool CReadMemory::Seek(std::int32_t offset, int origin)
{
    if (data_ == nullptr)
        return false;
    return seek_in_memory(position_, size_, offset, origin, "engine/src/kernel/file_system/impl/read_memory",
                          "CReadMemory::Seek(): invalid value sys::seek_at encountered.");
}

unsigned long CReadMemory::Read(void* destination, unsigned long count)
{
    if (data_ == nullptr || destination == nullptr || position_ >= size_)
        return 0;
    const std::uint64_t available = std::min<std::uint64_t>(count, size_ - position_);
    std::memcpy(destination, data_ + position_, available);
    position_ += available;
    return static_cast<unsigned long>(available);
}

} // namespace velmo::kernel_impl
