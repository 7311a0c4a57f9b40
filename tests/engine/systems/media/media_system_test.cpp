// The media system on a simulated clock with recording fakes for the caches,
// musics, samples and channels: fades, stops and releases, temporary volume
// changes, music lowered while samples play, paused fades, and samples
// registered in a frame played once.
#include "media_fakes.h"

#include "capture_log.h"
#include "systems/media/impl/media_system_impl.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using engine_impl::CMediaSystem;

class Media : public ::testing::Test {
protected:
    Media()
    {
        // The fakes are installed in the global caches before the system is built. In the
        // destructor the system is reset first, so whatever its destruction does still reaches the
        // fakes.
        rm_music_cache = core::static_interface<IMusicCache>(&music_cache_);
        rm_sound_cache = core::static_interface<ISoundCache>(&sound_cache_);
        media_ = std::make_unique<CMediaSystem>();
    }
    ~Media() override
    {
        media_.reset();
        rm_music_cache = {};
        rm_sound_cache = {};
    }

    IMedia& M() { return *media_; }

    // Advances the clock by `ms`, then runs one update.
    void Frame(std::uint64_t ms)
    {
        // The clock moves before the update, so the update sees the elapsed time. Frame(0) runs an
        // update with no time passed.
        clock_.Advance(ms);
        media_->Update();
    }

    FakeMusic& Music(const std::string& alias) { return music_cache_.Music(alias); }
    // Valid only once the music has played and the fake has a channel.
    FakeChannel& Channel(const std::string& alias) { return *Music(alias).channel; }

    CaptureLog log_;
    ManualClock clock_;
    FakeMusicCache music_cache_;
    FakeSoundCache sound_cache_;
    std::unique_ptr<CMediaSystem> media_;
};

TEST_F(Media, PlayingAtTheDefaultVolumeStartsLoopedFromTheBeginning)
{
    music_cache_.default_volume = 70;
    // audio::default_volume takes the music cache's default, 70. The music starts looped and
    // restarted.
    M().PlayMusic("theme", 0, audio::default_volume);
    ASSERT_EQ(Music("theme").plays.size(), 1u);
    const FakeMusic::PlayCall play = Music("theme").plays[0];
    EXPECT_EQ(play.volume, 70);
    EXPECT_TRUE(play.loop);
    EXPECT_TRUE(play.restart);
    EXPECT_TRUE(M().HasMusic("theme"));
    EXPECT_TRUE(M().IsMusicPlaying("theme"));
    EXPECT_FALSE(M().IsMusicFading("theme"));
    EXPECT_EQ(M().GetMusicVolume("theme"), 70);
}

TEST_F(Media, AFadeInRisesLinearlyAndEndsPlaying)
{
    M().PlayMusic("theme", 2000, 80);
    EXPECT_EQ(Music("theme").plays.at(0).volume, 0) << "starts at the current volume";
    EXPECT_TRUE(M().IsMusicFading("theme"));
    struct Step {
        std::uint64_t advance;
        int volume;
        bool fading;
    };
    // 80 - (int)((2000 - t) * 0.04)
    const Step steps[] = {{0, 0, true}, {500, 20, true}, {500, 40, true}, {999, 80, true}, {1, 80, false}};
    std::uint64_t t = 0;
    for (const Step& s : steps) {
        t += s.advance;
        Frame(s.advance);
        EXPECT_EQ(M().GetMusicVolume("theme"), s.volume) << "at " << t << " ms";
        EXPECT_EQ(Channel("theme").GetVolume(), s.volume) << "at " << t << " ms";
        EXPECT_EQ(M().IsMusicFading("theme"), s.fading) << "at " << t << " ms";
    }
    EXPECT_TRUE(M().IsMusicPlaying("theme"));
    // The steps at 0 ms and at 2000 ms leave the volume unchanged, so no set is recorded for them.
    EXPECT_EQ(Channel("theme").volume_changes, (std::vector<int>{20, 40, 80})) << "set only when it changes";
}

TEST_F(Media, AFadeDownToAPlayingVolume)
{
    M().PlayMusic("theme", 0, 100);
    M().PlayMusic("theme", 1000, 40);
    // The second call only starts a fade from the current 100 to 40.
    EXPECT_EQ(Music("theme").plays.size(), 1u) << "a playing music is not restarted";
    Frame(250);
    EXPECT_EQ(M().GetMusicVolume("theme"), 85); // 40 - (int)(750 * -0.06)
    Frame(750);
    EXPECT_EQ(M().GetMusicVolume("theme"), 40);
    EXPECT_FALSE(M().IsMusicFading("theme"));
}

TEST_F(Media, PlayingAtTheCurrentVolumeEndsAFadeAtOnce)
{
    M().PlayMusic("theme", 0, 50);
    M().PlayMusic("theme", 1000, 90);
    // Half of a 1000 ms fade from 50 to 90 gives 70.
    Frame(500);
    ASSERT_EQ(M().GetMusicVolume("theme"), 70);
    // The target equals the current volume, so the fade ends at once and 70 is set on the channel.
    M().PlayMusic("theme", 1000, 70);
    EXPECT_FALSE(M().IsMusicFading("theme"));
    EXPECT_EQ(M().GetMusicVolume("theme"), 70);
    EXPECT_EQ(Channel("theme").volume_changes.back(), 70);
    Frame(1000);
    EXPECT_EQ(M().GetMusicVolume("theme"), 70);
}

TEST_F(Media, PlayingAgainDuringAFadeOutCancelsTheStop)
{
    M().PlayMusic("theme", 0, 80);
    M().StopMusic("theme", 1000);
    // Half of a 1000 ms fade out from 80 gives 40.
    Frame(500);
    EXPECT_EQ(M().GetMusicVolume("theme"), 40);
    // With no fade time the music goes straight to 50 and keeps playing. The pending stop never
    // happens.
    M().PlayMusic("theme", 0, 50);
    Frame(1000);
    EXPECT_TRUE(M().IsMusicPlaying("theme"));
    EXPECT_EQ(M().GetMusicVolume("theme"), 50);
    EXPECT_EQ(Music("theme").plays.size(), 1u) << "no restart";
    EXPECT_FALSE(Channel("theme").stopped);
}

TEST_F(Media, AStoppedMusicStartsAgainFromItsBeginning)
{
    M().PlayMusic("theme", 0, 80);
    const core::dynamic_interface<FakeChannel> first = Music("theme").channel;
    // With no fade time the channel stops at once. The entry stays, with volume 0.
    M().StopMusic("theme", 0);
    EXPECT_TRUE(first->stopped);
    EXPECT_TRUE(M().HasMusic("theme"));
    EXPECT_FALSE(M().IsMusicPlaying("theme"));
    EXPECT_EQ(M().GetMusicVolume("theme"), 0);
    // A stopped music plays again from its start through the same entry. The cache loads it only
    // once.
    M().PlayMusic("theme", 0, 50);
    ASSERT_EQ(Music("theme").plays.size(), 2u);
    EXPECT_TRUE(Music("theme").plays[1].restart);
    EXPECT_EQ(Music("theme").plays[1].volume, 50);
    EXPECT_EQ(music_cache_.loads, 1) << "the entry keeps its music";
}

TEST_F(Media, AFadeOutStopsTheChannelWhenItEnds)
{
    M().PlayMusic("theme", 0, 60);
    M().StopMusic("theme", 600);
    EXPECT_TRUE(M().IsMusicFading("theme"));
    Frame(300);
    // Half of 600 ms from 60 gives 30. The channel still plays until the fade ends.
    EXPECT_EQ(M().GetMusicVolume("theme"), 30);
    EXPECT_FALSE(Channel("theme").stopped);
    Frame(300);
    EXPECT_TRUE(Channel("theme").stopped);
    EXPECT_FALSE(M().IsMusicPlaying("theme"));
    EXPECT_TRUE(M().HasMusic("theme"));
}

TEST_F(Media, ReleasingForgetsTheMusicAtTheEndOfItsFade)
{
    M().PlayMusic("faded", 0, 60);
    M().PlayMusic("at_once", 0, 60);
    M().PlayMusic("stopped", 0, 60);
    M().StopMusic("stopped", 0);
    M().ReleaseMusic("faded", 500);
    M().ReleaseMusic("at_once", 0);
    // "stopped" no longer plays, so it is released at once despite its 500 ms fade time. "at_once"
    // has no fade time and goes at once too.
    M().ReleaseMusic("stopped", 500);
    EXPECT_FALSE(M().HasMusic("at_once"));
    EXPECT_TRUE(Channel("at_once").stopped);
    EXPECT_FALSE(M().HasMusic("stopped")) << "a music that does not play goes at once";
    EXPECT_TRUE(M().HasMusic("faded"));
    // One millisecond short of the fade's end, "faded" is still there.
    Frame(499);
    EXPECT_TRUE(M().HasMusic("faded"));
    Frame(1);
    EXPECT_FALSE(M().HasMusic("faded")) << "removed by the update that ends the fade";
    EXPECT_TRUE(Channel("faded").stopped);
}

TEST_F(Media, StoppingASilentMusicNeedsNoFade)
{
    // At volume 0 there is nothing to fade, so a stop with a fade time stops at once.
    M().PlayMusic("theme", 0, 0);
    M().StopMusic("theme", 1000);
    EXPECT_FALSE(M().IsMusicPlaying("theme"));
    EXPECT_TRUE(Channel("theme").stopped);
}

TEST_F(Media, ATemporaryVolumeChangeComesBack)
{
    M().PlayMusic("theme", 0, 100);
    M().ChangeMusicVolume("theme", 300, 30, 2000);
    struct Step {
        std::uint64_t at;
        int volume;
    };
    // Down to 30 in 300 ms, back from 1700 ms to 2000 ms.
    const Step steps[] = {{150, 65}, {300, 30}, {1000, 30}, {1699, 30}, {1700, 30}, {1850, 65}, {2000, 100}};
    std::uint64_t t = 0;
    for (const Step& s : steps) {
        Frame(s.at - t);
        t = s.at;
        EXPECT_EQ(M().GetMusicVolume("theme"), s.volume) << "at " << s.at << " ms";
    }
    EXPECT_FALSE(M().IsMusicFading("theme"));
    // The restore happens once. Later updates leave 100 alone.
    Frame(5000);
    EXPECT_EQ(M().GetMusicVolume("theme"), 100) << "restored once";
}

TEST_F(Media, NestedTemporaryChangesComeBackToTheLevelBeforeTheFirst)
{
    M().PlayMusic("theme", 0, 100);
    M().ChangeMusicVolume("theme", 0, 50, 1000);
    Frame(500);
    M().ChangeMusicVolume("theme", 0, 20, 1000); // its timing replaces the first
    // At 1100 ms the second change has run only 600 of its 1000 ms, so the music is still at 20.
    Frame(600);
    EXPECT_EQ(M().GetMusicVolume("theme"), 20) << "the first change's time has passed, not the second's";
    Frame(400);
    // At 1500 ms the second change's time ends. The music returns to 100, the level before the
    // first change, not to 50.
    EXPECT_EQ(M().GetMusicVolume("theme"), 100);
}

TEST_F(Media, APermanentChangeCancelsAWaitingRestore)
{
    M().PlayMusic("theme", 0, 100);
    M().ChangeMusicVolume("theme", 0, 50, 1000);
    // A last argument of 0 makes the change permanent. That drops the restore to 100 that the
    // first change had set up.
    M().ChangeMusicVolume("theme", 0, 70, 0);
    Frame(2000);
    EXPECT_EQ(M().GetMusicVolume("theme"), 70);
    M().ChangeMusicVolume("theme", 0, 20, 500);
    // A temporary change to 20 is overridden by PlayMusic at 90, and no restore follows.
    M().PlayMusic("theme", 0, 90);
    Frame(1000);
    EXPECT_EQ(M().GetMusicVolume("theme"), 90) << "playing cancels the restore too";
}

TEST_F(Media, AStoppedMusicRestartsOnlyForAPermanentChange)
{
    M().PlayMusic("theme", 0, 80);
    M().StopMusic("theme", 0);
    // A temporary change to a stopped music neither plays it nor adds a play call.
    M().ChangeMusicVolume("theme", 0, 60, 1000);
    EXPECT_FALSE(M().IsMusicPlaying("theme"));
    EXPECT_EQ(Music("theme").plays.size(), 1u);
    // A permanent change plays the music again from volume 0 and fades to 60 over 400 ms.
    M().ChangeMusicVolume("theme", 400, 60, 0);
    ASSERT_EQ(Music("theme").plays.size(), 2u);
    EXPECT_EQ(Music("theme").plays[1].volume, 0) << "fades in from 0";
    Frame(400);
    EXPECT_EQ(M().GetMusicVolume("theme"), 60);
    // An unknown alias creates no entry.
    M().ChangeMusicVolume("unknown", 0, 10, 0);
    EXPECT_FALSE(M().HasMusic("unknown"));
}

TEST_F(Media, ASampleWithAMusicFadeLowersOnlyLouderMusic)
{
    // As the volumes below trace, "loud" goes down to 20 over 500 ms and comes back over the last
    // 500 ms of 3000. "quiet" is already below 20 and is left alone.
    sound_cache_.fades["boom"] = MusicFade{20, 3000, 500};
    M().PlayMusic("loud", 0, 60);
    M().PlayMusic("quiet", 0, 10);
    // The returned channel carries the sample's own volume of 90.
    const auto channel = M().PlaySound("boom", 90, false, -201, -202.0f, nullptr, true);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->GetVolume(), 90);
    Frame(500);
    EXPECT_EQ(M().GetMusicVolume("loud"), 20);
    EXPECT_EQ(M().GetMusicVolume("quiet"), 10);

    // A second such sample while the music is down does not extend it.
    M().PlaySound("boom");
    Frame(2000); // at 2500 ms the way back begins
    EXPECT_EQ(M().GetMusicVolume("loud"), 20);
    Frame(250);
    // 250 of the 500 ms back from 20 to 60 gives 40.
    EXPECT_EQ(M().GetMusicVolume("loud"), 40);
    Frame(250);
    EXPECT_EQ(M().GetMusicVolume("loud"), 60);
    EXPECT_EQ(M().GetMusicVolume("quiet"), 10);
}

TEST_F(Media, TheCallersFadeRecordWinsOverTheSamples)
{
    sound_cache_.fades["boom"] = MusicFade{20, 3000, 0};
    M().PlayMusic("theme", 0, 80);
    const MusicFade none{-200, 0, 0};
    // Passing a record replaces the sample's own fade, so the 20 stored for "boom" is not applied.
    M().PlaySound("boom", 100, 0, 1.0f, &none, false);
    EXPECT_EQ(M().GetMusicVolume("theme"), 80);
    const MusicFade mine{50, 1000, 0};
    // This record takes the music straight to 50. The sound is played without a channel and
    // without override.
    M().PlaySound("plain", 100, 0, 1.0f, &mine, false);
    EXPECT_EQ(M().GetMusicVolume("theme"), 50);
    ASSERT_EQ(sound_cache_.Sound("plain").plays.size(), 1u);
    const FakeSound::PlayCall play = sound_cache_.Sound("plain").plays[0];
    EXPECT_FALSE(play.with_channel);
    EXPECT_FALSE(play.override);
}

TEST_F(Media, ASampleRegisteredManyTimesInAFramePlaysOnce)
{
    sound_cache_.fades["click"] = MusicFade{30, 1000, 0};
    M().PlayMusic("theme", 0, 80);
    // Registering only queues the sample. Repeats within one frame collapse into one play at the
    // next update.
    for (int i = 0; i < 5; ++i)
        M().RegisterSample("click");
    M().RegisterSample("tick");
    EXPECT_FALSE(sound_cache_.Has("click")) << "nothing plays before the update";
    Frame(0);
    ASSERT_EQ(sound_cache_.Sound("click").plays.size(), 1u);
    EXPECT_EQ(sound_cache_.Sound("tick").plays.size(), 1u);
    const FakeSound::PlayCall play = sound_cache_.Sound("click").plays[0];
    EXPECT_EQ(play.volume, audio::default_volume);
    EXPECT_EQ(play.pan, audio::default_pan);
    EXPECT_FLOAT_EQ(play.pitch, audio::default_pitch);
    // Queued samples play at the default volume, pan and pitch, with override. The sample's music
    // fade takes the theme to 30.
    EXPECT_TRUE(play.override);
    EXPECT_EQ(M().GetMusicVolume("theme"), 30) << "the sample's music fade applies";
    Frame(16);
    // The next update plays nothing again, because the queue was emptied.
    EXPECT_EQ(sound_cache_.Sound("click").plays.size(), 1u) << "the table was emptied";
}

TEST_F(Media, PausedFadesHoldAndContinueFromWhereTheyStood)
{
    M().PlayMusic("steady", 0, 50);
    M().PlayMusic("theme", 1000, 100);
    // A quarter of a 1000 ms fade from 0 to 100 gives 25.
    Frame(250);
    EXPECT_EQ(M().GetMusicVolume("theme"), 25);
    M().PauseMusic(true);
    // While paused, the fade holds at 25 however long the updates run. A music that is not fading
    // keeps playing.
    Frame(5000);
    EXPECT_EQ(M().GetMusicVolume("theme"), 25);
    EXPECT_TRUE(M().IsMusicFading("theme"));
    EXPECT_EQ(M().GetMusicVolume("steady"), 50);
    EXPECT_FALSE(Channel("steady").stopped);
    M().PauseMusic(false);
    // The fade goes on from where it stood: 250 more ms gives 50, and the remaining 500 ms bring
    // it to 100.
    Frame(250);
    EXPECT_EQ(M().GetMusicVolume("theme"), 50);
    Frame(500);
    EXPECT_EQ(M().GetMusicVolume("theme"), 100);
    EXPECT_FALSE(M().IsMusicFading("theme"));
}

TEST_F(Media, AFadeThatEndedWhileNoFrameRanCompletesAtTheNextUpdate)
{
    M().PlayMusic("theme", 0, 80);
    M().StopMusic("theme", 1000);
    // One update long after the fade's end still completes it and stops the channel.
    Frame(5000);
    EXPECT_FALSE(M().IsMusicPlaying("theme"));
    EXPECT_TRUE(Channel("theme").stopped);
}

TEST_F(Media, AnEmptyAliasDoesNothing)
{
    // Every call with an empty alias does nothing. No music is loaded, and the update afterwards
    // has nothing to do.
    M().PlayMusic("", 0, 50);
    M().StopMusic("", 0);
    M().ReleaseMusic("", 0);
    M().ChangeMusicVolume("", 0, 10, 0);
    M().RegisterSample("");
    M().PlaySound("");
    EXPECT_FALSE(M().PlaySound("", 100, false, 0, 1.0f, nullptr, true));
    EXPECT_FALSE(M().HasMusic(""));
    EXPECT_FALSE(M().IsMusicPlaying(""));
    EXPECT_FALSE(M().IsMusicFading(""));
    EXPECT_EQ(M().GetMusicVolume(""), 0);
    EXPECT_EQ(music_cache_.loads, 0);
    Frame(0);
}

TEST_F(Media, TheFactoryInstallsTheSystemAndDestructionStopsWhatPlays)
{
    // The factory builds a system of its own, besides the fixture's media_, and offers it through
    // two interfaces.
    auto provider = engine_impl::CreateMediaSystem();
    ASSERT_TRUE(provider.is_available());
    const auto media = provider->GetMediaSystem();
    const auto internal = provider->GetMediaInternalSystem();
    ASSERT_TRUE(media.is_available() && internal.is_available());
    media->PlayMusic("playing", 0, 50);
    media->PlayMusic("fading", 1000, 50);
    // Destroy makes the interface unavailable. It stops every channel, including one still fading
    // in.
    provider->Destroy();
    EXPECT_FALSE(media.is_available());
    EXPECT_TRUE(Channel("playing").stopped);
    EXPECT_TRUE(Channel("fading").stopped);
    EXPECT_TRUE(log_.Contains("Media system creating..."));
    EXPECT_TRUE(log_.Contains("Media system destroying..."));
}

} // namespace
} // namespace velmo::test
