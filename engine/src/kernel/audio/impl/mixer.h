// The software mixer under the audio service: channels playing samples and
// streams at their own volume, pan and frequency (resampled linearly), with
// timed attribute slides, loops, positions and three global volumes, rendered
// into a stereo float or 16-bit buffer.  It knows no device: the device's
// callback and the tests call Render alike.
//
// Every operation takes the mixer's one lock, so the game thread and the
// audio thread may call it at once; nothing inside waits on anything else.
//
// Channels are named by handles: a slot index plus a generation, so a handle
// whose slot was reused reads as invalid instead of steering a stranger.
// Operations on an invalid handle do nothing and return false.
//
// Stopping, pausing and resuming do not jump in the wave.  Stop, Pause,
// StopAll and a taken-over channel report their new state at once, while the
// sound heard fades out over a few milliseconds (the ramp) and the channel's
// position moves on that far; a channel resumed in the middle of its source
// fades in over the ramp.  Pausing and resuming the output fade it out and in
// alike.  Removing a sample or a stream, and restarting a channel while it is
// heard, still cut the sound.
//
// Laws (the attribute scales are those of the channel, not of the engine):
//   volume  linear gain from 0 to 100 (1 = unity)
//   pan     balance from -1 to 1: the far side falls linearly, the near side
//           stays at full gain, so the centre plays both sides at full gain
//   freq    playback rate in Hz; 0 or less means the source's own rate
//   slides  linear in output time; a volume slide to -1 fades to 0 and
//           then stops the channel
//   global  each channel is scaled by the global volume of its group, 0..10000
#pragma once

#include "audio_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velmo::kernel_impl::audio {

// The global volume that scales a channel.
enum class Group { sample = 0, stream = 1, music = 2 };

enum class Attribute { volume = 0, pan = 1, frequency = 2 };

enum class ChannelState { stopped, playing, paused };

struct SamplePlay {
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 0.0f; // 0: the sample's own rate
    bool loop = false;
    bool override = false;
};

class CMixer {
public:
    explicit CMixer(int output_rate);
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    int OutputRate() const { return output_rate_; }
    // The length of the fades that replace hard starts and stops, in frames.
    std::uint32_t RampFrames() const { return ramp_frames_; }

    // Samples.  A sample owns up to its maximum of channels; removing it stops
    // and invalidates them.  Ids are never 0.
    unsigned AddSample(std::shared_ptr<const Pcm> pcm, int max_channels);
    void RemoveSample(unsigned sample);
    void SetSampleMaxChannels(unsigned sample, int max_channels); // below 1: ignored
    int GetSampleMaxChannels(unsigned sample) const;              // 0 for an unknown sample
    // Starts a channel of the sample from its beginning and returns its
    // handle.  When the sample's channels are all busy, `override` takes the
    // one that started longest ago: its old handle goes dead and its sound
    // fades out while the new one starts at once.  Without `override`
    // nothing plays and 0 comes back.
    unsigned PlaySample(unsigned sample, const SamplePlay& play);

    // Streams own one channel for life; its handle names the stream too.
    // It starts stopped at the beginning.  Returns 0 when no slot is left.
    unsigned AddStream(std::unique_ptr<IStreamDecoder> decoder, Group group);
    // Hands the decoder back so the caller destroys it outside the lock.
    std::unique_ptr<IStreamDecoder> RemoveStream(unsigned channel);

    // Channels.  Play without restart continues where the channel stands (a
    // channel that played to its end starts again); with restart it starts
    // from the beginning.
    bool Play(unsigned channel, bool restart);
    bool Pause(unsigned channel);
    // Stops where it stands; slides end.
    bool Stop(unsigned channel);
    // A held sample channel keeps its slot and handle once it stops, so that
    // it can be resumed, until every hold is let go; the channel objects
    // handed to callers hold theirs.  A takeover still ends it.
    bool HoldChannel(unsigned channel);
    // Lets go of one hold and stops the channel.
    bool ReleaseChannel(unsigned channel);
    // stopped for an invalid handle.
    ChannelState GetState(unsigned channel) const;
    bool SetLoop(unsigned channel, bool loop);
    // Setting an attribute ends its slide.
    bool SetAttribute(unsigned channel, Attribute attribute, float value);
    bool GetAttribute(unsigned channel, Attribute attribute, float* value) const;
    // `milliseconds` of 0 or less sets the value at once.
    bool SlideAttribute(unsigned channel, Attribute attribute, float target, int milliseconds);
    bool IsSliding(unsigned channel, Attribute attribute) const;
    // The source's own rate, 0 for an invalid handle.
    float GetDefaultRate(unsigned channel) const;
    // Seconds from the source's start; -1 for an invalid handle.
    double GetPosition(unsigned channel) const;
    // Refuses a position outside 0..length.
    bool SetPosition(unsigned channel, double seconds);

    // 0..10000, clamped.
    void SetGlobalVolume(Group group, int volume);
    int GetGlobalVolume(Group group) const;
    // A paused output renders silence and nothing advances (after its fade).
    void SetOutputPaused(bool paused);
    bool IsOutputPaused() const;
    // Stops every channel.
    void StopAll();

    // Renders `frames` stereo frames (left, right interleaved), replacing the
    // buffer's content.  Float output is clamped to -1..1.
    void Render(float* out, std::size_t frames);
    void Render(std::int16_t* out, std::size_t frames);

private:
    struct Slide {
        bool active = false;
        float from = 0.0f;
        float to = 0.0f;
        std::uint64_t total = 0;   // frames
        std::uint64_t elapsed = 0; // frames
    };

    struct Voice {
        std::uint16_t generation = 1;
        bool in_use = false;
        bool permanent = false; // a stream's channel
        Group group = Group::sample;
        unsigned sample = 0;
        std::shared_ptr<const Pcm> pcm;
        std::unique_ptr<IStreamDecoder> decoder;
        int channels = 1;
        float rate = 44100.0f;

        ChannelState state = ChannelState::stopped;
        bool at_end = false;
        bool loop = false;
        std::uint64_t start_order = 0;
        float attributes[3] = {1.0f, 0.0f, 0.0f};
        Slide slides[3];
        bool stop_after_fade = false;
        int holders = 0;
        // How far the channel's fade in or out stands, in output frames from
        // silence (0) to full (ramp_frames_).  It rises while the channel
        // plays and falls otherwise; it never changes the volume attribute.
        std::uint32_t level = 0;

        // Source position in 32.32 fixed point frames: from the sample's
        // start, or from the first frame of the stream buffer.
        std::uint64_t position = 0;
        float gain_left = 0.0f;
        float gain_right = 0.0f;
        bool gains_set = false;

        std::vector<float> buffer; // decoded stream frames
        std::size_t buffered = 0;  // frames in buffer
        bool source_done = false;  // the decoder gave all it has
    };

    struct Sample {
        std::shared_ptr<const Pcm> pcm;
        int max_channels = 1;
    };

    Voice* Find(unsigned channel);
    const Voice* Find(unsigned channel) const;
    static unsigned HandleOf(std::size_t index, const Voice& voice);
    // A free slot (reusing a stopped sample channel, under a new generation),
    // or no slot when every handle is taken.
    std::size_t AllocateSlot();
    void ResetSlot(Voice& voice);
    void Restart(Voice& voice);
    // Takes the channel out of play: the state changes now, the sound fades.
    void Halt(Voice& voice, ChannelState state);
    bool OutputSilent() const { return output_paused_ && output_level_ == 0; }
    static bool Sounding(const Voice& voice) { return voice.state == ChannelState::playing || voice.level > 0; }
    bool AtStart(const Voice& voice) const;
    void RewindStream(Voice& voice);

    void AdvanceSlides(Voice& voice, std::uint64_t frames);
    // Moves a channel that is not heard through `frames` of output time.
    void AdvanceSilent(Voice& voice, std::uint64_t frames);
    // Fades the output in or out across `frames` mixed frames.
    void RampOutput(float* out, std::size_t frames);
    void TargetGains(const Voice& voice, float* left, float* right) const;
    void RenderVoice(Voice& voice, float* out, std::size_t frames);
    template <int Channels>
    std::size_t MixSample(Voice& voice, float* out, std::size_t frames, const float* gains);
    template <int Channels>
    std::size_t MixStream(Voice& voice, float* out, std::size_t frames, const float* gains);
    // Makes frames [index, index + 1] of the stream buffer available if the
    // decoder still has them; false at the end of the source.
    bool FillStream(Voice& voice);
    double StreamPosition(const Voice& voice) const;

    const int output_rate_;
    const std::uint32_t ramp_frames_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::size_t next_slot_ = 0;
    std::unordered_map<unsigned, Sample> samples_;
    unsigned next_sample_ = 1;
    std::uint64_t play_counter_ = 0;
    int global_[3] = {10000, 10000, 10000};
    bool output_paused_ = false;
    std::uint32_t output_level_; // as a channel's level, for the whole output
};

} // namespace velmo::kernel_impl::audio
