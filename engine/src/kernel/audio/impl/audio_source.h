// What the mixer plays: samples decoded whole into memory (Pcm) and streams
// decoded while they play (IStreamDecoder), plus the error codes of the audio
// layer that the load failures log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo::kernel_impl::audio {

// Error codes written in the log lines of failed loads and device opens.
namespace error {
enum : int {
    ok = 0,
    memory = 1,       // the decoded sound would be too large
    file_open = 2,    // the file could not be opened
    no_driver = 3,    // no output device could be opened
    format = 6,       // a recognised file in a sample format we do not play (channels, bits, rate)
    empty = 37,       // the file holds no audio frames
    file_form = 41,   // not a file of the kind asked for, or corrupt
};
}

// Limits a decoded sound must stay within.
inline constexpr int max_source_channels = 2;
inline constexpr int min_source_rate = 1000;
inline constexpr int max_source_rate = 384000;
// 2^27 values of 16 bits: 256 MiB, about 25 minutes of 44.1 kHz stereo.
inline constexpr std::size_t max_sample_values = std::size_t(1) << 27;

// A sample decoded into memory: interleaved signed 16-bit values.
struct Pcm {
    std::vector<std::int16_t> values;
    int channels = 1;
    int rate = 44100;

    std::size_t Frames() const { return channels > 0 ? values.size() / std::size_t(channels) : 0; }
};

// A source decoded while it plays.  The mixer calls it only under its lock,
// so it is never used by two threads at once; it is destroyed outside the
// lock, on the thread that frees the music.
class IStreamDecoder {
public:
    virtual ~IStreamDecoder() = default;

    virtual int Channels() const = 0; // 1 or 2
    virtual int Rate() const = 0;
    // Decodes up to `frames` interleaved float frames; fewer only at the end.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    virtual bool Seek(double seconds) = 0;
    // The time of the next frame Read delivers.
    virtual double Tell() const = 0;
    virtual double Length() const = 0;
    // Tracker modules loop themselves (to their own restart position); other
    // sources are looped by the mixer seeking back to 0.
    virtual void SetLooping(bool loop) { (void)loop; }
};

} // namespace velmo::kernel_impl::audio
