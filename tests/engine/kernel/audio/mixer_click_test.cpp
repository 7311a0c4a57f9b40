// Every way a sound stops, pauses or comes back in the middle of its wave,
// rendered through the mixer: the wave must never step further from one frame
// to the next than the tone itself does, whatever size the render calls have,
// while the channel's state changes at once and the sound ends soon after.
#include "kernel/audio/impl/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::kernel_impl::audio {
namespace {

constexpr int rate = 44100;
constexpr std::size_t period = 100; // 441 Hz
// Frames rendered before an event: the next frame is at the tone's peak,
// where cutting the wave jumps furthest.
constexpr std::size_t to_peak = 10 * period + period / 4;
constexpr std::size_t after = 2048;
// The sound must be gone (or back) this long before the end of `after`.
constexpr std::size_t settled = 1024;

// One second of a 441 Hz tone at 0.49 of full scale; it loops seamlessly.
std::shared_ptr<const Pcm> Tone()
{
    auto pcm = std::make_shared<Pcm>();
    pcm->rate = rate;
    pcm->values.resize(rate);
    for (std::size_t f = 0; f < pcm->values.size(); ++f)
        pcm->values[f] = std::int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * double(f % period) / double(period))));
    return pcm;
}

// Everything rendered, left and right interleaved, in calls of `chunk` frames.
struct Trace {
    std::size_t chunk;
    std::vector<float> frames;

    void Render(CMixer& mixer, std::size_t count)
    {
        std::vector<float> out(2 * chunk);
        while (count > 0) {
            const std::size_t n = std::min(chunk, count);
            mixer.Render(out.data(), n);
            frames.insert(frames.end(), out.begin(), out.begin() + std::ptrdiff_t(2 * n));
            count -= n;
        }
    }

    std::size_t Length() const { return frames.size() / 2; }

    float LargestStep() const
    {
        float largest = 0.0f;
        for (std::size_t i = 2; i < frames.size(); ++i)
            largest = std::max(largest, std::fabs(frames[i] - frames[i - 2]));
        return largest;
    }

    // Frames from `from` on in which the left side sounds.
    std::size_t SoundingFrom(std::size_t from) const
    {
        std::size_t n = 0;
        for (std::size_t f = from; f < Length(); ++f)
            n += frames[2 * f] != 0.0f ? 1 : 0;
        return n;
    }
};

SamplePlay Looping(float pan)
{
    SamplePlay play;
    play.loop = true;
    play.pan = pan;
    return play;
}

// The tone's own largest step, on the left side only as the events play it.
float ToneStep()
{
    CMixer mixer(rate);
    mixer.PlaySample(mixer.AddSample(Tone(), 1), Looping(-1.0f));
    Trace trace{1024, {}};
    trace.Render(mixer, 4 * period);
    return trace.LargestStep();
}

struct Event {
    const char* name;
    // Done at the peak, `prepare_frames` before the event, when set.
    std::function<void(CMixer&, unsigned channel)> prepare;
    std::size_t prepare_frames;
    // The event on the tone `channel` of `sample`; the tone plays on the left.
    std::function<void(CMixer&, unsigned sample, unsigned channel)> act;
    ChannelState state; // what the tone's channel reports right after the event
    bool sounds_after;  // on the left, once settled
};

TEST(MixerClicks, NoEventStepsFurtherThanTheTone)
{
    const float tone_step = ToneStep();
    ASSERT_GT(tone_step, 0.02f);
    ASSERT_LT(tone_step, 0.04f);

    const auto pause = [](CMixer& mixer, unsigned channel) { mixer.Pause(channel); };
    const auto stop = [](CMixer& mixer, unsigned channel) { mixer.Stop(channel); };
    const auto resume = [](CMixer& mixer, unsigned, unsigned channel) { mixer.Play(channel, false); };
    const Event events[] = {
        {"stop", nullptr, 0, [](CMixer& mixer, unsigned, unsigned channel) { mixer.Stop(channel); }, ChannelState::stopped,
         false},
        {"pause", nullptr, 0, [](CMixer& mixer, unsigned, unsigned channel) { mixer.Pause(channel); }, ChannelState::paused,
         false},
        {"resume after a pause", pause, after, resume, ChannelState::playing, true},
        {"resume after a stop", stop, after, resume, ChannelState::playing, true},
        {"resume while a stop fades", stop, 100, resume, ChannelState::playing, true},
        {"resume while a pause fades", pause, 30, resume, ChannelState::playing, true},
        {"instant fade-out",
         nullptr,
         0,
         [](CMixer& mixer, unsigned, unsigned channel) { mixer.SlideAttribute(channel, Attribute::volume, -1.0f, 0); },
         ChannelState::stopped,
         false},
        {"stop all", nullptr, 0, [](CMixer& mixer, unsigned, unsigned) { mixer.StopAll(); }, ChannelState::stopped, false},
        {"output pause", nullptr, 0, [](CMixer& mixer, unsigned, unsigned) { mixer.SetOutputPaused(true); },
         ChannelState::playing, false},
        {"output resume", [](CMixer& mixer, unsigned) { mixer.SetOutputPaused(true); }, after,
         [](CMixer& mixer, unsigned, unsigned) { mixer.SetOutputPaused(false); }, ChannelState::playing, true},
        // The sample has one channel: the new play (on the right) takes it over.
        {"steal",
         nullptr,
         0,
         [](CMixer& mixer, unsigned sample, unsigned) {
             SamplePlay play = Looping(1.0f);
             play.override = true;
             ASSERT_NE(mixer.PlaySample(sample, play), 0u);
         },
         ChannelState::stopped,
         false},
    };

    for (const std::size_t chunk : {std::size_t(1024), std::size_t(64), std::size_t(7)}) {
        for (const Event& event : events) {
            SCOPED_TRACE(testing::Message() << event.name << ", rendered " << chunk << " frames at a time");
            CMixer mixer(rate);
            const unsigned sample = mixer.AddSample(Tone(), 1);
            const unsigned channel = mixer.PlaySample(sample, Looping(-1.0f));
            Trace trace{chunk, {}};
            trace.Render(mixer, to_peak);
            if (event.prepare) {
                event.prepare(mixer, channel);
                trace.Render(mixer, event.prepare_frames);
            }
            event.act(mixer, sample, channel);
            EXPECT_EQ(mixer.GetState(channel), event.state);
            trace.Render(mixer, after);

            EXPECT_LE(trace.LargestStep(), 1.25f * tone_step) << "the tone's own step is " << tone_step;
            const std::size_t sounding = trace.SoundingFrom(trace.Length() - settled);
            if (event.sounds_after)
                EXPECT_GT(sounding, settled * 9 / 10);
            else
                EXPECT_EQ(sounding, 0u);
        }
    }
}

// A taken-over channel fades on its own while the new sound starts at once.
TEST(MixerClicks, StealingStartsTheNewSoundAtOnce)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Tone(), 1);
    const unsigned old = mixer.PlaySample(sample, Looping(-1.0f));
    Trace trace{1024, {}};
    trace.Render(mixer, to_peak);
    SamplePlay play = Looping(1.0f);
    play.override = true;
    const unsigned taken = mixer.PlaySample(sample, play);
    ASSERT_NE(taken, 0u);
    EXPECT_EQ(mixer.GetState(old), ChannelState::stopped);
    EXPECT_FALSE(mixer.Play(old, false)) << "the old handle steers nothing";
    trace.Render(mixer, after);

    // The tone starts at 0: its second frame is the first that sounds.
    const float* right = &trace.frames[2 * to_peak + 1];
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_NEAR(right[2], float(std::sin(2.0 * M_PI / double(period)) * 16000.0 / 32768.0), 1e-3);
    EXPECT_GT(trace.frames[2 * to_peak], 0.4f) << "the old sound goes on for a moment";
    EXPECT_EQ(trace.SoundingFrom(to_peak + settled), 0u) << "and is gone soon";
    EXPECT_NEAR(mixer.GetPosition(taken), double(after) / rate, 1e-9);
}

} // namespace
} // namespace velmo::kernel_impl::audio
