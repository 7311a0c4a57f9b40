#include "loop/impl/frame_pacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo::engine_impl {

std::uint32_t frame_wait_ms(float period_ms, std::uint32_t elapsed_ms)
{
    // The clock counts whole milliseconds, so elapsed >= period first holds
    // at the period rounded up.
    constexpr double longest = std::numeric_limits<std::uint32_t>::max();
    const double due = std::clamp(std::ceil(static_cast<double>(period_ms)), 1.0, longest);
    return elapsed_ms >= due ? 0 : static_cast<std::uint32_t>(due - elapsed_ms);
}

} // namespace velmo::engine_impl
