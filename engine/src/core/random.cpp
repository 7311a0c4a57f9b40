// The process-wide linear-congruential random source.
#include "core/random.h"

#include <chrono>
#include <random>

#include "core/assert.h"
#include "core/text.h"

namespace velmo::core {

namespace {

std::uint32_t g_seed = 0;

std::uint32_t advance()
{
    g_seed = g_seed * 214013u + 2531011u;
    return g_seed;
}

// Seed 0 asks for a different sequence each run.  The engine's millisecond
// clock is useless for that (it reads 0 on first use), so take real entropy,
// with the wall clock as the fallback where no entropy source exists.
std::uint32_t entropy()
{
    try {
        std::random_device device;
        return device();
    } catch (...) {
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        return static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) >> 32);
    }
}

} // namespace

void seed_random(std::uint32_t seed)
{
    g_seed = seed != 0 ? seed : entropy();
}

std::uint32_t random_seed()
{
    return g_seed;
}

int random_int(int lo, int hi)
{
    const std::uint32_t seed = advance();
    if (hi < lo) {
        report_assert(assert_kind::error, true, __FILE__, __LINE__,
                      format_string("random_int: empty range [%d, %d]", lo, hi));
        return lo;
    }
    const std::uint32_t x = seed ^ (seed >> 15);
    // Span in 64 bits: the whole int range is 2^32 values.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(x % span));
}

float random_float(float lo, float hi)
{
    const std::uint32_t seed = advance();
    return lo + static_cast<float>(seed >> 16) * (1.0f / 65535.0f) * (hi - lo);
}

} // namespace velmo::core
