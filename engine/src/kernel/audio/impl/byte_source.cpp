/*
 * Provides the two byte sources the decoders read from. CMemorySource copies from a fixed block
 * and keeps its own read position. CReadDataSource forwards reads, seeks and position queries to
 * an engine read stream, splitting large reads into slices. PeekHead rewinds any source, reads its
 * first bytes and rewinds again, so probing the head leaves the position at 0.
 */
#include "kernel/audio/impl/byte_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmo::kernel_impl::audio {

// A null data pointer gives an empty source of size 0, whatever `size` says, so Read never copies
// from it.
CMemorySource::CMemorySource(const void* data, std::size_t size, core::dynamic_interface<IReadData> keep_alive)
    : keep_alive_(std::move(keep_alive)),
      data_(static_cast<const std::uint8_t*>(data)),
      size_(data != nullptr ? size : 0)
{
}

std::size_t CMemorySource::Read(void* out, std::size_t bytes)
{
    // Seek never lets position_ pass size_, so this subtraction cannot wrap. At the end count is 0
    // and nothing is copied.
    const std::size_t count = std::min(bytes, size_ - position_);
    if (count > 0)
        std::memcpy(out, data_ + position_, count);
    position_ += count;
    return count;
}

bool CMemorySource::Seek(std::uint64_t position)
{
    if (position > size_)
        return false;
    position_ = std::size_t(position);
    return true;
}

CReadDataSource::CReadDataSource(core::dynamic_interface<IReadData> data)
    : data_(std::move(data)), size_(data_ ? data_->GetSize() : 0)
{
}

std::size_t CReadDataSource::Read(void* out, std::size_t bytes)
{
    if (!data_)
        return 0;
    // The engine streams count in unsigned long; read in slices that fit.
    std::size_t done = 0;
    auto* target = static_cast<std::uint8_t*>(out);
    while (done < bytes) {
        // Each slice is at most 2^30 bytes. A request of 3·2^30 bytes becomes three full slices.
        const unsigned long slice = (unsigned long)std::min<std::size_t>(bytes - done, 1u << 30);
        const unsigned long got = data_->Read(target + done, slice);
        done += got;
        // A short read means the stream had no more to give, so the loop stops rather than asking
        // again.
        if (got < slice)
            break;
    }
    return done;
}

bool CReadDataSource::Seek(std::uint64_t position)
{
    // The stream's Seek takes an int32, so positions past its maximum are refused here, as are
    // positions past the size.
    if (!data_ || position > size_ || position > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    return data_->Seek(std::int32_t(position), sys::seek_begin);
}

std::uint64_t CReadDataSource::Tell()
{
    return data_ ? data_->GetPos() : 0;
}

std::size_t PeekHead(IByteSource& source, void* out, std::size_t bytes)
{
    source.Seek(0);
    const std::size_t got = source.Read(out, bytes);
    source.Seek(0);
    return got;
}

} // namespace velmo::kernel_impl::audio
