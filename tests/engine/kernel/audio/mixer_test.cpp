// The mixer rendered into buffers, without a device: gain and pan laws,
// resampling, slides, positions, loops, pausing, global volumes and the
// per-sample channel limit.
#include "fake_decoder.h"
#include "kernel/audio/impl/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velmo::kernel_impl::audio {
namespace {

// The output rate of every mixer here, and the default rate of the samples made below.
constexpr int rate = 44100;

// A mono or stereo sample whose value at frame f, channel c is value(f, c).
template <class F>
std::shared_ptr<const Pcm> MakePcm(std::size_t frames, int channels, int pcm_rate, F value)
{
    // Values are interleaved, at index `f * channels + c`. Each result of `value` is cast to
    // int16, so it must fit that range.
    auto pcm = std::make_shared<Pcm>();
    pcm->channels = channels;
    pcm->rate = pcm_rate;
    pcm->values.resize(frames * std::size_t(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm->values[f * std::size_t(channels) + std::size_t(c)] = std::int16_t(value(f, c));
    return pcm;
}

// A level of 16384 is half of 32768, so a centred play at full volume renders 0.5 on each side.
std::shared_ptr<const Pcm> Constant(std::size_t frames, std::int16_t level = 16384, int pcm_rate = rate)
{
    return MakePcm(frames, 1, pcm_rate, [level](std::size_t, int) { return level; });
}

using test::CCountingDecoder;

// Renders in a single call into `2 * frames` floats, left and right interleaved.
std::vector<float> Render(CMixer& mixer, std::size_t frames)
{
    std::vector<float> out(2 * frames);
    mixer.Render(out.data(), frames);
    return out;
}

// Frames in which either side is not silent.
std::size_t SoundingFrames(const std::vector<float>& out)
{
    // The `i + 1 < out.size()` bound stops the count before a trailing odd value.
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        if (out[i] != 0.0f || out[i + 1] != 0.0f)
            ++n;
    return n;
}

// Returns the channel handle the mixer gives, which is 0 when the play is dropped. By default it
// plays at full volume, centred and looping.
unsigned PlayConstant(CMixer& mixer, unsigned sample, float volume = 1.0f, float pan = 0.0f, bool loop = true)
{
    SamplePlay play;
    play.volume = volume;
    play.pan = pan;
    play.loop = loop;
    return mixer.PlaySample(sample, play);
}

// The source is at 0.5, so each expected side is 0.5 × volume × side gain. The cases show a
// balance law: the side panned toward stays at full, and the other side is scaled by 1 − |pan|.
// For example, volume 0.4 with pan 0.25 gives left 0.5 × 0.4 × 0.75 = 0.15 and right 0.5 × 0.4 =
// 0.2. A volume of 1.5 amplifies to 0.75.
TEST(Mixer, VolumeAndPanLaws)
{
    struct Case {
        float volume, pan;
        float left, right;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, 0.5f},   {0.5f, 0.0f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, -1.0f, 0.5f, 0.0f},  {1.0f, 1.0f, 0.0f, 0.5f},   {1.0f, -0.5f, 0.5f, 0.25f},
        {1.0f, 0.5f, 0.25f, 0.5f},  {1.5f, 0.0f, 0.75f, 0.75f}, {0.4f, 0.25f, 0.15f, 0.2f},
    };
    for (const Case& c : cases) {
        CMixer mixer(rate);
        const unsigned sample = mixer.AddSample(Constant(1000), 1);
        ASSERT_NE(PlayConstant(mixer, sample, c.volume, c.pan), 0u);
        // Frame 100 (values 200 and 201) is read, well past the first frames of the play.
        const std::vector<float> out = Render(mixer, 256);
        EXPECT_NEAR(out[200], c.left, 1e-4) << "volume " << c.volume << " pan " << c.pan << ": left";
        EXPECT_NEAR(out[201], c.right, 1e-4) << "volume " << c.volume << " pan " << c.pan << ": right";
    }
}

TEST(Mixer, StereoSourceKeepsItsSidesUnderBalance)
{
    CMixer mixer(rate);
    // The left side is 8192 / 32768 = 0.25 and the right is -0.5. Pan 0.5 halves only the left
    // side, to 0.125, and a stereo source's right side passes unscaled.
    const unsigned sample = mixer.AddSample(MakePcm(500, 2, rate, [](std::size_t, int c) { return c == 0 ? 8192 : -16384; }), 1);
    PlayConstant(mixer, sample, 1.0f, 0.5f);
    const std::vector<float> out = Render(mixer, 128);
    EXPECT_NEAR(out[100], 0.25f * 0.5f, 1e-4);
    EXPECT_NEAR(out[101], -0.5f, 1e-4);
}

TEST(Mixer, ChannelsAddAndTheSumIsClamped)
{
    CMixer mixer(rate);
    // 24576 / 32768 = 0.75. The sample allows 8 channels, so the second play is not dropped. The
    // second render then holds both channels, and 0.75 + 0.75 must come out as exactly 1.
    const unsigned sample = mixer.AddSample(Constant(1000, 24576), 8);
    PlayConstant(mixer, sample);
    EXPECT_NEAR(Render(mixer, 64)[10], 0.75f, 1e-4);
    PlayConstant(mixer, sample);
    EXPECT_FLOAT_EQ(Render(mixer, 64)[10], 1.0f) << "0.75 + 0.75 must clamp to 1";
}

// The frequency is the rate at which source frames are consumed, so the played length is frames ×
// 44100 / frequency. For example, 4410 × 44100 / 66150 = 2940, and a 22050 Hz sample at its own
// rate gives 4410 × 44100 / 22050 = 8820. The default play does not loop, so every channel ends
// stopped within the 20000 frames.
TEST(Mixer, PitchChangesTheLength)
{
    struct Case {
        int sample_rate;
        float frequency; // 0: the sample's own
        std::size_t expected;
    };
    // Every sample holds 4410 frames.
    const Case cases[] = {
        {44100, 0.0f, 4410},     {44100, 88200.0f, 2205}, {44100, 22050.0f, 8820},
        {44100, 66150.0f, 2940}, {22050, 0.0f, 8820},     {22050, 44100.0f, 4410},
    };
    for (const Case& c : cases) {
        CMixer mixer(rate);
        const unsigned sample = mixer.AddSample(Constant(4410, 16384, c.sample_rate), 1);
        SamplePlay play;
        play.frequency = c.frequency;
        const unsigned channel = mixer.PlaySample(sample, play);
        const std::size_t played = SoundingFrames(Render(mixer, 20000));
        EXPECT_NEAR(double(played), double(c.expected), 2.0)
            << "rate " << c.sample_rate << " at " << c.frequency << " Hz: expected " << c.expected << " frames, got " << played;
        EXPECT_EQ(mixer.GetState(channel), ChannelState::stopped);
    }
}

TEST(Mixer, ResamplingInterpolatesBetweenFrames)
{
    CMixer mixer(rate);
    // 0, 8192, 16384, ... : at half speed every other output lies half way.
    const unsigned sample = mixer.AddSample(MakePcm(64, 1, rate, [](std::size_t f, int) { return int(f) * 256; }), 1);
    SamplePlay play;
    play.frequency = rate / 2.0f;
    mixer.PlaySample(sample, play);
    const std::vector<float> out = Render(mixer, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out[2 * i], (i * 128) / 32768.0f, 1e-5) << "frame " << i;
}

// At 44100 Hz, 100 ms is 4410 frames. After 2205 frames the volume is half way from 1 to 0.2,
// which is 0.6. The 200 ms pan slide needs 8820 frames, so it reaches -1 only after the third
// render. From then on the left side is 0.5 × 0.2 = 0.1 and the right side is silent.
TEST(Mixer, SlideReachesItsTargetInItsTime)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate * 2), 1);
    const unsigned channel = PlayConstant(mixer, sample);
    ASSERT_TRUE(mixer.SlideAttribute(channel, Attribute::volume, 0.2f, 100)); // 4410 frames
    ASSERT_TRUE(mixer.SlideAttribute(channel, Attribute::pan, -1.0f, 200));

    Render(mixer, 2205);
    float volume = 0.0f;
    mixer.GetAttribute(channel, Attribute::volume, &volume);
    EXPECT_NEAR(volume, 0.6f, 0.02f) << "half way through the slide";
    EXPECT_TRUE(mixer.IsSliding(channel, Attribute::volume));

    Render(mixer, 2205);
    mixer.GetAttribute(channel, Attribute::volume, &volume);
    EXPECT_FLOAT_EQ(volume, 0.2f);
    EXPECT_FALSE(mixer.IsSliding(channel, Attribute::volume));
    EXPECT_TRUE(mixer.IsSliding(channel, Attribute::pan)) << "the pan slide runs twice as long";

    Render(mixer, 4410);
    float pan = 0.0f;
    mixer.GetAttribute(channel, Attribute::pan, &pan);
    EXPECT_FLOAT_EQ(pan, -1.0f);
    const std::vector<float> out = Render(mixer, 64);
    EXPECT_NEAR(out[0], 0.1f, 1e-4);
    EXPECT_NEAR(out[1], 0.0f, 1e-4);
    EXPECT_EQ(mixer.GetState(channel), ChannelState::playing);
}

// The 1000 ms slide spans exactly the `rate` frames rendered. A speed rising evenly from 1 to 2
// averages 1.5, so 1.5 s of the 4 s sample is consumed and it is nowhere near its end.
TEST(Mixer, FrequencySlideChangesSpeed)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate * 4), 1);
    const unsigned channel = PlayConstant(mixer, sample, 1.0f, 0.0f, false);
    mixer.SlideAttribute(channel, Attribute::frequency, 2.0f * rate, 1000);
    Render(mixer, rate);
    // The speed rose linearly from 1 to 2: 1.5 seconds of source went by.
    EXPECT_NEAR(mixer.GetPosition(channel), 1.5, 0.01);
    float frequency = 0.0f;
    mixer.GetAttribute(channel, Attribute::frequency, &frequency);
    EXPECT_FLOAT_EQ(frequency, 2.0f * rate);
}

TEST(Mixer, FadeOutToMinusOneFadesThenStops)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate * 2), 1);
    const unsigned channel = PlayConstant(mixer, sample, 1.0f, 0.3f);
    ASSERT_TRUE(mixer.SlideAttribute(channel, Attribute::volume, -1.0f, 500));

    const std::vector<float> first = Render(mixer, rate / 4);
    EXPECT_EQ(mixer.GetState(channel), ChannelState::playing);
    EXPECT_GT(first[0], first[first.size() - 2]) << "the level falls";
    EXPECT_NEAR(first[first.size() - 1], 0.25f, 0.01f) << "half way the right side is at half level";

    const std::vector<float> rest = Render(mixer, rate / 4 + 64);
    EXPECT_EQ(mixer.GetState(channel), ChannelState::stopped);
    EXPECT_FALSE(mixer.IsSliding(channel, Attribute::volume));
    EXPECT_EQ(SoundingFrames(Render(mixer, 256)), 0u);
    float pan = 0.0f;
    mixer.GetAttribute(channel, Attribute::pan, &pan);
    EXPECT_FLOAT_EQ(pan, 0.3f) << "the fade leaves the pan alone";
}

// Setting the volume cancels the slide, so its -1 target never takes effect. The render of a fifth
// of a second outlasts the 100 ms the fade would have taken.
TEST(Mixer, SettingAnAttributeEndsItsSlide)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate), 1);
    const unsigned channel = PlayConstant(mixer, sample);
    mixer.SlideAttribute(channel, Attribute::volume, -1.0f, 100);
    mixer.SetAttribute(channel, Attribute::volume, 0.7f);
    EXPECT_FALSE(mixer.IsSliding(channel, Attribute::volume));
    Render(mixer, rate / 5);
    EXPECT_EQ(mixer.GetState(channel), ChannelState::playing) << "the cancelled fade must not stop the channel";
}

TEST(Mixer, PositionsInSeconds)
{
    CMixer mixer(rate);
    // Each value is `f / 4`, so a rendered value tells which source frame was played. After the
    // seek to 0.5 s, the next output is source frame 22050, whose value is 22050 / 4 = 5512.
    const unsigned sample = mixer.AddSample(MakePcm(rate, 1, rate, [](std::size_t f, int) { return int(f / 4); }), 1);
    const unsigned channel = PlayConstant(mixer, sample, 1.0f, 0.0f, false);
    Render(mixer, 4410);
    EXPECT_NEAR(mixer.GetPosition(channel), 0.1, 1e-9);

    ASSERT_TRUE(mixer.SetPosition(channel, 0.5));
    EXPECT_NEAR(mixer.GetPosition(channel), 0.5, 1e-9);
    const std::vector<float> out = Render(mixer, 1);
    EXPECT_NEAR(out[0], float(22050 / 4) / 32768.0f, 1e-6) << "playback continues at frame 22050";

    // Failed seeks leave the position where it was: 0.5 s plus the one frame rendered after the
    // seek.
    EXPECT_FALSE(mixer.SetPosition(channel, 1.5)) << "past the end";
    EXPECT_FALSE(mixer.SetPosition(channel, -0.1));
    EXPECT_NEAR(mixer.GetPosition(channel), 0.5 + 1.0 / rate, 1e-9);
}

TEST(Mixer, LoopingSampleWrapsAndOneShotEnds)
{
    CMixer mixer(rate);
    // A limit of 2 lets both plays start. 5300 frames of a 1000-frame sample loop five times and
    // end at frame 300. The one-shot play has ended by frame 1000.
    const unsigned sample = mixer.AddSample(Constant(1000), 2);
    const unsigned looping = PlayConstant(mixer, sample, 1.0f, 0.0f, true);
    const unsigned once = PlayConstant(mixer, sample, 1.0f, 0.0f, false);
    Render(mixer, 5300);
    EXPECT_EQ(mixer.GetState(looping), ChannelState::playing);
    EXPECT_NEAR(mixer.GetPosition(looping), 300.0 / rate, 1e-9);
    EXPECT_EQ(mixer.GetState(once), ChannelState::stopped);

    mixer.SetLoop(looping, false);
    Render(mixer, 1000);
    EXPECT_EQ(mixer.GetState(looping), ChannelState::stopped) << "clearing the loop lets it end";
}

// Pausing fades out. The fade's tail is bounded by `2 * RampFrames()`, and the position stops
// exactly at the last heard frame, 1000 + tail. Resuming fades in from silence, so only the first
// frame may be silent. Stop followed by `Play(false)` keeps the position, while `Play(true)`
// rewinds to 0.
TEST(Mixer, PauseAndResumeKeepThePosition)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate), 1);
    const unsigned channel = PlayConstant(mixer, sample, 1.0f, 0.0f, false);
    Render(mixer, 1000);
    ASSERT_TRUE(mixer.Pause(channel));
    EXPECT_EQ(mixer.GetState(channel), ChannelState::paused);
    // The sound fades out over a few milliseconds; the position moves on as
    // far as it was heard and then holds.
    const std::size_t tail = SoundingFrames(Render(mixer, 2000));
    EXPECT_GT(tail, 0u);
    EXPECT_LE(tail, 2 * mixer.RampFrames());
    const double paused_at = (1000.0 + double(tail)) / rate;
    EXPECT_NEAR(mixer.GetPosition(channel), paused_at, 1e-9);
    EXPECT_EQ(SoundingFrames(Render(mixer, 2000)), 0u);
    EXPECT_NEAR(mixer.GetPosition(channel), paused_at, 1e-9);

    ASSERT_TRUE(mixer.Play(channel, false));
    const std::vector<float> resumed = Render(mixer, 500);
    EXPECT_GE(SoundingFrames(resumed), 499u) << "fading in from silence";
    EXPECT_NEAR(resumed[2 * 499], 0.5f, 1e-4) << "at full level once faded in";
    EXPECT_NEAR(mixer.GetPosition(channel), paused_at + 500.0 / rate, 1e-9);

    const double stopped_at = mixer.GetPosition(channel);
    mixer.Stop(channel);
    mixer.Play(channel, false);
    EXPECT_NEAR(mixer.GetPosition(channel), stopped_at, 1e-9) << "a stopped channel continues where it stood";
    mixer.Play(channel, true);
    EXPECT_EQ(mixer.GetPosition(channel), 0.0) << "restart goes back to the beginning";
}

// The output is paused before anything is rendered, so the position moves no further than the
// fade-out tail. The 100 ms volume slide would be over within 4410 frames, yet it still reports
// sliding after 17640 frames, so a paused output holds slides too.
TEST(Mixer, PausedOutputFreezesEverything)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate), 1);
    const unsigned channel = PlayConstant(mixer, sample);
    mixer.SlideAttribute(channel, Attribute::volume, 0.0f, 100);
    mixer.SetOutputPaused(true);
    EXPECT_TRUE(mixer.IsOutputPaused());
    // The output fades out over a few milliseconds, and then nothing moves.
    const std::size_t tail = SoundingFrames(Render(mixer, 8820));
    EXPECT_GT(tail, 0u);
    EXPECT_LE(tail, 2 * mixer.RampFrames());
    const double paused_at = mixer.GetPosition(channel);
    EXPECT_LE(paused_at, 2.0 * mixer.RampFrames() / rate);
    EXPECT_EQ(SoundingFrames(Render(mixer, 8820)), 0u);
    EXPECT_EQ(mixer.GetPosition(channel), paused_at);
    EXPECT_TRUE(mixer.IsSliding(channel, Attribute::volume));
    EXPECT_EQ(mixer.GetState(channel), ChannelState::playing) << "channels keep their own state";
    mixer.SetOutputPaused(false);
    EXPECT_GT(SoundingFrames(Render(mixer, 64)), 0u);
}

// Global volumes run from 0 to 10000. At 2500 the left sample gives 0.5 × 0.25 = 0.125. The
// stream's decoder yields f / 65536 at the output rate, so output frame 100 is source value 100.
// The second render continues from source frame 128, so its frame 100 is source 228, halved by
// 5000. Values outside 0–10000 are clamped.
TEST(Mixer, GlobalVolumesScaleTheirGroups)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate), 1);
    PlayConstant(mixer, sample, 1.0f, -1.0f); // left only
    const unsigned stream = mixer.AddStream(std::make_unique<CCountingDecoder>(rate, rate), Group::stream);
    mixer.SetAttribute(stream, Attribute::pan, 1.0f); // right only
    mixer.Play(stream, true);

    mixer.SetGlobalVolume(Group::sample, 2500);
    mixer.SetGlobalVolume(Group::music, 0); // another group: no effect here
    const std::vector<float> out = Render(mixer, 128);
    EXPECT_NEAR(out[2 * 100], 0.125f, 1e-4);
    EXPECT_NEAR(out[2 * 100 + 1], 100.0f / 65536.0f, 1e-6);

    mixer.SetGlobalVolume(Group::stream, 5000);
    const std::vector<float> half = Render(mixer, 128);
    EXPECT_NEAR(half[2 * 100 + 1], 0.5f * 228.0f / 65536.0f, 1e-6);

    mixer.SetGlobalVolume(Group::sample, 12000);
    EXPECT_EQ(mixer.GetGlobalVolume(Group::sample), 10000);
    mixer.SetGlobalVolume(Group::sample, -5);
    EXPECT_EQ(mixer.GetGlobalVolume(Group::sample), 0);
}

// The render after each play makes every channel older than the next. With all four busy, a play
// without override is dropped (0). With override, the oldest channel is taken under a new handle,
// and its old handle reads stopped and refuses `Stop`. A stopped channel frees its place for a
// plain play. A limit below 1 is ignored.
TEST(Mixer, ChannelLimitWithStealing)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(rate), 4);
    std::vector<unsigned> channels;
    for (int i = 0; i < 4; ++i) {
        channels.push_back(PlayConstant(mixer, sample));
        ASSERT_NE(channels.back(), 0u);
        Render(mixer, 64);
    }
    EXPECT_EQ(PlayConstant(mixer, sample), 0u) << "all four busy, no override: dropped";

    SamplePlay play;
    play.override = true;
    play.volume = 0.5f;
    const unsigned stolen = mixer.PlaySample(sample, play);
    ASSERT_NE(stolen, 0u);
    EXPECT_EQ(mixer.GetState(channels[0]), ChannelState::stopped) << "the oldest channel's handle is gone";
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(mixer.GetState(channels[i]), ChannelState::playing) << "channel " << i;
    EXPECT_EQ(mixer.GetPosition(stolen), 0.0) << "the taken channel starts from the beginning";
    float volume = 0.0f;
    mixer.GetAttribute(stolen, Attribute::volume, &volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    EXPECT_FALSE(mixer.Stop(channels[0])) << "the old handle steers nothing";
    EXPECT_EQ(mixer.GetState(stolen), ChannelState::playing);

    // The next steal takes the next oldest.
    mixer.PlaySample(sample, play);
    EXPECT_EQ(mixer.GetState(channels[1]), ChannelState::stopped);

    // A paused channel still counts; a stopped one frees its place.
    mixer.Stop(channels[2]);
    EXPECT_NE(PlayConstant(mixer, sample), 0u);

    mixer.SetSampleMaxChannels(sample, 0);
    EXPECT_EQ(mixer.GetSampleMaxChannels(sample), 4) << "a limit below 1 is ignored";
}

// With a limit of 1, the 100-frame one-shot ends within 256 frames, and the second play reuses its
// place under a different handle. The old handle then fails every call, and `GetPosition` returns
// -1.
TEST(Mixer, ReusedSlotsDoNotAnswerToOldHandles)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(100), 1);
    const unsigned first = PlayConstant(mixer, sample, 1.0f, 0.0f, false);
    Render(mixer, 256); // plays to its end
    const unsigned second = PlayConstant(mixer, sample, 1.0f, 0.0f, true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_FALSE(mixer.Play(first, true));
    EXPECT_FALSE(mixer.SetAttribute(first, Attribute::volume, 0.0f));
    EXPECT_EQ(mixer.GetPosition(first), -1.0);
    EXPECT_EQ(mixer.GetState(second), ChannelState::playing);
}

// After removal, the channel reads stopped and renders silence. New plays of the removed handle
// give 0, and its limit reads 0.
TEST(Mixer, RemovingASampleStopsItsChannels)
{
    CMixer mixer(rate);
    const unsigned sample = mixer.AddSample(Constant(1000), 2);
    const unsigned channel = PlayConstant(mixer, sample);
    mixer.RemoveSample(sample);
    EXPECT_EQ(mixer.GetState(channel), ChannelState::stopped);
    EXPECT_EQ(SoundingFrames(Render(mixer, 128)), 0u);
    EXPECT_EQ(PlayConstant(mixer, sample), 0u);
    EXPECT_EQ(mixer.GetSampleMaxChannels(sample), 0);
}

// A 22050 Hz decoder on a 44100 Hz output plays at half speed: 2000 output frames consume 1000
// source frames, so output 1000 is source 500. After seeking to source frame 4000, the last 1000
// frames give about 2000 sounding frames before the stream stops. `decoder` stays valid because
// `RemoveStream` hands back that same object.
TEST(Mixer, StreamPlaysPositionsLoopsAndRestarts)
{
    CMixer mixer(rate);
    auto owned = std::make_unique<CCountingDecoder>(5000, 22050);
    CCountingDecoder* decoder = owned.get();
    const unsigned stream = mixer.AddStream(std::move(owned), Group::stream);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(mixer.GetState(stream), ChannelState::stopped);
    EXPECT_FLOAT_EQ(mixer.GetDefaultRate(stream), 22050.0f);

    mixer.Play(stream, true);
    std::vector<float> out = Render(mixer, 2000); // 1000 source frames
    EXPECT_NEAR(out[2 * 1000], 500.0f / 65536.0f, 1e-6) << "half speed: output 1000 is source 500";
    EXPECT_NEAR(mixer.GetPosition(stream), 1000.0 / 22050, 1e-6);

    ASSERT_TRUE(mixer.SetPosition(stream, 4000.0 / 22050));
    EXPECT_NEAR(mixer.GetPosition(stream), 4000.0 / 22050, 1e-6);
    out = Render(mixer, 4000);
    EXPECT_EQ(mixer.GetState(stream), ChannelState::stopped) << "the stream played to its end";
    EXPECT_NEAR(SoundingFrames(out), 2000.0, 2.0);

    // Rendering 12000 output frames consumes 6000 source frames of a 5000-frame stream. That is
    // one wrap done with a single decoder `Seek`, ending near source frame 1000. The 1 s seek
    // fails because the stream lasts only 5000 / 22050 ≈ 0.23 s.
    mixer.Play(stream, false); // at its end: starts again
    EXPECT_NEAR(mixer.GetPosition(stream), 0.0, 1e-9);
    mixer.SetLoop(stream, true);
    const int seeks = decoder->seeks;
    Render(mixer, 12000); // 6000 source frames: one wrap
    EXPECT_EQ(mixer.GetState(stream), ChannelState::playing);
    EXPECT_EQ(decoder->seeks, seeks + 1);
    EXPECT_NEAR(mixer.GetPosition(stream), 1000.0 / 22050, 2.0 / 22050);

    EXPECT_FALSE(mixer.SetPosition(stream, 1.0)) << "past the stream's length";
    std::unique_ptr<IStreamDecoder> back = mixer.RemoveStream(stream);
    EXPECT_EQ(back.get(), decoder);
    EXPECT_EQ(mixer.GetState(stream), ChannelState::stopped);
}

// At the output rate every output frame i must equal source frame i % 300, so the wrap neither
// repeats nor skips a frame.
TEST(Mixer, StreamLoopSeamIsContinuous)
{
    CMixer mixer(rate);
    const unsigned stream = mixer.AddStream(std::make_unique<CCountingDecoder>(300, rate), Group::stream);
    mixer.SetLoop(stream, true);
    mixer.Play(stream, true);
    const std::vector<float> out = Render(mixer, 1000);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[2 * i], float(i % 300) / 65536.0f, 1e-6) << "output frame " << i;
}

} // namespace
} // namespace velmo::kernel_impl::audio
