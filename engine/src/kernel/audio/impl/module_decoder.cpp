#include "kernel/audio/impl/module_decoder.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <ostream>

namespace velmo::kernel_impl::audio {

namespace {

// libopenmpt writes its warnings to a stream it keeps; this one discards them.
class CSilentStream : public std::ostream {
public:
    CSilentStream() : std::ostream(nullptr) {}
};

class CModuleStream final : public IStreamDecoder {
public:
    CModuleStream(const void* data, std::size_t size, int rate)
        : module_(data, size, silent_), rate_(rate)
    {
        const double duration = module_.get_duration_seconds();
        length_ = std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
    }

    int Channels() const override { return 2; }
    int Rate() const override { return rate_; }

    std::size_t Read(float* out, std::size_t frames) override
    {
        return module_.read_interleaved_stereo(rate_, frames, out);
    }

    bool Seek(double seconds) override
    {
        module_.set_position_seconds(seconds);
        return true;
    }

    // A looping module counts its time on across repeats; the position is
    // folded back into the song.  That is exact for songs that loop to their
    // start and an approximation for those with another restart position,
    // which libopenmpt does not tell.
    double Tell() const override
    {
        const double position = module_.get_position_seconds();
        return looping_ && length_ > 0.0 && position >= length_ ? std::fmod(position, length_) : position;
    }
    double Length() const override { return length_; }
    void SetLooping(bool loop) override
    {
        looping_ = loop;
        module_.set_repeat_count(loop ? -1 : 0);
    }

private:
    CSilentStream silent_; // before the module, which logs into it
    openmpt::module module_;
    int rate_;
    double length_ = 0.0;
    bool looping_ = false;
};

} // namespace

std::unique_ptr<IStreamDecoder> OpenModule(const void* data, std::size_t size, int rate, int* error)
{
    *error = error::file_form;
    if (data == nullptr || size == 0)
        return nullptr;
    try {
        auto module = std::make_unique<CModuleStream>(data, size, rate);
        *error = error::ok;
        return module;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace velmo::kernel_impl::audio
