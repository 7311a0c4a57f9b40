// How long the run loop waits for its next frame.  The loop keeps time on a
// millisecond clock: a frame is due once the whole milliseconds since the
// last one reach the period, and never within the millisecond of the last one.
// The loop sleeps until then instead of watching the clock.
#pragma once

#include <cstdint>

namespace velmo::engine_impl {

// Milliseconds from now until the next frame is due, `elapsed_ms` after the
// last frame with frames `period_ms` apart (0: as often as the clock allows);
// 0 when it is due now.
std::uint32_t frame_wait_ms(float period_ms, std::uint32_t elapsed_ms);

} // namespace velmo::engine_impl
