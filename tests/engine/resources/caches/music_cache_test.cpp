// The music cache on the dummy audio driver: tracks loaded on first use with
// the script's volume (0 when the script gives none), includes ignored,
// aliases no script declares loaded as file names, and redefinitions.
#include "audio_caches_fixture.h"

#include "resources/caches/impl/music_cache_impl.h"

namespace velmo::test {
namespace {

using resources_impl::CMusicCache;

// The header's dummy audio driver comes from AudioCachesFixture; the music cache needs nothing
// more here.
class MusicCache : public AudioCachesFixture {};

TEST_F(MusicCache, TheScriptVolumeBecomesTheTrackDefault)
{
    WriteWav("theme.wav");
    // Pairs the volume attribute text with the default volume the loaded track must report.
    struct Case {
        const char* volume_attribute;
        int default_volume;
    };
    const Case cases[] = {
        {"", 0},                 // no "volume": a default play is silent
        {"volume='70'", 70},
        {"volume='-200'", 100},  // the audio service's "default" sentinel
        {"volume='-5'", 0},
    };
    // Each case rewrites musics.xml and builds a fresh cache, so no track loaded by an earlier
    // case is reused.
    for (const Case& c : cases) {
        Write("musics.xml",
              Script(std::string("<Music alias='theme' file='theme.wav' ") + c.volume_attribute + "/>"));
        CMusicCache cache(Xml(), "musics.xml", false);
        const auto music = cache.GetMusic("theme");
        ASSERT_TRUE(music) << c.volume_attribute;
        EXPECT_EQ(music->GetDefaultVolume(), c.default_volume) << c.volume_attribute;
        // A second lookup returns the same loaded track rather than loading again.
        EXPECT_EQ(cache.GetMusic("theme").get(), music.get()) << "loaded once";
    }
    // Counted across all four cases: no load may fail.
    EXPECT_EQ(LoadErrors(), 0) << log_.Dump();
}

TEST_F(MusicCache, ATrackWithoutVolumePlaysSilentlyAtItsDefault)
{
    WriteWav("theme.wav");
    Write("musics.xml", Script("<Music alias='theme' file='theme.wav'/>"));
    CMusicCache cache(Xml(), "musics.xml", false);
    // Played at audio::default_volume, the track uses its own default, which is 0 without a volume
    // attribute.
    const auto channel = cache.GetMusic("theme")->PlayEx(audio::default_volume, false, true);
    EXPECT_EQ(channel->GetVolume(), 0);
}

TEST_F(MusicCache, IncludesAreNotFollowed)
{
    Write("musics.xml", Script("<Include file='more.xml'/>"));
    Write("more.xml", Script("<Music alias='more' file='more_file.wav'/>"));
    CMusicCache cache(Xml(), "musics.xml", false);
    log_.Clear();
    // "more" is only declared inside the include, which this cache skips. The lookup therefore
    // tries "more" as a file, and that load fails.
    cache.GetMusic("more");
    EXPECT_TRUE(log_.Contains("Fail load music more:")) << "taken as a file name, not as the included alias\n"
                                                        << log_.Dump();
}

TEST_F(MusicCache, AnUndeclaredAliasIsLoadedAsAFileAndKeepsVolume100)
{
    WriteWav("music/loose.wav");
    // No script at all: every alias here is used as a file path.
    CMusicCache cache(Xml(), "", false);
    const auto music = cache.GetMusic("music/loose.wav");
    ASSERT_TRUE(music);
    // Unlike a declared music without a volume, which gets 0, a track loaded by file name defaults
    // to 100.
    EXPECT_EQ(music->GetDefaultVolume(), 100);
    EXPECT_EQ(cache.GetMusic("music/loose.wav").get(), music.get());
    EXPECT_EQ(LoadErrors(), 0) << log_.Dump();
    // Empty and null names yield an empty handle. A missing file still yields a track.
    EXPECT_FALSE(cache.GetMusic(""));
    EXPECT_FALSE(cache.GetMusic(nullptr));
    EXPECT_TRUE(cache.GetMusic("missing.wav")) << "a silent music, never an empty handle";
}

TEST_F(MusicCache, ARedefinitionReleasesTheLoadedTrack)
{
    WriteWav("one.wav");
    WriteWav("two.wav");
    Write("first.xml", Script("<Music alias='m' file='one.wav' volume='30'/>"));
    Write("second.xml", Script("<Music alias='m' file='two.wav' volume='80'/>"));
    CMusicCache cache(Xml(), "first.xml", false);
    const auto first = cache.GetMusic("m");
    cache.LoadScript("second.xml");
    const auto second = cache.GetMusic("m");
    // Loading second.xml replaces the entry, so the next lookup loads a new track.
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->GetDefaultVolume(), 80);
    // The handle taken before the redefinition stays usable and keeps its own volume of 30.
    EXPECT_EQ(first->GetDefaultVolume(), 30);
}

TEST_F(MusicCache, PrecacheAndPurgeAreNotDone)
{
    // Passing true as the last argument makes the constructor log that precaching is not
    // implemented, even with no script.
    CMusicCache cache(Xml(), "", true);
    EXPECT_TRUE(log_.Contains("CMusicCache::Precache() not implemented yet."));
    // Precache reports success and PurgeUnused purges nothing; both only log.
    EXPECT_TRUE(cache.Precache(nullptr));
    EXPECT_EQ(cache.PurgeUnused(), 0u);
    EXPECT_TRUE(log_.Contains("CMusicCache::PurgeUnused() not implemented yet."));
}

} // namespace
} // namespace velmo::test
