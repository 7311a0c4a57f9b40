// A reference-counted growable byte block that data streams read from and
// write into.  Growth allocates exactly what is asked for; shrinking keeps the
// allocation.  Like every referrable it starts with count 0 and is deleted by
// the Release that brings it (back) to 0, so it lives on the heap.
#pragma once

#include <cstdint>

#include "core/referrable.h"

namespace velmo::core {

class buffer : public referrable {
public:
    // max(size, reserve) bytes are allocated (content undefined), then the
    // size is set to `size`.
    explicit buffer(std::uint64_t size = 0, std::uint64_t reserve = 0);
    ~buffer() override;

    buffer(const buffer&) = delete;
    buffer& operator=(const buffer&) = delete;

    unsigned AddRef() { return add_ref(); }
    unsigned Release() { return release(); }

    // Sets the size to `size` and returns the data.  Within the capacity
    // nothing moves.  Beyond it the block is reallocated to exactly `size`
    // bytes, keeping min(old size, size) bytes when `keep`, none otherwise.
    std::uint8_t* resize(std::uint64_t size, bool keep);
    // Frees the bytes; size and capacity become 0.
    void clear();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t capacity_ = 0;
};

} // namespace velmo::core
