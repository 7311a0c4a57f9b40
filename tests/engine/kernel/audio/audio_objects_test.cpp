// Samples, music and channels on the engine's scales (percent, pitch factor,
// seconds, sentinels), over a mixer rendered by hand.
#include "fake_decoder.h"
#include "kernel/audio/impl/audio_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmo::kernel_impl {
namespace {

// Used for the mixer, for MakeSound's default sample and for MakeStream's decoder, so a time in
// seconds is seconds * 44100 frames everywhere; 0.25 s is 11025 frames.
constexpr int rate = 44100;

// Each test gets a fresh mixer that only Advance renders, so positions and channel states move
// only when a test renders explicitly.
class AudioObjects : public ::testing::Test {
protected:
    // A sample of `frames` frames at `sample_rate`, constant 0.5, with a
    // limit of `max_channels`.
    core::dynamic_interface<ISound> MakeSound(std::size_t frames, int max_channels = 4, int sample_rate = rate)
    {
        // The mixer receives this buffer through AddSample, and the CSdlSound pairs the id
        // AddSample returns with the same mixer and the sample's own rate.
        auto pcm = std::make_shared<audio::Pcm>();
        pcm->rate = sample_rate;
        pcm->values.assign(frames, 16384);
        return new CSdlSound(mixer_, mixer_->AddSample(pcm, max_channels), sample_rate);
    }

    // The stream yields `frames` frames at the mixer's rate and is registered in the stream group;
    // the CSdlStream pairs the mixer with the handle AddStream returns.
    core::dynamic_interface<IMusic> MakeStream(std::size_t frames)
    {
        return new CSdlStream(mixer_, mixer_->AddStream(std::make_unique<test::CCountingDecoder>(frames, rate), audio::Group::stream));
    }

    void Advance(double seconds)
    {
        // Two floats per frame, so Render is asked for out.size() / 2 frames; seconds * rate is
        // truncated, e.g. 0.01 s gives 441 frames.
        std::vector<float> out(2 * std::size_t(seconds * rate));
        mixer_->Render(out.data(), out.size() / 2);
    }

    // Every sound, stream and channel the fixture makes mixes through this one mixer.
    std::shared_ptr<audio::CMixer> mixer_ = std::make_shared<audio::CMixer>(rate);
};

TEST_F(AudioObjects, SetDefaultsReplacesSentinelsAndClamps)
{
    struct Case {
        int volume, pan;
        float pitch;
        int expected_volume, expected_pan;
        float expected_pitch;
    };
    // -200, -201 and -202 restore volume 100, pan 0 and pitch 1; volume has a floor of 0 (-5 gives
    // 0) but no ceiling (150 stays); pan is clamped to -100..100; a pitch of 0 is raised to 0.01.
    const Case cases[] = {
        {-200, -201, -202.0f, 100, 0, 1.0f},
        {150, -150, 0.0f, 150, -100, 0.01f},
        {-5, 250, 2.0f, 0, 100, 2.0f},
        {40, 30, 0.5f, 40, 30, 0.5f},
    };
    core::dynamic_interface<ISound> sound = MakeSound(100);
    // A default-constructed sound has no sample behind it, yet must store and clamp defaults
    // exactly as a real one does.
    core::dynamic_interface<ISound> empty = new CSdlSound();
    for (const Case& c : cases) {
        for (ISound* s : {sound.get(), empty.get()}) {
            s->SetDefaults(c.volume, c.pan, c.pitch);
            EXPECT_EQ(s->GetDefaultVolume(), c.expected_volume) << "SetDefaults(" << c.volume << ", " << c.pan << ", " << c.pitch << ")";
            EXPECT_EQ(s->GetDefaultPan(), c.expected_pan) << "SetDefaults(" << c.volume << ", " << c.pan << ", " << c.pitch << ")";
            EXPECT_FLOAT_EQ(s->GetDefaultPitch(), c.expected_pitch) << "SetDefaults(" << c.volume << ", " << c.pan << ", " << c.pitch << ")";
        }
    }
}

TEST_F(AudioObjects, PlayTakesTheSoundsDefaultsForSentinels)
{
    // One second of audio at 22050 Hz, a rate that differs from the mixer's.
    core::dynamic_interface<ISound> sound = MakeSound(rate, 4, 22050);
    sound->SetDefaults(50, -100, 2.0f);
    // Arguments are volume, loop, pan, override and pitch; every sentinel must take the sound's
    // defaults (50, -100, 2.0), not the neutral 100, 0, 1.
    core::dynamic_interface<IChannel> channel = sound->PlayEx(-200, false, -201, true, -202.0f);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_EQ(channel->GetVolume(), 50);
    EXPECT_EQ(channel->GetPan(), -100);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 2.0f);

    // Explicit in-range values win over the defaults.
    core::dynamic_interface<IChannel> own = sound->PlayEx(70, false, 20, true, 0.5f);
    EXPECT_EQ(own->GetVolume(), 70);
    EXPECT_EQ(own->GetPan(), 20);
    EXPECT_FLOAT_EQ(own->GetPitch(), 0.5f);
}

TEST_F(AudioObjects, PercentScalesRoundTrip)
{
    core::dynamic_interface<ISound> sound = MakeSound(rate);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, true, 1.0f);
    // Every percent is set and read back, so a rounding loss in the conversion to the mixer's
    // scale and back would show at some value; pan covers -50..50.
    for (int percent = 0; percent <= 100; ++percent) {
        channel->SetVolume(percent);
        ASSERT_EQ(channel->GetVolume(), percent);
        channel->SetPan(percent - 50);
        ASSERT_EQ(channel->GetPan(), percent - 50);
    }
    channel->SetPitch(1.25f);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 1.25f);
}

TEST_F(AudioObjects, PlayNeverLoopsAndPlayExLoopsOnRequest)
{
    // 4410 frames at 44100 Hz is 0.1 s, well inside the 0.3 s rendered below.
    core::dynamic_interface<ISound> sound = MakeSound(4410, 4);
    // Play returns a raw mixer handle, 0 meaning nothing played, and has no loop argument; its
    // state is read through mixer_->GetState.
    const unsigned once = sound->Play(-200, -201, true, -202.0f);
    EXPECT_NE(once, 0u);
    core::dynamic_interface<IChannel> looping = sound->PlayEx(-200, true, -201, true, -202.0f);
    Advance(0.3);
    EXPECT_EQ(mixer_->GetState(once), audio::ChannelState::stopped);
    EXPECT_TRUE(looping->IsPlaying());
}

TEST_F(AudioObjects, FifthPlayOnFourChannelsOverridesOrDrops)
{
    core::dynamic_interface<ISound> sound = MakeSound(rate, 4);
    EXPECT_EQ(sound->GetMaxChannels(), 4);
    std::vector<core::dynamic_interface<IChannel>> channels;
    for (int i = 0; i < 4; ++i) {
        channels.push_back(sound->PlayEx(100, false, 0, false, 1.0f));
        // Staggers the starts so channels[0] has played longest (0.04 s against 0.01 s for
        // channels[3]) and is the one an override must take.
        Advance(0.01);
    }
    EXPECT_EQ(sound->Play(100, 0, false, 1.0f), 0u) << "no override: nothing plays";
    // A refused PlayEx still returns a channel object: inactive, reading volume 0.
    core::dynamic_interface<IChannel> dropped = sound->PlayEx(100, false, 0, false, 1.0f);
    EXPECT_FALSE(dropped->IsActive());
    EXPECT_EQ(dropped->GetVolume(), 0);

    // Override takes a running channel and starts it afresh at position 0 with the new volume and
    // pan.
    core::dynamic_interface<IChannel> taken = sound->PlayEx(30, false, -40, true, 1.0f);
    EXPECT_TRUE(taken->IsPlaying());
    EXPECT_EQ(taken->GetVolume(), 30);
    EXPECT_EQ(taken->GetPan(), -40);
    EXPECT_FLOAT_EQ(taken->GetPosition(), 0.0f);
    EXPECT_FALSE(channels[0]->IsActive()) << "the longest-playing channel was taken";
    channels[0]->Resume();
    EXPECT_FALSE(channels[0]->IsActive()) << "a taken channel is gone for good, held or not";
    EXPECT_EQ(taken->GetVolume(), 30) << "and its old object steers nothing";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(channels[i]->IsPlaying()) << "channel " << i;

    // Raising the limit to six leaves room, so a play without override succeeds again.
    sound->SetMaxChannels(6);
    EXPECT_EQ(sound->GetMaxChannels(), 6);
    EXPECT_NE(sound->Play(100, 0, false, 1.0f), 0u);
}

TEST_F(AudioObjects, ReleasingTheLastReferenceStopsTheChannel)
{
    core::dynamic_interface<ISound> sound = MakeSound(1000, 4);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, true, 1.0f);
    // The handle is read through the concrete CSdlChannel so the mixer can be asked after the
    // object is gone.
    const unsigned handle = static_cast<CSdlChannel*>(channel.get())->Handle();
    ASSERT_EQ(mixer_->GetState(handle), audio::ChannelState::playing);
    // Dropping the only reference must stop the channel, although it loops and would never end by
    // itself.
    channel.reset();
    EXPECT_EQ(mixer_->GetState(handle), audio::ChannelState::stopped);
}

TEST_F(AudioObjects, ChannelOperations)
{
    core::dynamic_interface<ISound> sound = MakeSound(rate, 4);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, false, 0, true, 1.0f);
    Advance(0.25);
    // Positions are seconds of the sample; 0.25 s rendered at pitch 1 gives 0.25.
    EXPECT_NEAR(channel->GetPosition(), 0.25f, 1e-4);
    channel->Pause();
    // Paused counts as active but not as playing.
    EXPECT_TRUE(channel->IsActive());
    EXPECT_FALSE(channel->IsPlaying());
    Advance(0.25);
    const float paused_at = channel->GetPosition();
    EXPECT_NEAR(paused_at, 0.25f, 0.01f) << "only the short fade after the pause plays on";
    Advance(0.25);
    // Once the fade is over nothing advances: another 0.25 s leaves the position exactly where it
    // was.
    EXPECT_FLOAT_EQ(channel->GetPosition(), paused_at);
    channel->Resume();
    EXPECT_TRUE(channel->IsPlaying());
    // 0.75 s lies inside the one-second sample and is taken.
    channel->SetPosition(0.75f);
    EXPECT_NEAR(channel->GetPosition(), 0.75f, 1e-4);
    channel->SetPosition(2.0f);
    EXPECT_NEAR(channel->GetPosition(), 0.75f, 1e-4) << "a position past the end is ignored";
    channel->Stop();
    EXPECT_FALSE(channel->IsActive());
}

// A channel object keeps its channel: stopped, or played to its end, it can
// be resumed whether or not other sounds wanted its place meanwhile.
TEST_F(AudioObjects, HeldChannelResumesWhateverPlayedMeanwhile)
{
    struct Case {
        const char* name;
        bool to_the_end; // else stopped half way
        int other_plays;
    };
    const Case cases[] = {
        {"stopped, slot left alone", false, 0},
        {"stopped, slot wanted", false, 40},
        {"ended, slot left alone", true, 0},
        {"ended, slot wanted", true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 0.2 s sample with room for one channel only; `other` is a one-second sample that may
        // run 64 channels.
        core::dynamic_interface<ISound> sound = MakeSound(rate / 5, 1);
        core::dynamic_interface<ISound> other = MakeSound(rate, 64);
        core::dynamic_interface<IChannel> channel = sound->PlayEx(100, false, 0, false, 1.0f);
        // 0.3 s runs past the 0.2 s end; 0.1 s stops half way.
        Advance(c.to_the_end ? 0.3 : 0.1);
        channel->Stop();
        Advance(0.05); // whatever fades after the stop is over
        ASSERT_FALSE(channel->IsActive());
        const float stopped_at = channel->GetPosition();
        // A channel that ran out reports its end, about 0.2, not 0.
        EXPECT_NEAR(stopped_at, c.to_the_end ? 0.2f : 0.1f, 0.01f);
        for (int i = 0; i < c.other_plays; ++i)
            ASSERT_NE(other->Play(100, 0, false, 1.0f), 0u);

        // Resume restarts an ended channel from 0 but continues a stopped one, so after 0.05 s the
        // position is 0.05 or about 0.15.
        channel->Resume();
        EXPECT_TRUE(channel->IsPlaying());
        Advance(0.05);
        EXPECT_NEAR(channel->GetPosition(), (c.to_the_end ? 0.0f : stopped_at) + 0.05f, 1e-4);
        EXPECT_TRUE(channel->IsPlaying());
    }
}

// Holding a stopped channel keeps its slot but not its place among the
// sample's playing channels, and letting go gives the slot back.
TEST_F(AudioObjects, ReleasedChannelsGiveTheirSlotsBack)
{
    // One-second looping sample limited to one channel, so every play below needs the single slot.
    core::dynamic_interface<ISound> sound = MakeSound(rate, 1);
    core::dynamic_interface<IChannel> held = sound->PlayEx(100, true, 0, false, 1.0f);
    // The held object stays alive, stopped, through the whole loop.
    held->Stop();
    // More plays than the mixer has handles: a hold that stayed behind would
    // use them up.
    for (int i = 0; i < 70000; ++i) {
        // Each object is destroyed at the end of its iteration; the play succeeds only while the
        // stopped held channel does not count against the one-channel limit.
        core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, false, 1.0f);
        ASSERT_TRUE(channel->IsPlaying()) << "play " << i;
        channel->Stop();
    }
    // After 70000 other plays the held channel must still own its slot and start again.
    held->Resume();
    EXPECT_TRUE(held->IsPlaying());
}

TEST_F(AudioObjects, SlideFadesOutAndStopsLeavingPanAndPitch)
{
    // Two looping seconds, so the sample itself never ends within the 0.51 s rendered.
    core::dynamic_interface<ISound> sound = MakeSound(rate * 2, 4);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(80, true, 30, true, 1.5f);
    // Volume -100 fades to silence over 0.5 s and then stops the channel; pan -101 and pitch -1.0
    // are out of range and leave pan 30 and pitch 1.5 alone.
    channel->Slide(-100, -101, 0.5f, -1.0f);
    EXPECT_TRUE(channel->IsSliding());
    Advance(0.25);
    EXPECT_TRUE(channel->IsPlaying());
    // The fade is linear: half the time from 80 to 0 leaves about 40.
    EXPECT_NEAR(channel->GetVolume(), 40, 1);
    // 0.25 + 0.26 s passes the 0.5 s slide, so the channel has stopped.
    Advance(0.26);
    EXPECT_FALSE(channel->IsActive());
    EXPECT_FALSE(channel->IsSliding());
    EXPECT_EQ(channel->GetPan(), 30);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 1.5f);
}

TEST_F(AudioObjects, SlideMovesEveryAttributeInRange)
{
    // 88200 frames at 22050 Hz is four seconds of sample.
    core::dynamic_interface<ISound> sound = MakeSound(rate * 2, 4, 22050);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, true, 1.0f);
    // Over 0.2 s volume goes 100 to 20, pan 0 to -60, pitch 1 to 2; after 0.1 s each sits at its
    // midpoint: 60, -30 and 1.5.
    channel->Slide(20, -60, 0.2f, 2.0f);
    Advance(0.1);
    EXPECT_NEAR(channel->GetVolume(), 60, 1);
    EXPECT_NEAR(channel->GetPan(), -30, 1);
    EXPECT_NEAR(channel->GetPitch(), 1.5f, 0.01f);
    Advance(0.11);
    EXPECT_FALSE(channel->IsSliding());
    EXPECT_EQ(channel->GetVolume(), 20);
    EXPECT_EQ(channel->GetPan(), -60);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 2.0f);

    channel->Slide(150, 101, 0.1f, 0.0f); // nothing in range
    // With nothing to move no slide starts, and the values reached before stay.
    EXPECT_FALSE(channel->IsSliding());
    EXPECT_EQ(channel->GetVolume(), 20);
}

TEST_F(AudioObjects, EmptyObjectsAnswerNeutrally)
{
    core::dynamic_interface<ISound> sound = new CSdlSound();
    // Without a sample there are no channels to give and Play answers 0.
    EXPECT_EQ(sound->GetMaxChannels(), 0);
    EXPECT_EQ(sound->Play(100, 0, true, 1.0f), 0u);
    core::dynamic_interface<IMusic> music = new CSdlMusic();
    music->SetDefaultVolume(40);
    // Music without a stream ignores the new default and still reads 100.
    EXPECT_EQ(music->GetDefaultVolume(), 100);
    music->Play(-200, true);

    // Both PlayEx calls return channel objects; every setter below must do nothing and every
    // getter answer its neutral value.
    for (core::dynamic_interface<IChannel> channel : {sound->PlayEx(100, true, 0, true, 1.0f), music->PlayEx(100, true, true)}) {
        ASSERT_TRUE(channel);
        channel->SetVolume(50);
        channel->SetPan(50);
        channel->SetPitch(2.0f);
        channel->SetPosition(1.0f);
        channel->Slide(0, 0, 1.0f, 1.0f);
        channel->Resume();
        EXPECT_EQ(channel->GetVolume(), 0);
        EXPECT_EQ(channel->GetPan(), 0);
        EXPECT_FLOAT_EQ(channel->GetPitch(), 1.0f);
        EXPECT_FLOAT_EQ(channel->GetPosition(), 0.0f);
        EXPECT_FALSE(channel->IsActive());
        EXPECT_FALSE(channel->IsPlaying());
        EXPECT_FALSE(channel->IsSliding());
    }
}

TEST_F(AudioObjects, StreamMusicDefaultsAndPlays)
{
    core::dynamic_interface<IMusic> music = MakeStream(rate);
    struct Case {
        int set, expected;
    };
    // The music volume follows the sound rule: -200 gives 100, negatives floor at 0, values above
    // 100 are kept.
    for (const Case c : {Case{-200, 100}, Case{-7, 0}, Case{70, 70}, Case{130, 130}}) {
        music->SetDefaultVolume(c.set);
        EXPECT_EQ(music->GetDefaultVolume(), c.expected) << "SetDefaultVolume(" << c.set << ")";
    }
    music->SetDefaultVolume(60);
    // Volume -200 takes the default 60 set just before; loop is off and restart on; pan and pitch
    // start neutral.
    core::dynamic_interface<IChannel> channel = music->PlayEx(-200, false, true);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_EQ(channel->GetVolume(), 60);
    EXPECT_EQ(channel->GetPan(), 0);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 1.0f);
    // 1.1 s covers the one-second stream, which does not loop.
    Advance(1.1);
    EXPECT_FALSE(channel->IsActive()) << "played once";
}

TEST_F(AudioObjects, StreamPlayExFollowsLoopAndContinuesWithoutRestart)
{
    core::dynamic_interface<IMusic> music = MakeStream(rate / 2);
    core::dynamic_interface<IChannel> first = music->PlayEx(70, true, true);
    // At pitch 2 the 0.4 s rendered below covers 0.8 s of the half-second stream, wrapping once to
    // about 0.3 s.
    first->SetPitch(2.0f);
    first->SetPan(-50);
    Advance(0.4); // 0.8 s of a 0.5 s loop
    EXPECT_TRUE(first->IsPlaying()) << "looping";

    // Loop off and no restart: playback continues from about 0.3 s.
    core::dynamic_interface<IChannel> second = music->PlayEx(70, false, false);
    const float position = second->GetPosition();
    EXPECT_GT(position, 0.2f) << "continued, not restarted";
    EXPECT_FLOAT_EQ(second->GetPitch(), 1.0f) << "every play resets the pitch";
    EXPECT_EQ(second->GetPan(), 0) << "and centres";
    // From about 0.3 s, 0.5 s at pitch 1 passes the 0.5 s end, and with the loop off the channel
    // ends.
    Advance(0.5);
    EXPECT_FALSE(second->IsActive()) << "the loop flag was cleared";

    music->Play(-200, true);
    EXPECT_TRUE(second->IsPlaying()) << "both channel objects name the music's one channel";
}

TEST_F(AudioObjects, PlayingAgainCancelsAFadeOut)
{
    // Four seconds, so the stream's own end is never reached.
    core::dynamic_interface<IMusic> music = MakeStream(rate * 4);
    core::dynamic_interface<IChannel> channel = music->PlayEx(80, true, true);
    // The same fade-and-stop as in SlideFadesOutAndStopsLeavingPanAndPitch.
    channel->Slide(-100, -101, 0.5f, -1.0f);
    Advance(0.25);
    // Halfway through the fade, a PlayEx without restart must cancel it and set the volume back to
    // 80.
    core::dynamic_interface<IChannel> again = music->PlayEx(80, true, false);
    // 0.5 s more passes the point where the fade would have stopped the channel.
    Advance(0.5);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_EQ(channel->GetVolume(), 80);
}

TEST_F(AudioObjects, ReleasingMusicFreesItsStream)
{
    core::dynamic_interface<IMusic> music = MakeStream(rate);
    core::dynamic_interface<IChannel> channel = music->PlayEx(100, true, true);
    // Read through the concrete CSdlStream while the music still exists.
    const unsigned handle = static_cast<CSdlStream*>(music.get())->Handle();
    // Releasing the music must stop its stream even while a channel object for it is still held.
    music.reset();
    EXPECT_EQ(mixer_->GetState(handle), audio::ChannelState::stopped);
    EXPECT_FALSE(channel->IsActive());
    channel->SetVolume(10); // a channel that outlives its music stays harmless
}

} // namespace
} // namespace velmo::kernel_impl
