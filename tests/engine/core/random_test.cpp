// The process-wide random source.
#include "core/assert.h"
#include "core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// The generator written out from its definition.
struct reference_lcg {
    std::uint32_t state;

    // The unsigned multiply-add wraps modulo 2^32 and becomes the new state.
    std::uint32_t step() { return state = state * 214013u + 2531011u; }
    int next_int(int lo, int hi)
    {
        const std::uint32_t s = step();
        // XOR with the state shifted right by 15 mixes high bits into the low bits before the
        // modulo.
        const std::uint32_t x = s ^ (s >> 15);
        // The span is computed in 64 bits, so INT_MIN..INT_MAX (2^32 values) neither overflows nor
        // becomes 0.
        const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
        return static_cast<int>(lo + static_cast<std::int64_t>(x % static_cast<std::uint64_t>(span)));
    }
    // The top 16 bits divided by 65535 reach exactly 1 at 0xFFFF, so `hi` itself can be returned.
    float next_float(float lo, float hi) { return lo + static_cast<float>(step() >> 16) * (1.0f / 65535.0f) * (hi - lo); }
};

// `random_int` and `random_float` share one state, and each call advances it once. The calls are
// interleaved in the same order as on the reference. The int range shifts with i: lo runs from -3
// to 3 and the span is i + 1.
TEST(Random, FixedSeedGivesTheDefinedSequence)
{
    for (std::uint32_t seed : {1u, 12345u, 0xDEADBEEFu}) {
        velmo::core::seed_random(seed);
        reference_lcg ref{seed};
        for (int i = 0; i < 200; ++i) {
            const int lo = (i % 7) - 3;
            const int hi = lo + i;
            ASSERT_EQ(velmo::core::random_int(lo, hi), ref.next_int(lo, hi)) << "seed " << seed << ", call " << i;
            ASSERT_EQ(velmo::core::random_float(-1.0f, 2.0f), ref.next_float(-1.0f, 2.0f))
                << "seed " << seed << ", call " << i;
        }
    }
}

TEST(Random, KnownValuesFromStateZero)
{
    // 2708534849 is the state that the step takes to 0.
    velmo::core::seed_random(2708534849u);
    EXPECT_EQ(velmo::core::random_int(0, 0), 0);
    EXPECT_EQ(velmo::core::random_seed(), 0u);
    // From state 0 one step gives 2531011. XOR with its top bits gives 2530958, and 2530958 % 10 =
    // 8.
    EXPECT_EQ(velmo::core::random_int(0, 9), 8); // 2531011 ^ 77 = 2530958
    EXPECT_EQ(velmo::core::random_seed(), 2531011u);
    // The next state is 505908858, and 505908858 >> 16 = 7719.
    EXPECT_FLOAT_EQ(velmo::core::random_float(0.0f, 1.0f), 7719.0f / 65535.0f);
    EXPECT_EQ(velmo::core::random_seed(), 505908858u);
}

// Even a range with one value consumes a step of the state.
TEST(Random, SingleValueRangeStillAdvances)
{
    velmo::core::seed_random(99);
    const std::uint32_t before = velmo::core::random_seed();
    EXPECT_EQ(velmo::core::random_int(5, 5), 5);
    EXPECT_NE(velmo::core::random_seed(), before);
}

// Both integer ends must turn up within 1000 draws, and floats must stay within the closed range.
TEST(Random, BothEndsReachable)
{
    velmo::core::seed_random(7);
    bool seen_lo = false, seen_hi = false;
    for (int i = 0; i < 1000; ++i) {
        const int v = velmo::core::random_int(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen_lo |= v == -2;
        seen_hi |= v == 2;
        const float f = velmo::core::random_float(1.0f, 3.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_TRUE(seen_lo && seen_hi);
}

TEST(Random, WholeIntRangeDoesNotDivideByZero)
{
    velmo::core::seed_random(3);
    reference_lcg ref{3};
    for (int i = 0; i < 10; ++i) {
        const std::uint32_t s = ref.step();
        const std::uint32_t x = s ^ (s >> 15);
        // With a span of 2^32 the modulo leaves x unchanged, so the result is INT_MIN + x.
        EXPECT_EQ(velmo::core::random_int(INT_MIN, INT_MAX), static_cast<int>(static_cast<std::int64_t>(INT_MIN) + x));
    }
}

// These fields record how often the handler ran and what it last received.
struct captured_report {
    int count = 0;
    int kind = -1;
    std::string message;
};
captured_report report;

// The handler receives a kind and a message, among other arguments. A null message is stored as an
// empty string.
void capture(int kind, bool, const char*, unsigned, const char* message)
{
    ++report.count;
    report.kind = kind;
    report.message = message != nullptr ? message : "";
}

// The handler is removed straight after the call, before the checks, so a failing expectation does
// not leave it installed for later tests. An empty range reports one error naming `random_int` and
// returns `lo`.
TEST(Random, EmptyRangeIsAnErrorReport)
{
    report = {};
    velmo::core::set_assert_handler(&capture);
    velmo::core::seed_random(11);
    const int v = velmo::core::random_int(10, 9);
    velmo::core::set_assert_handler(nullptr);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(report.count, 1);
    EXPECT_EQ(report.kind, velmo::core::assert_kind::error);
    EXPECT_NE(report.message.find("random_int"), std::string::npos) << report.message;
}

TEST(Random, SeedZeroTakesEntropy)
{
    // Two launches seeded with 0 must not share a sequence.  A repeat here has
    // odds of 2^-64.
    velmo::core::seed_random(0);
    // The test fails only if all three seedings give the same state.
    const std::uint32_t first = velmo::core::random_seed();
    velmo::core::seed_random(0);
    const std::uint32_t second = velmo::core::random_seed();
    velmo::core::seed_random(0);
    const std::uint32_t third = velmo::core::random_seed();
    EXPECT_FALSE(first == second && second == third) << "seed 0 gave the same state three times: " << first;
}

} // namespace
