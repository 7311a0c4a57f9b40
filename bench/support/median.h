// The interleaved-round benchmarks' measuring: the seconds a number of
// frames or one piece of work takes, and the middle value of a set of measurements, what they
// report, so one slow round on a busy machine does not move it.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for `frames` frames.
template <class Frame>
double Time(int frames, Frame frame)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds `work` takes; `ok` turns false when `work` answers false.
template <class Work>
double Seconds(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench
