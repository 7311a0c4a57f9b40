// The sound cache on the dummy audio driver: a sample's defaults and music
// fade from its script, samples loaded on first use or by group, the purge
// that keeps groups, aliases no script declares loaded as file names, and
// redefinitions.  A file that cannot be loaded logs one "Fail load" line each
// time it is loaded, which is how these tests count loads.
#include "audio_caches_fixture.h"

#include "resources/caches/impl/sound_cache_impl.h"

namespace velmo::test {
namespace {

using resources_impl::CSoundCache;
using resources_impl::ParseMusicFade;

// Uses the fixture's Write, WriteWav, Script, Xml, log_ and LoadErrors as they are, and adds no
// members of its own.
class SoundCache : public AudioCachesFixture {};

TEST_F(SoundCache, ASampleWithOnlyAliasAndFileGetsTheScriptDefaults)
{
    WriteWav("click.wav");
    Write("samples.xml", Script("<Sample alias='click' file='click.wav'/>"));
    CSoundCache cache(Xml(), "samples.xml", false);
    // The fade starts at 1, 2, 3 so the checks below show that GetSound wrote the declared
    // sample's fade into it. With no music_fade attribute that fade is -200 volume, 0 duration and
    // 0 fade, the same values ParseMusicFade gives for text with fewer than two numbers.
    MusicFade fade{1, 2, 3};
    const auto sound = cache.GetSound("click", &fade);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetMaxChannels(), 4) << "not the audio service's own default (2)";
    // Along with the 4 channels, a sample declared with only alias and file gets 100 volume, 0 pan
    // and pitch 1.0.
    EXPECT_EQ(sound->GetDefaultVolume(), 100);
    EXPECT_EQ(sound->GetDefaultPan(), 0);
    EXPECT_FLOAT_EQ(sound->GetDefaultPitch(), 1.0f);
    EXPECT_EQ(fade.volume, -200);
    EXPECT_EQ(fade.duration, 0);
    EXPECT_EQ(fade.fade, 0);
    // The second lookup returns the same object, so the first call both loaded and kept the
    // sample. A null fade pointer is accepted, and nothing is written through it.
    EXPECT_EQ(cache.GetSound("click", nullptr).get(), sound.get()) << "loaded once";
    // No load error means click.wav was really read, not replaced by the silent sample a missing
    // file gives.
    EXPECT_EQ(LoadErrors(), 0) << log_.Dump();
}

TEST_F(SoundCache, AttributesBecomeTheSampleDefaults)
{
    WriteWav("s.wav");
    struct Case {
        const char* attributes;
        int channels;
        int volume;
        int pan;
        float pitch;
    };
    // freq is a percentage of normal pitch, so 150 gives 1.5 and 50 gives 0.5. pan is clamped to
    // 100 (500 gives 100), while volume 130 is kept as given. Attributes left out take the script
    // defaults 4, 100, 0 and 1.0.
    const Case cases[] = {
        {"max_channels='7' volume='60' pan='-30' freq='150'", 7, 60, -30, 1.5f},
        {"freq='50'", 4, 100, 0, 0.5f},
        {"freq='0'", 4, 100, 0, 0.01f}, // pitch 0.0, which the audio service raises to its least
        {"max_channels='0' volume='130'", 2, 130, 0, 1.0f}, // 0 channels: the service's own count stays
        {"pan='500'", 4, 100, 100, 1.0f},
    };
    for (const Case& c : cases) {
        // Each case rewrites samples.xml and builds its own cache, so no case sees a sample loaded
        // by an earlier one.
        Write("samples.xml", Script(std::string("<Sample alias='s' file='s.wav' ") + c.attributes + "/>"));
        CSoundCache cache(Xml(), "samples.xml", false);
        const auto sound = cache.GetSound("s", nullptr);
        ASSERT_TRUE(sound) << c.attributes;
        EXPECT_EQ(sound->GetMaxChannels(), c.channels) << c.attributes;
        EXPECT_EQ(sound->GetDefaultVolume(), c.volume) << c.attributes;
        EXPECT_EQ(sound->GetDefaultPan(), c.pan) << c.attributes;
        EXPECT_FLOAT_EQ(sound->GetDefaultPitch(), c.pitch) << c.attributes;
    }
}

// Fields are split on commas or spaces and empty fields are skipped, so "30 2.5 0.5" and
// ",30,,2.5,0.5," read alike. Volume comes first, then duration and fade in seconds, turned into
// milliseconds (2.5 gives 2500, 0.0015 gives 1). Text with fewer than two numbers, such as "30" or
// "", gives the whole default -200, 0, 0, not just a volume. "0x10" reads as 16, out-of-range
// seconds saturate at the int limits, and nan gives 0.
TEST(MusicFadeText, VolumeDurationAndFadeInSeconds)
{
    struct Case {
        const char* text;
        int volume;
        int duration;
        int fade;
    };
    const Case cases[] = {
        {"30, 2.5", 30, 2500, 0},
        {"30 2.5 0.5", 30, 2500, 500},
        {",30,,2.5,0.5,", 30, 2500, 500},
        {"30", -200, 0, 0},
        {"", -200, 0, 0},
        {"20, 0.0015", 20, 1, 0},
        {"20, -1", 20, -1000, 0},
        {"0x10, 1", 16, 1000, 0},
        {"20, 1e30, 1e30", 20, 2147483647, 2147483647}, // kept within an int
        {"20, -1e30", 20, -2147483647 - 1, 0},
        {"20, nan", 20, 0, 0},
    };
    for (const Case& c : cases) {
        // ParseMusicFade takes plain text and needs no cache, so this test runs without the
        // fixture.
        const MusicFade fade = ParseMusicFade(c.text);
        EXPECT_EQ(fade.volume, c.volume) << c.text;
        EXPECT_EQ(fade.duration, c.duration) << c.text;
        EXPECT_EQ(fade.fade, c.fade) << c.text;
    }
}

TEST_F(SoundCache, TheMusicFadeOfADeclaredSampleIsCopiedOut)
{
    WriteWav("boom.wav");
    // The music_fade text '25, 3, 0.5' is read as in ParseMusicFade: volume 25, 3 s as 3000 ms and
    // 0.5 s as 500 ms.
    Write("samples.xml", Script("<Sample alias='boom' file='boom.wav' music_fade='25, 3, 0.5'/>"));
    CSoundCache cache(Xml(), "samples.xml", false);
    MusicFade fade;
    EXPECT_TRUE(cache.GetSound("boom", &fade));
    EXPECT_EQ(fade.volume, 25);
    EXPECT_EQ(fade.duration, 3000);
    EXPECT_EQ(fade.fade, 500);
}

TEST_F(SoundCache, AnUndeclaredAliasIsLoadedAsAFileName)
{
    WriteWav("sfx/loose.wav");
    // An empty script name declares no samples, so every alias asked for here is undeclared.
    CSoundCache cache(Xml(), "", false);
    MusicFade fade{7, 8, 9};
    // The alias is the file path itself, subdirectory included. The preset 7, 8, 9 lets the checks
    // tell whether GetSound wrote the fade.
    const auto sound = cache.GetSound("sfx/loose.wav", &fade);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetMaxChannels(), 2) << "no channels or defaults are applied to it";
    EXPECT_EQ(fade.volume, 7) << "the caller's preset stays on the first call";
    EXPECT_EQ(fade.duration, 8);
    EXPECT_EQ(cache.GetSound("sfx/loose.wav", &fade).get(), sound.get()) << "kept under the alias";
    EXPECT_EQ(fade.volume, -200) << "the entry made on demand copies its default fade";
    EXPECT_EQ(fade.duration, 0);
    EXPECT_EQ(LoadErrors(), 0) << log_.Dump();

    EXPECT_TRUE(cache.GetSound("sfx/missing.wav", nullptr)) << "a silent sample, never an empty handle";
    // The single error line is the failed load of sfx/missing.wav; the two lookups of
    // sfx/loose.wav added none.
    EXPECT_EQ(LoadErrors(), 1) << log_.Dump();
    // An empty or null alias yields an empty handle, not the silent sample a missing file yields.
    EXPECT_FALSE(cache.GetSound("", &fade));
    EXPECT_FALSE(cache.GetSound(nullptr, &fade));
}

TEST_F(SoundCache, GroupsArePrecachedAndSurviveThePurge)
{
    // Missing files: each load is one error line.
    Write("samples.xml", Script("<Sample alias='a0' file='a0.wav' group='0'/>"
                                "<Sample alias='b0' file='b0.wav' group='0'/>"
                                "<Sample alias='c4' file='c4.wav' group='4'/>"
                                "<Sample alias='free' file='free.wav'/>"));
    // No sample file exists on disk, so every load logs one error line and LoadErrors counts how
    // many loads have happened so far.
    CSoundCache cache(Xml(), "samples.xml", false);
    // Loading group 0 returns true because at least one sample was loaded. c4 and free stay
    // unloaded, so the count is 2.
    EXPECT_TRUE(cache.PrecacheById(0));
    EXPECT_EQ(LoadErrors(), 2) << "a0 and b0 only\n" << log_.Dump();
    EXPECT_FALSE(cache.PrecacheById(0)) << "nothing left to load in group 0";
    EXPECT_FALSE(cache.PrecacheById(9)) << "no such group";

    // free belongs to no group, so it loads only on demand and adds the third error line.
    cache.GetSound("free", nullptr);
    EXPECT_EQ(LoadErrors(), 3);
    // At this point a0, b0 and free are loaded. The purge releases free alone because a0 and b0
    // belong to a group, and c4 was never loaded so it is not counted.
    EXPECT_EQ(cache.PurgeUnused(), 1u) << "only the loaded sample without a group";
    cache.GetSound("a0", nullptr);
    EXPECT_EQ(LoadErrors(), 3) << "group 0 stayed loaded";
    cache.GetSound("free", nullptr);
    EXPECT_EQ(LoadErrors(), 4) << "the purged sample loads again";

    EXPECT_TRUE(cache.PrecacheById(-1)) << "every sample not loaded yet: c4";
    // Only c4 is loaded by the -1 call, since a0, b0 and free are already cached, so the errors go
    // from 4 to 5.
    EXPECT_EQ(LoadErrors(), 5);
    // With all four samples loaded, the -1 call has nothing to load and returns false.
    EXPECT_FALSE(cache.PrecacheById(-1));
}

TEST_F(SoundCache, ThePurgeReleasesTheCachesReferenceOnly)
{
    WriteWav("free.wav");
    Write("samples.xml", Script("<Sample alias='free' file='free.wav'/>"));
    CSoundCache cache(Xml(), "samples.xml", false);
    // The handle is kept past the purge to show that an outside holder does not count as use.
    const auto held = cache.GetSound("free", nullptr);
    EXPECT_EQ(cache.PurgeUnused(), 1u) << "a holder does not keep it in the cache";
    EXPECT_EQ(held->GetMaxChannels(), 4) << "the holder's sample lives on";
    // After the purge the alias is loaded again into a new object instead of handing back the one
    // the test still holds.
    EXPECT_NE(cache.GetSound("free", nullptr).get(), held.get());
}

TEST_F(SoundCache, ARedefinitionEmptiesALoadedSample)
{
    WriteWav("one.wav");
    WriteWav("two.wav");
    Write("first.xml", Script("<Sample alias='s' file='one.wav' max_channels='3'/>"));
    Write("second.xml", Script("<Sample alias='s' file='two.wav' max_channels='5' volume='40'/>"));
    // first.xml declares 's' with 3 channels. LoadScript then reads second.xml, which declares the
    // same alias with other values.
    CSoundCache cache(Xml(), "first.xml", false);
    const auto first = cache.GetSound("s", nullptr);
    EXPECT_EQ(first->GetMaxChannels(), 3);
    cache.LoadScript("second.xml");
    const auto second = cache.GetSound("s", nullptr);
    // The redefined alias resolves to a new object built from second.xml, while the handle from
    // first.xml still points to the old one.
    EXPECT_NE(second.get(), first.get());
    // Both values come from second.xml: max_channels 5 and volume 40 replace the 3 channels and
    // default volume of the first definition.
    EXPECT_EQ(second->GetMaxChannels(), 5);
    EXPECT_EQ(second->GetDefaultVolume(), 40);
}

TEST_F(SoundCache, LifeLinesAndThePrecacheThatIsNotDone)
{
    // Lines logged before this point would spoil the comparison, so clearing first leaves only the
    // lines of this cache's life.
    log_.Clear();
    {
        // The cache lives only in this inner block, so its destructor has logged its last line
        // before the log is read below.
        CSoundCache cache(Xml(), "", true);
        EXPECT_TRUE(cache.Precache("anything.xml"));
        EXPECT_TRUE(cache.Precache(nullptr));
    }
    std::vector<std::string> lines;
    for (const auto& entry : log_.Entries()) {
        // Every line this cache logs here is of debug kind, not warning or error.
        EXPECT_EQ(entry.kind, ILog::kind_debug) << entry.text;
        lines.push_back(entry.text);
    }
    const std::string not_done = "CSoundCache::Precache() not implemented yet.";
    // The creating line comes first and the destroying line last, with the Precache lines between
    // them.
    EXPECT_EQ(lines, (std::vector<std::string>{"Sample cache creating...", not_done, not_done, not_done,
                                               "Sample cache destroying..."}));
}

} // namespace
} // namespace velmo::test
