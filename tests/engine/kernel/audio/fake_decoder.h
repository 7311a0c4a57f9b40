// A stream decoder for tests: mono, `frames` long, the value at frame f is
// f / 65536, so every output sample tells which source frame it came from.
#pragma once

#include "kernel/audio/impl/audio_source.h"

#include <algorithm>
#include <cstddef>

namespace velmo::test {

class CCountingDecoder : public kernel_impl::audio::IStreamDecoder {
public:
    CCountingDecoder(std::size_t frames, int rate) : frames_(frames), rate_(rate) {}

    int Channels() const override { return 1; }
    int Rate() const override { return rate_; }
    std::size_t Read(float* out, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count && next_ < frames_)
            out[done++] = float(next_++) / 65536.0f;
        return done;
    }
    bool Seek(double seconds) override
    {
        next_ = std::min(frames_, std::size_t(seconds * rate_));
        ++seeks;
        return true;
    }
    double Tell() const override { return double(next_) / rate_; }
    double Length() const override { return double(frames_) / rate_; }

    int seeks = 0;

private:
    std::size_t frames_;
    int rate_;
    std::size_t next_ = 0;
};

} // namespace velmo::test
