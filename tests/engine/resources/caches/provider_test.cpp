// The resource caches provider: the caches built in order from the settings,
// each loading its script, their handles tied to the provider's life, and a
// cache that cannot be built taking down the ones built before it.
#include "audio_caches_fixture.h"

#include "core/assert.h"
#include "kernel/kernel.h"
#include "resources/caches/resource_caches_provider.h"
#include "resources/cursor_cache.h"
#include "resources/font_cache.h"
#include "resources/locale_cache.h"
#include "resources/gui_cache.h"
#include "resources/music_cache.h"
#include "resources/render_state_cache.h"
#include "resources/sound_cache.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"

#include <new>
#include <stdexcept>

namespace velmo::test {
namespace {

using resources_impl::CreateResourceCachesProvider;
using resources_impl::IResourceCachesProvider;

// A provider fixture whose TearDown undoes what a test may leave behind: an installed start probe
// and a provider still alive.
class Provider : public AudioCachesFixture {
protected:
    void TearDown() override
    {
        // Removes the failing probe the last test installs, so it cannot fire during later tests.
        kernel_impl::SetStartProbe({});
        // Tests may already have destroyed the provider; Destroy is called only on a live handle.
        if (provider_.is_available())
            provider_->Destroy();
        AudioCachesFixture::TearDown();
    }

    // The caches' creating and destroying lines are the only debug lines the tests compare.
    std::vector<std::string> DebugLines() const { return log_.Texts(ILog::kind_debug); }

    core::static_interface<IResourceCachesProvider> provider_;
};

TEST_F(Provider, BuildsTheCachesInOrderAndDestroysThemInReverse)
{
    // The default settings build all nine caches in a fixed order.
    provider_ = CreateResourceCachesProvider(IResourceCachesProvider::Ini());
    ASSERT_TRUE(provider_.is_available());
    provider_->Destroy();
    // Destroy leaves the provider's own handle unavailable.
    EXPECT_FALSE(provider_.is_available());
    // Nine creating lines, then the nine destroying lines in the reverse order.
    const std::vector<std::string> expected = {
        "Render state cache creating...", "Texture cache creating...",   "Sample cache creating...",
        "Music cache creating...",        "Sprite kind cache creating...", "Font cache creating...",
        "Locale cache creating...",       "Gui control types cache creating...", "Cursor cache creating...",
        "Cursor cache destroying...",     "Gui control types cache destroying...", "Locale cache destroying...",
        "Font cache destroying...",       "Sprite kind cache destroying...", "Music cache destroying...",
        "Sample cache destroying...",     "Texture cache destroying...", "Render state cache destroying...",
    };
    EXPECT_EQ(DebugLines(), expected);
}

TEST_F(Provider, HandlesLiveAsLongAsTheProvider)
{
    provider_ = CreateResourceCachesProvider(IResourceCachesProvider::Ini());
    // Handles are copied out before Destroy so they can be checked after it.
    const auto xml = provider_->GetXmlCache();
    const auto sprites = provider_->GetSpriteCache();
    const bool available[] = {
        xml.is_available(),
        provider_->GetRenderStateCache().is_available(),
        provider_->GetTextureCache().is_available(),
        provider_->GetSoundCache().is_available(),
        provider_->GetMusicCache().is_available(),
        sprites.is_available(),
        provider_->GetFontCache().is_available(),
        provider_->GetLocaleCache().is_available(),
        provider_->GetGuiCache().is_available(),
        provider_->GetCursorCache().is_available(),
    };
    for (bool a : available)
        EXPECT_TRUE(a);
    provider_->Destroy();
    // Handles taken from the provider go unavailable once the provider is destroyed.
    EXPECT_FALSE(xml.is_available());
    EXPECT_FALSE(sprites.is_available());
}

TEST_F(Provider, EachCacheLoadsItsScriptFromTheSettings)
{
    WriteWav("click.wav");
    // graphics.xml serves both the texture and sprite caches. The sprite cache declares the nested
    // Sprite 's' but not the Texture alias 't'.
    Write("settings/graphics.xml", Script("<Texture alias='t' file='t.png'><Sprite alias='s'/></Texture>"
                                          "<RenderState alias='add'/>"));
    Write("settings/samples.xml", Script("<Sample alias='click' file='click.wav' music_fade='10, 1'/>"));
    Write("settings/cursors.xml", Script("<Cursor alias='busy' system='WAIT'/>"));
    Write("settings/controls.xml", Script("<Glyphs><Glyph kind='ok'><Sprite normal='n'/></Glyph></Glyphs>"));
    Write("settings/musics.xml", Script("<Music alias='theme' file='theme.wav' volume='40'/>"));
    Write("settings/fonts.xml", Script("<Font alias='f' texture='missing.png' unknown_letter='65'>"
                                       "<Line y_bottom='10' x_right='9'><Letter ascii='65'/></Line></Font>"));
    Write("settings/locale.xml", Script("<Locale language='en'><Fonts><Font index='0' alias='f'/></Fonts>"
                                        "<Styles><Style alias='fps' height='16'/></Styles></Locale>"));
    WriteWav("theme.wav");
    IResourceCachesProvider::Ini ini;
    // The settings spell "Settings/" while the files were written under "settings/"; the paths are
    // still found.
    ini.texture_script = "Settings/graphics.xml";
    ini.sprite_script = "Settings/graphics.xml";
    ini.sound_script = "Settings/samples.xml";
    ini.music_script = "Settings/musics.xml";
    ini.cursor_script = "Settings/cursors.xml";
    // Precaching the cursor cache only logs that it is not implemented, as checked below.
    ini.cursor_precache = true;
    ini.font_script = "Settings/fonts.xml";
    ini.locale_script = "Settings/locale.xml";
    ini.gui_script = "Settings/controls.xml";
    provider_ = CreateResourceCachesProvider(ini);

    EXPECT_TRUE(provider_->GetSpriteCache()->Has("s"));
    EXPECT_FALSE(provider_->GetSpriteCache()->Has("t"));
    MusicFade fade;
    // The music_fade value '10, 1' sets the fade's volume to 10.
    provider_->GetSoundCache()->GetSound("click", &fade);
    EXPECT_EQ(fade.volume, 10);
    EXPECT_EQ(provider_->GetMusicCache()->GetMusic("theme")->GetDefaultVolume(), 40);
    EXPECT_EQ(provider_->GetCursorCache()->GetDesc("busy").system, CursorDesc::WAIT);
    ASSERT_NE(provider_->GetGuiCache()->GetGlyphDesc("ok"), nullptr);
    EXPECT_EQ(provider_->GetGuiCache()->GetGlyphDesc("ok")->normal_sprite, "n");
    EXPECT_TRUE(log_.Contains("CCursorCache::Precache() not implemented yet."));
    // A render state no script declares comes back as RS_DEFAULT.
    EXPECT_EQ(provider_->GetRenderStateCache()->GetRenderState("undeclared"), RS_DEFAULT);
    // The locale's font slot holds the font cache's font (its texture cannot
    // be had without the graphics service).
    EXPECT_TRUE(provider_->GetFontCache()->GetFont("f").HasLetter('A'));
    EXPECT_TRUE(provider_->GetLocaleCache()->GetFont(0).HasLetter('A'));
    EXPECT_EQ(provider_->GetLocaleCache()->GetLanguage(), "en");
    EXPECT_FLOAT_EQ(provider_->GetLocaleCache()->GetStyle("fps").height, 16.0f);
    EXPECT_EQ(Errors(), 0) << log_.Dump();
}

TEST_F(Provider, AFailedCacheTakesDownTheOnesBuiltBeforeIt)
{
    // Each case holds a failure to raise at one build step and the crash report text it must end
    // as.
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* report; // the crash report's text; null: the failure passes as it is
    };
    // bad_alloc and any other standard exception become a report with a fixed text. A crash report
    // raised inside passes with its own text.
    const Case cases[] = {
        {"no memory", [] { throw std::bad_alloc(); }, "Resource caches creation fails - no memory"},
        {"unknown exception", [] { throw std::runtime_error("odd"); },
         "Resource caches creation fails - unknown exception."},
        {"crash report", [] { VELMO_REPORT(crash, "inner crash"); }, "inner crash"},
    };
    for (const Case& c : cases) {
        log_.Clear();
        // The probe is called with each step's name and fails at "music_cache". The music cache's
        // creating line never appears, so only three caches are built.
        kernel_impl::SetStartProbe({[&](const char* step) {
                                        if (std::string(step) == "music_cache")
                                            c.fail();
                                    },
                                    nullptr, nullptr});
        // Creation must end in a crash report in every case; returning counts as a failure.
        try {
            CreateResourceCachesProvider(IResourceCachesProvider::Ini());
            ADD_FAILURE() << c.what << ": the creation returned";
        } catch (const core::crush_exception& report) {
            EXPECT_EQ(std::string(report.what()), c.report) << c.what;
        }
        // The three caches built before the failure are destroyed in reverse order, leaving no
        // cache alive.
        const std::vector<std::string> expected = {
            "Render state cache creating...", "Texture cache creating...", "Sample cache creating...",
            "Sample cache destroying...",     "Texture cache destroying...", "Render state cache destroying...",
        };
        EXPECT_EQ(DebugLines(), expected) << c.what;
    }
}

} // namespace
} // namespace velmo::test
