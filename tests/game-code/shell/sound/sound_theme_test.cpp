// Sound themes on a hand-driven clock: value lists and their draws, the start
// and repeat delays of the samples, kept channels with their fades, pausing,
// and the music lowered while a sample plays.
#include "media_fakes.h"

#include "core/random.h"
#include "objects/xml.h"
#include "sound/sound_theme.h"
#include "systems/media.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using velmo::CXmlFile;
using velmo::test::FakeChannel;
using velmo::test::FakeSoundCache;
using velmo::test::ManualClock;
using velmo::test::MediaCallJournal;

// Each test reseeds the shared random source with 12345, so the draws of value lists repeat from
// run to run.
class Theme : public ::testing::Test {
protected:
    void SetUp() override { velmo::core::seed_random(12345); }

    // Wraps the environment text, and the music element (by default a bare "tune"), into one
    // SoundTheme document; document_ keeps the parsed XML for the rest of the test.
    SoundTheme& Load(const std::string& environment, const std::string& music = R"(<Music alias="tune"/>)")
    {
        document_ = std::make_unique<CXmlFile>(
            "<SoundTheme>" + music + "<Environment>" + environment + "</Environment></SoundTheme>", true);
        theme_.Load(document_->SelectNode("SoundTheme"));
        return theme_;
    }

    // Advances the clock in steps of 100 ms, updating the theme after each.
    void Run(int ms)
    {
        // Takes ceil(ms / 100) steps: Run(1900) makes 19 updates ending at 1.9 s, while Run(150)
        // makes two, ending at 200 ms.
        for (int t = 0; t < ms; t += 100) {
            clock_.Advance(100);
            theme_.Update();
        }
    }

    ManualClock clock_;
    MediaCallJournal media_;
    FakeSoundCache sound_cache_;
    // theme_ is declared after media_ and sound_cache_, so both are constructed before their
    // addresses are handed to it.
    SoundTheme theme_{&media_, &sound_cache_};
    std::unique_ptr<CXmlFile> document_;
};

struct ParseCase {
    const char* text;
    bool as_float;
    float factor;
    std::set<int> allowed; // every value a draw may give
};

class ValueLists : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ValueLists, DrawsStayInTheListedRanges)
{
    // Four hundred draws are enough for every allowed value to show up at least once.
    velmo::core::seed_random(7);
    RandomValueDesc values;
    values.Parse(GetParam().text, GetParam().as_float, GetParam().factor);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(values.Get());
    // Set equality demands that every allowed value appears and that no other value does.
    EXPECT_EQ(seen, GetParam().allowed);
}

// Empty, "/" and "abc" draw only 0; "5/3" gives the same 3 to 5 as "3/5"; commas and spaces both
// separate, empty fields are skipped, and the set stops at 5, so 6 and 7 never come; floats are
// multiplied by the factor, 1.5 to 1500 and 2.0009 to 2000.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValueLists,
    ::testing::Values(ParseCase{"", false, 1.0f, {0}}, ParseCase{"7", false, 1.0f, {7}},
                      ParseCase{"3/5", false, 1.0f, {3, 4, 5}}, ParseCase{"5/3", false, 1.0f, {3, 4, 5}},
                      ParseCase{"1, 2 3,,4 5 6 7", false, 1.0f, {1, 2, 3, 4, 5}},
                      ParseCase{"1.5 2.0009", true, 1000.0f, {1500, 2000}},
                      ParseCase{"-10/-8", false, 1.0f, {-10, -9, -8}}, ParseCase{"/", false, 1.0f, {0}},
                      ParseCase{"abc", false, 1.0f, {0}}));

// With "50/80 100", the range and the single value each win about half the draws: 100 must come up
// 2000 times, give or take 400.
TEST(ValueListsSplit, EachRangeIsChosenWithEqualChance)
{
    velmo::core::seed_random(99);
    RandomValueDesc values;
    values.Parse("50/80 100", false, 1.0f);
    int exact = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const int v = values.Get();
        ASSERT_TRUE((v >= 50 && v <= 80) || v == 100) << v;
        exact += v == 100 ? 1 : 0;
    }
    EXPECT_NEAR(exact, draws / 2, draws / 10);
}

// Times in seconds are kept as milliseconds: fade_time 0.5 becomes 500, play_time 2 becomes 2000,
// start_delay 1 becomes 1000.
TEST_F(Theme, LoadsMusicAndSamples)
{
    Load(R"(<Sample alias="a" volume="10/20" loop="true" play_time="2" fade_time="0.5" start_delay="1"
                    repeat_delay="3/4" music_fade="true"/><Sample alias="b"/>)",
         R"(<Music alias="tune" volume="70" pan="5" fade_time="1.25"/>)");
    EXPECT_EQ(theme_.GetMusic(), "tune");
    ASSERT_EQ(theme_.GetSamples().size(), 2u);
    const SampleDesc& a = theme_.GetSamples()[0];
    EXPECT_EQ(a.alias, "a");
    EXPECT_TRUE(a.loop);
    EXPECT_TRUE(a.music_fade);
    EXPECT_EQ(a.fade_time, 500);
    EXPECT_EQ(a.play_time.Get(), 2000);
    EXPECT_EQ(a.start_delay.Get(), 1000);
    EXPECT_EQ(theme_.GetSamples()[1].alias, "b");
    EXPECT_TRUE(theme_.GetSamples()[1].volume.IsEmpty());

    theme_.Play();
    ASSERT_EQ(media_.music.size(), 1u);
    EXPECT_EQ(media_.music[0].what, "play");
    EXPECT_EQ(media_.music[0].fade, 1250);
    EXPECT_EQ(media_.music[0].volume, 70);
}

TEST_F(Theme, MusicWithoutVolumePlaysAtItsDefault)
{
    Load("");
    theme_.Play();
    ASSERT_EQ(media_.music.size(), 1u);
    EXPECT_EQ(media_.music[0].volume, -200);
}

TEST_F(Theme, OneShotSampleStartsOnceAfterItsStartDelay)
{
    Load(R"(<Sample alias="bell" start_delay="2"/>)");
    theme_.Play();
    // Nineteen steps reach 1.9 s with nothing played; the twentieth, at 2.0 s, starts the bell.
    Run(1900);
    EXPECT_TRUE(media_.sounds.empty());
    Run(100);
    ASSERT_EQ(media_.sounds.size(), 1u);
    EXPECT_FALSE(media_.sounds[0].kept);
    // With no volume, pan or freq, the call carries these three defaults, and a one-shot sample
    // opens no kept channel.
    EXPECT_EQ(media_.sounds[0].volume, -200);
    EXPECT_EQ(media_.sounds[0].pan, -201);
    EXPECT_FLOAT_EQ(media_.sounds[0].pitch, -202.0f);
    EXPECT_EQ(theme_.GetChannelCount(), 0u);
    // Without a repeat_delay the sample never starts again.
    Run(20000);
    EXPECT_EQ(media_.sounds.size(), 1u);
}

TEST_F(Theme, RepeatDelayAloneSchedulesFirstAndLaterStarts)
{
    Load(R"(<Sample alias="drip" repeat_delay="1" volume="30" pan="-20" freq="150"/>)");
    theme_.Play();
    // Repeat_delay alone also sets the first start: starts come at 1, 2 and 3 s, and freq 150
    // becomes pitch 1.5.
    Run(3000);
    ASSERT_EQ(media_.sounds.size(), 3u);
    EXPECT_EQ(media_.sounds[2].volume, 30);
    EXPECT_EQ(media_.sounds[2].pan, -20);
    EXPECT_FLOAT_EQ(media_.sounds[2].pitch, 1.5f);
}

TEST_F(Theme, KeptSampleFadesInAndOutCappedByItsPlayTime)
{
    Load(R"(<Sample alias="wind" play_time="2" fade_time="3" volume="60"/>)");
    theme_.Play();
    theme_.Update();
    ASSERT_EQ(media_.sounds.size(), 1u);
    EXPECT_TRUE(media_.sounds[0].kept);
    EXPECT_EQ(media_.sounds[0].volume, 0) << "a fading sample starts silent";
    FakeChannel& channel = *media_.channels[0];
    ASSERT_EQ(channel.slides.size(), 1u);
    EXPECT_EQ(channel.slides[0].volume, 60);
    // The 3 s fade is cut to the 2 s play time, so the fade in lasts 2 s.
    EXPECT_FLOAT_EQ(channel.slides[0].seconds, 2.0f);
    // play time - fade = 0: the fade out starts on the next update.
    theme_.Update();
    ASSERT_EQ(channel.slides.size(), 2u);
    EXPECT_EQ(channel.slides[1].volume, -100);
    EXPECT_FLOAT_EQ(channel.slides[1].seconds, 2.0f);
    theme_.Update();
    // The third update finds the channel stopped and removes it.
    EXPECT_EQ(theme_.GetChannelCount(), 0u) << "a stopped channel is dropped";
}

TEST_F(Theme, KeptSampleWithDefaultVolumeFadesToTheSoundsOwnVolume)
{
    Load(R"(<Sample alias="rain" play_time="5" fade_time="1"/>)");
    theme_.Play();
    theme_.Update();
    FakeChannel& channel = *media_.channels[0];
    ASSERT_EQ(channel.slides.size(), 1u);
    // With no volume given, the fade in aims at 100.
    EXPECT_EQ(channel.slides[0].volume, 100);
    // The first update came at time zero, so 39 steps reach 3.9 s; the 4.0 s step, play time 5
    // minus fade 1, starts the fade out.
    Run(3900);
    EXPECT_EQ(channel.slides.size(), 1u);
    Run(100);
    ASSERT_EQ(channel.slides.size(), 2u) << "the fade out starts at play time - fade";
    EXPECT_EQ(channel.slides[1].volume, -100);
}

TEST_F(Theme, KeptSampleWithoutFadeStopsAtItsPlayTime)
{
    Load(R"(<Sample alias="hum" play_time="1" volume="40"/>)");
    theme_.Play();
    theme_.Update();
    FakeChannel& channel = *media_.channels[0];
    EXPECT_EQ(media_.sounds[0].volume, 40);
    // Nine steps reach 0.9 s; the tenth, at the 1 s play time, stops the channel with no slide,
    // since there is no fade.
    Run(900);
    EXPECT_FALSE(channel.stopped);
    Run(100);
    EXPECT_TRUE(channel.stopped);
    EXPECT_TRUE(channel.slides.empty());
}

TEST_F(Theme, LoopedSampleWithoutPlayTimeRunsUntilTheThemeStops)
{
    Load(R"(<Sample alias="sea" loop="true" fade_time="1"/>)");
    theme_.Play();
    // Ten seconds of updates leave the looped channel running; only Stop ends it.
    Run(10000);
    ASSERT_EQ(media_.channels.size(), 1u);
    EXPECT_TRUE(media_.sounds[0].loop);
    FakeChannel& channel = *media_.channels[0];
    EXPECT_FALSE(channel.stopped);
    theme_.Stop();
    EXPECT_TRUE(channel.stopped);
}

TEST_F(Theme, MusicDucksForThePlayTimeOfASample)
{
    Load(R"(<Sample alias="horn" play_time="3" fade_time="0.5" music_fade="true" start_delay="1"/>)");
    theme_.Play();
    // At 1 s the start delay is over: the horn plays and the music drops to 0 for its 3 s play
    // time, fading over the sample's 0.5 s.
    Run(1000);
    ASSERT_EQ(media_.music.size(), 2u);
    const MediaCallJournal::MusicCall& duck = media_.music[1];
    EXPECT_EQ(duck.what, "change");
    EXPECT_EQ(duck.alias, "tune");
    EXPECT_EQ(duck.volume, 0);
    EXPECT_EQ(duck.duration, 3000);
    EXPECT_EQ(duck.fade, 500);
}

TEST_F(Theme, PauseAndPlayResumeMusicAndRestartPlayTimers)
{
    Load(R"(<Sample alias="wind" play_time="2" fade_time="0.5" volume="70"/>)",
         R"(<Music alias="tune" fade_time="1"/>)");
    theme_.Play();
    theme_.Update();
    FakeChannel& channel = *media_.channels[0];
    Run(1000);
    // Pausing at 1 s of the 2 s play time fades the music to 0 over its own 1 s fade and slides
    // the channel to 0.
    theme_.Pause();
    EXPECT_TRUE(theme_.IsPaused());
    EXPECT_EQ(media_.music.back().what, "change");
    EXPECT_EQ(media_.music.back().volume, 0);
    EXPECT_EQ(media_.music.back().fade, 1000);
    EXPECT_EQ(channel.slides.back().volume, 0);
    Run(10000); // nothing happens while paused
    EXPECT_EQ(media_.sounds.size(), 1u);
    // Two slides only, the fade in and the pause, and no new sound.
    EXPECT_EQ(channel.slides.size(), 2u);

    theme_.Play();
    EXPECT_FALSE(theme_.IsPaused());
    // Playing again brings the music back to 100 and the channel back to its volume of 70.
    EXPECT_EQ(media_.music.back().volume, 100);
    EXPECT_EQ(channel.slides.back().volume, 70);
    // The whole play time runs again from the resume: fade out at 1.5 s.
    Run(1400);
    EXPECT_EQ(channel.slides.back().volume, 70);
    Run(100);
    EXPECT_EQ(channel.slides.back().volume, -100);
}

TEST_F(Theme, PauseWithoutMusicDoesNothing)
{
    Load("", "");
    theme_.Pause();
    // A theme without music ignores Pause entirely.
    EXPECT_FALSE(theme_.IsPaused());
    EXPECT_TRUE(media_.music.empty());
}

TEST_F(Theme, SetMusicSwapsAPlayingTrack)
{
    Load("", R"(<Music alias="tune" volume="40" fade_time="2"/>)");
    // Before Play, giving the current alias records no call at all.
    theme_.SetMusic("tune");
    EXPECT_TRUE(media_.music.empty()) << "the same alias changes nothing";
    theme_.Play();
    theme_.SetMusic("other");
    // Swapping releases the old track over the 2 s fade and plays the new alias at the theme's
    // volume of 40.
    ASSERT_EQ(media_.music.size(), 3u);
    EXPECT_EQ(media_.music[1].what, "release");
    EXPECT_EQ(media_.music[1].fade, 2000);
    EXPECT_EQ(media_.music[2].what, "play");
    EXPECT_EQ(media_.music[2].alias, "other");
    EXPECT_EQ(media_.music[2].volume, 40);

    theme_.Stop();
    theme_.SetMusic("third");
    EXPECT_EQ(media_.music.back().what, "stop") << "a stopped track is not started again";
}

TEST_F(Theme, RestartReleasesTheMusicAndSchedulesAgain)
{
    Load(R"(<Sample alias="bell" start_delay="1"/>)");
    theme_.Play();
    Run(1000);
    ASSERT_EQ(media_.sounds.size(), 1u);
    // Restart releases the music with no fade, plays it again and starts the start delays afresh,
    // so the bell plays once more 1 s later.
    theme_.Restart();
    EXPECT_EQ(media_.music[1].what, "release");
    EXPECT_EQ(media_.music[1].fade, 0);
    EXPECT_EQ(media_.music[2].what, "play");
    Run(1000);
    EXPECT_EQ(media_.sounds.size(), 2u);
}

} // namespace
