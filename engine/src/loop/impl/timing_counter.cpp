/*
 * Measures frame timing with a ring of tick times kept relative to the first tick's time; tick
 * stores each time and derives the frame rate over up to capacity intervals, and elapsed and
 * last_interval read the newest slots.
 */
#include "loop/impl/timing_counter.h"

#include "core/assert.h"

#include <algorithm>
#include <new>

namespace velmo::engine_impl {

namespace {
constexpr std::uint64_t min_capacity = 10;
}

timing_counter::timing_counter(std::uint64_t capacity)
{
    resize(capacity);
}

std::uint32_t timing_counter::elapsed(std::uint64_t now_ms) const
{
    // The subtraction is done in 32 bits, so the result wraps modulo 2^32 ms.
    return static_cast<std::uint32_t>(now_ms) - static_cast<std::uint32_t>(base_) -
           static_cast<std::uint32_t>(stamps_[index_]);
}

void timing_counter::tick(std::uint64_t now_ms)
{
    if (ticks_ == 0) {
        base_ = now_ms;
    } else {
        index_ = (index_ + 1) % capacity_;
        const std::uint64_t intervals = std::min(ticks_, capacity_);
        // The slot about to be overwritten holds the oldest stamp of the ring
        // (0, the base, while the ring is not full yet).
        const std::uint32_t span = static_cast<std::uint32_t>((now_ms - base_) - stamps_[index_]);
        // Ten intervals over a span of 200 ms give 10 * 1000 / 200 = 50 fps.
        fps_ = span == 0 ? 0.0f : static_cast<float>(intervals) * 1000.0f / static_cast<float>(span);
        stamps_[index_] = now_ms - base_;
    }
    ++ticks_;
}

void timing_counter::resize(std::uint64_t capacity)
{
    stamps_.reset();
    capacity_ = std::max(capacity, min_capacity);
    stamps_.reset(new (std::nothrow) std::uint64_t[capacity_]());
    if (!stamps_)
        core::report_assert(core::assert_kind::crash, true, __FILE__, __LINE__, "_stamps != NULL");
    index_ = 0;
}

std::uint64_t timing_counter::last_interval() const
{
    // After a single tick both slots read are still 0, so the interval is 0.
    return stamps_[index_] - stamps_[(index_ + capacity_ - 1) % capacity_];
}

} // namespace velmo::engine_impl
