// Frame counting and the measured frame rate: a ring of the most recent frame
// stamps (milliseconds since the first frame).  The rate is the number of
// intervals in the ring over the span they cover, so it costs one division a
// frame however large the ring.
#pragma once

#include <cstdint>
#include <memory>

namespace velmo::engine_impl {

class timing_counter {
public:
    explicit timing_counter(std::uint64_t capacity);

    // Milliseconds from the latest tick to `now_ms` (32-bit arithmetic).
    std::uint32_t elapsed(std::uint64_t now_ms) const;
    // Counts a frame at `now_ms` (a clock reading in milliseconds).
    void tick(std::uint64_t now_ms);
    // A fresh ring of max(capacity, 10) empty stamps.
    void resize(std::uint64_t capacity);

    std::uint64_t ticks() const { return ticks_; }
    float fps() const { return fps_; }
    std::uint64_t capacity() const { return capacity_; }
    // Milliseconds between the last two ticks; 0 after the first one.
    std::uint64_t last_interval() const;

private:
    std::uint64_t base_ = 0;
    std::uint64_t ticks_ = 0;
    std::unique_ptr<std::uint64_t[]> stamps_;
    std::uint64_t capacity_ = 0;
    std::uint64_t index_ = 0;
    float fps_ = 0.0f;
};

} // namespace velmo::engine_impl
