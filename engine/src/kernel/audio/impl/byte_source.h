// Byte access for the decoders: a block in memory, or an engine read stream
// read piecewise (a loose music file streamed from the disk).  A source is
// used by one thread at a time; it holds a reference on the engine stream it
// reads, which it releases when destroyed.
#pragma once

#include "core/referrable.h"
#include "kernel/data.h"

#include <cstddef>
#include <cstdint>

namespace velmo::kernel_impl::audio {

class IByteSource {
public:
    virtual ~IByteSource() = default;

    // Copies up to `bytes` bytes; fewer at the end.
    virtual std::size_t Read(void* out, std::size_t bytes) = 0;
    // Absolute position; false past the end.
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Tell() = 0;
    virtual std::uint64_t Size() = 0;
};

// A block that stays valid as long as the source: the caller's, or the
// content of `keep_alive`.
class CMemorySource final : public IByteSource {
public:
    CMemorySource(const void* data, std::size_t size, core::dynamic_interface<IReadData> keep_alive = {});

    std::size_t Read(void* out, std::size_t bytes) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Tell() override { return position_; }
    std::uint64_t Size() override { return size_; }

    const std::uint8_t* Data() const { return data_; }

private:
    core::dynamic_interface<IReadData> keep_alive_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// An engine read stream, read piecewise without loading it whole.
class CReadDataSource final : public IByteSource {
public:
    explicit CReadDataSource(core::dynamic_interface<IReadData> data);

    std::size_t Read(void* out, std::size_t bytes) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Tell() override;
    std::uint64_t Size() override { return size_; }

private:
    core::dynamic_interface<IReadData> data_;
    std::uint64_t size_;
};

// The first bytes of a source, its position left at 0.  Returns how many.
std::size_t PeekHead(IByteSource& source, void* out, std::size_t bytes);

} // namespace velmo::kernel_impl::audio
