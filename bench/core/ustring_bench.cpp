// Throughput of the core library's hot paths: UTF-8 walking as the labels do
// it, validation, and the per-frame curve lookups of the effects.
#include "core/path.h"
#include "core/random.h"
#include "core/spline.h"
#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Mixed text: ASCII, two-, three- and four-byte characters.
std::string mixed_text(std::size_t characters)
{
    // Twelve code points cycled: seven ASCII, two of two bytes, two of three bytes and one of four
    // in UTF-8, so every encoded length is walked; one cycle is 21 bytes.
    const std::uint32_t samples[] = {'H', 'e', 'l', 'l', 'o', ' ', 0xE9, 0xF1, 0x20AC, 0x4E2D, 0x1F600, '!'};
    velmo::core::ustring text;
    for (std::size_t i = 0; i < characters; ++i)
        text.append_char(samples[i % (sizeof samples / sizeof samples[0])]);
    return text;
}

void BM_DecodeWalk(benchmark::State& state)
{
    const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        // decode_utf8 reports in `used` how many bytes it read, and the walk advances by that;
        // summing the code points keeps the decode from being optimised away.
        while (p < end) {
            std::size_t used = 0;
            sum += velmo::core::decode_utf8(p, end, &used);
            p += used;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counted in bytes, not characters: 64 characters are five cycles of 21 bytes plus four ASCII
    // ones, 109 bytes per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeWalk)->Arg(64)->Arg(4096);

void BM_LabelStyleWalk(benchmark::State& state)
{
    // length() then char_at(i) per character: quadratic, as callers that
    // index by character pay it.
    const velmo::core::ustring text(mixed_text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        const std::size_t n = text.length();
        for (std::size_t i = 0; i < n; ++i)
            sum += text.char_at(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LabelStyleWalk)->Arg(16)->Arg(64);

void BM_Length(benchmark::State& state)
{
    const velmo::core::ustring text(mixed_text(4096));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.length());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Length);

void BM_Validate(benchmark::State& state)
{
    const std::string text = mixed_text(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::core::validate_utf8(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Validate);

void BM_SplineSweep(benchmark::State& state)
{
    std::vector<float> xs, ys;
    for (int i = 0; i < 32; ++i) {
        xs.push_back(static_cast<float>(i));
        // Values from 0 to 12 in a scattered order, so the cubic spline bends between the 32
        // knots.
        ys.push_back(static_cast<float>((i * 7919) % 13));
    }
    velmo::core::spline s(xs, ys, velmo::core::build_cubic_spline);
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.value_at(x));
        // x walks from 0 to 31 in steps of 0.01 and wraps, so lookups cover every segment, each
        // one near the last.
        x += 0.01f;
        if (x > 31.0f)
            x = 0.0f;
    }
}
BENCHMARK(BM_SplineSweep);

void BM_PathRebuildAndSweep(benchmark::State& state)
{
    std::vector<velmo::core::point2<float>> points;
    for (int i = 0; i < 12; ++i)
        points.emplace_back(static_cast<float>(i * 60), static_cast<float>((i % 3) * 80));
    velmo::core::path p(points, velmo::core::build_cubic_spline, 0.05f);
    for (auto _ : state) {
        // Called inside the loop, so its cost is timed each iteration along with 101 lookups at 0,
        // 0.01, ..., 1.
        p.set_transform(10, 20, 1.5f, 1.5f, 30);
        float sum = 0.0f;
        for (int i = 0; i <= 100; ++i)
            sum += p.point_at(static_cast<float>(i) / 100.0f).x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PathRebuildAndSweep);

void BM_RandomInt(benchmark::State& state)
{
    // A fixed seed, so every run draws the same sequence of numbers.
    velmo::core::seed_random(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::core::random_int(0, 99));
}
BENCHMARK(BM_RandomInt);

} // namespace
