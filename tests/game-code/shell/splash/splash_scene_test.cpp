// The splash scene driven frame by frame on fakes of the engine's services:
// pages with and without fades, skipping by a click once the skip time has
// passed, pages without a picture skipped, no pages at all, and the loading
// dialog running one initialisation stage per frame with its bar following.
#include "../../../engine/kernel/file_system/file_system_fixture.h"
#include "gui/controls/engine_controls.h"
#include "media_fakes.h"
#include "fake_resources.h"
#include "recording_graphics.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "game_init.h"
#include "gui/gui_image.h"
#include "gui/gui_progress_bar.h"
#include "scenes/splash/splash_dialogs.h"
#include "scenes/splash/splash_scene.h"
#include "systems/controls.h"
#include "systems/cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;
using velmo::test::FakeAudio;
using velmo::test::FakeChannel;
using velmo::test::FakeMusicCache;
using velmo::test::FakeSound;
using velmo::test::MediaCallJournal;

// The tests turn seconds into frame counts at this step: a 0.5 s fade is about 30 frames, a 1 s
// duration 60 frames.
constexpr float frame_step = 1.0f / 60.0f;

// Every picture loads as a small texture.
class PictureGraphics : public velmo::test::CRecordingGraphics {
public:
    // Records each requested file and hands back a 64 x 32 memory texture whatever the name, so
    // `loaded` shows exactly which pictures the scene asked for.
    velmo::core::dynamic_interface<velmo::ITexture> LoadTexture(const char* file, unsigned, unsigned,
                                                                const char*) override
    {
        loaded.push_back(file);
        return velmo::core::dynamic_interface<velmo::ITexture>(new velmo::test::MemoryTexture(64, 32));
    }
    std::vector<std::string> loaded;
};

// The pages' pictures come through the texture cache: here straight from
// the graphics above.
class PictureTextures : public velmo::test::TextureCacheStub {
public:
    explicit PictureTextures(PictureGraphics& graphics) : graphics_(graphics) {}
    // Each cache request goes straight to the graphics above, with the name also as the last
    // argument, so every picture the pages ask for lands in `graphics_.loaded`.
    velmo::core::dynamic_interface<velmo::ITexture> GetTexture(const char* name, unsigned flags) override
    {
        return graphics_.LoadTexture(name, 0, flags, name);
    }

private:
    PictureGraphics& graphics_;
};

// Counts the cursor's hides and shows; nothing else is asked of it here.
class CountingCursor : public velmo::ICursor {
public:
    void Set(const std::string&) override {}
    void Set(const velmo::CursorDesc&) override {}
    void StoreDefault(const std::string&) override {}
    void StoreDefault(const velmo::CursorDesc&) override {}
    void SetToDefault() override {}
    void SetDefault(const std::string&) override {}
    void SetDefault(const velmo::CursorDesc&) override {}
    void AttachObject(std::shared_ptr<velmo::AGfxObject>, int, float, float) override {}
    void UseCustom(bool) override {}
    bool IsCustomUsed() const override { return true; }
    // `shown` starts at 0 and each hide takes one off: -1 means hidden once, and a later show
    // brings it back to 0.
    void Hide() override { --shown; }
    void Show() override { ++shown; }
    bool IsShown() const override { return shown >= 0; }
    const velmo::CursorDesc& GetDesc() const override { return desc_; }
    const velmo::CursorDesc& GetDefaultDesc() const override { return desc_; }
    std::shared_ptr<velmo::CSprite> GetSprite() const override { return {}; }
    std::shared_ptr<velmo::AEmitter> GetEmitter() const override { return {}; }
    int GetSystemCursor() const override { return 0; }
    std::shared_ptr<velmo::AGfxObject> GetAttachedObject() const override { return {}; }

    int shown = 0;

private:
    velmo::CursorDesc desc_;
};

// The game's stages as seen by the loading: each remembers the frame it ran in.
class StageJournal : public IGameInit {
public:
    // Twenty-one stages, numbered 0 to 20; the loading bar's range is expected to be 0 to 20 for
    // this count.
    int GetStagesCount() override { return 21; }
    // Reads the frame through `frame`, so SetUp must point it at the fixture's counter before any
    // stage can run.
    void InitStage(int stage) override { stages.push_back({stage, *frame}); }

    struct Run {
        int stage;
        int frame;
    };
    std::vector<Run> stages;
    const int* frame = nullptr;
};

class Splash : public velmo::test::FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        // The fakes go into the engine's globals only after the file system fixture is set up.
        Create(nullptr);
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::rm_texture_cache = velmo::core::static_interface<velmo::ITextureCache>(&textures_);
        // The controls system is created here and its controls published; TearDown clears the
        // global before destroying the system.
        controls_ = velmo::engine_impl::CreateControlsSystem();
        velmo::engine_controls = controls_->GetControlsSystem();
        velmo::engine_cursor = velmo::core::static_interface<velmo::ICursor>(&cursor_);
        velmo::rm_music_cache = velmo::core::static_interface<velmo::IMusicCache>(&music_);
        velmo::engine_media = velmo::core::static_interface<velmo::IMedia>(&media_);
        velmo::kernel_audio = velmo::core::static_interface<velmo::IAudio>(&audio_);
        init_.frame = &frame_;
        // Only these two pictures exist; missing.png stays unwritten so a page can name a picture
        // that is not there.
        WriteFile("studio.png", "picture");
        WriteFile("title.png", "picture");
    }

    void TearDown() override
    {
        // The scene goes first, while the globals still point at the fakes it may use as it ends;
        // the globals are then cleared in roughly the reverse order of SetUp.
        scene_.reset();
        velmo::kernel_audio = {};
        velmo::engine_media = {};
        velmo::rm_music_cache = {};
        velmo::engine_cursor = {};
        velmo::engine_controls = {};
        controls_->Destroy();
        velmo::rm_texture_cache = {};
        velmo::kernel_graphics = {};
        FileSystemFixture::TearDown();
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        velmo::test::write_bytes(name, velmo::test::to_bytes(text));
    }

    // splash.xml with the dialog attributes and the page script `pages`
    // (none when empty); `loading` is the loading dialog's element, if any.
    void WriteSplash(const std::string& dialog_attributes, const std::string& pages, const std::string& loading,
                     const std::string& music = "<Music alias='theme' volume='70' fade_time='2'/>")
    {
        std::string script;
        // With empty `pages` no script attribute is written at all, which is the no-page-script
        // case; any other text becomes pages.xml wrapped in <Splashes>.
        if (!pages.empty()) {
            WriteFile("pages.xml", "<Splashes>" + pages + "</Splashes>");
            script = " script='pages.xml'";
        }
        // The splash dialog always holds one full-world IMAGE control; `loading` and `music` are
        // inserted verbatim, so an empty string leaves that element out.
        WriteFile("Settings/Scenes/Splash/splash.xml",
                  "<Splash>" + music + "<SplashDialog " + dialog_attributes + script +
                      "><Control type='IMAGE' id='ID_IMAGE' left='0' top='0' width='1024' height='768'/>"
                      "</SplashDialog>" +
                      loading + "</Splash>");
    }

    // Loads and starts the scene the way the game object does.
    CSplashScene& Start()
    {
        scene_ = std::make_shared<CSplashScene>(&init_);
        // Reset, Open, PreRun, then an Update with zero time: the starting frame advances no
        // clock, and `frame_` stays 0, so anything that runs in it is recorded as frame 0.
        scene_->Reset();
        scene_->Open();
        scene_->PreRun();
        scene_->Update(0.0f);
        return *scene_;
    }

    // One frame; false once the scene has finished.
    bool Frame(float dt = frame_step)
    {
        // The counter rises before the update, so stages that run during the first Frame after
        // Start are recorded as frame 1.
        ++frame_;
        return scene_->Update(dt);
    }

    // Runs frames until `done` or `limit` frames; returns the frames run.
    template <class Done>
    int RunUntil(Done done, int limit = 2000)
    {
        int frames = 0;
        // `done` is checked before each frame, so a condition that already holds runs no frame and
        // returns 0; the limit of 2000 frames (about 33 s) ends a scene that never gets there.
        while (!done() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }

    CSplashDialog& Pages() { return *scene_->GetSplashDialog(); }
    void ExpectStraightToLoading(const std::string& pages);

    PictureGraphics graphics_;
    // Declared after `graphics_`, so the reference binds to an already constructed member; this
    // order of declaration must be kept.
    PictureTextures textures_{graphics_};
    CountingCursor cursor_;
    FakeMusicCache music_;
    MediaCallJournal media_;
    FakeAudio audio_;
    // `init_.frame` is pointed at `frame_` in SetUp.
    StageJournal init_;
    int frame_ = 0;
    velmo::core::static_interface<velmo::engine_impl::IControlsProvider> controls_;
    std::shared_ptr<CSplashScene> scene_;
};

struct FadeCase {
    const char* fade_time;
    float fade_seconds;
    float slide_seconds; // the page sound's swell and fade
};

TEST_F(Splash, APageOpensFadesInStaysForItsDurationAndFadesOut)
{
    // With no fade the page sound still swells and fades over 0.1 s; with a 0.5 s fade it follows
    // the fade's time.
    for (const FadeCase& c : {FadeCase{"0", 0.0f, 0.1f}, FadeCase{"0.5", 0.5f, 0.5f}}) {
        SCOPED_TRACE(c.fade_time);
        // A fresh sound for each case, so the single-channel checks below see only this run's
        // playback.
        audio_.sounds["chime.wav"] = new FakeSound();
        WriteSplash("duration='1'",
                    std::string("<Splash fade_time='") + c.fade_time +
                        "'><Image file='title.png'/><Sound file='chime.wav'/></Splash>",
                    "");
        Start();
        ASSERT_EQ(Pages().GetOpenState(), AWidget::OPENING) << "the first page shows in the starting frame";
        const int opening = RunUntil([&] { return Pages().GetOpenState() != AWidget::OPENING; });
        // Fade frames plus one: 0.5 s gives about 31 frames, no fade about 1, each within 1.5.
        EXPECT_NEAR(opening, c.fade_seconds * 60.0f + 1.0f, 1.5f);
        EXPECT_EQ(Pages().GetFader()->GetAlpha(), 0);
        const int open = RunUntil([&] { return Pages().GetOpenState() != AWidget::OPENED; });
        // `duration='1'` is 60 frames at this step.
        EXPECT_NEAR(open, 60, 1);
        ASSERT_EQ(Pages().GetOpenState(), AWidget::CLOSING);
        const int closing = RunUntil([&] { return Pages().GetOpenState() != AWidget::CLOSING; });
        EXPECT_NEAR(closing, c.fade_seconds * 60.0f + 1.0f, 1.5f);

        const FakeSound& chime = *audio_.sounds["chime.wav"];
        ASSERT_EQ(chime.channels.size(), 1u);
        const FakeChannel& channel = *chime.channels[0];
        EXPECT_EQ(channel.volume_changes, std::vector<int>{0}) << "the sound starts silent";
        ASSERT_EQ(channel.slides.size(), 2u);
        EXPECT_EQ(channel.slides[0].volume, 100);
        EXPECT_FLOAT_EQ(channel.slides[0].seconds, c.slide_seconds);
        EXPECT_EQ(channel.slides[1].volume, 0);
        EXPECT_FLOAT_EQ(channel.slides[1].seconds, c.slide_seconds);
        // Dropped so the next case's Start builds a new scene from the splash.xml just rewritten.
        scene_.reset();
    }
}

TEST_F(Splash, AClickSkipsAPageOnlyAfterItsSkipTime)
{
    WriteSplash("duration='10' fade_time='0.2' skippable_after_time='0.5'",
                "<Splash><Image file='title.png'/></Splash>", "");
    Start();
    Frame();
    Pages().OnControlClick(nullptr);
    // The click comes during the 0.2 s fade-in, before the page is open.
    EXPECT_EQ(Pages().GetOpenState(), AWidget::OPENING) << "a click during the fade-in never skips";
    RunUntil([&] { return Pages().GetOpenState() == AWidget::OPENED; });
    // At 1/60 s a frame, elapsed time first reaches 0.45 s on the frame before 0.5 s, so the click
    // that follows is still too early.
    RunUntil([&] { return Pages().GetElapsed() >= 0.45f; });
    Pages().OnControlClick(nullptr);
    EXPECT_EQ(Pages().GetOpenState(), AWidget::OPENED) << "too early";
    RunUntil([&] { return Pages().GetElapsed() > 0.5f; });
    Pages().OnControlClick(nullptr);
    EXPECT_EQ(Pages().GetOpenState(), AWidget::CLOSING) << "skipped with its fade-out";
}

TEST_F(Splash, WithTheDefaultSkipTimeAClickAfterTheFirstOpenFrameSkips)
{
    // No skippable_after_time: a click skips once any time has elapsed since opening.
    WriteSplash("duration='10' fade_time='0'", "<Splash><Image file='title.png'/></Splash>", "");
    Start();
    RunUntil([&] { return Pages().GetOpenState() == AWidget::OPENED; });
    Pages().OnControlClick(nullptr);
    EXPECT_EQ(Pages().GetOpenState(), AWidget::OPENED) << "nothing has elapsed yet";
    // One frame puts 1/60 s on the page's clock, enough for the default skip time.
    Frame();
    Pages().OnControlClick(nullptr);
    EXPECT_EQ(Pages().GetOpenState(), AWidget::CLOSING);
}

TEST_F(Splash, APageWithoutAPictureIsSkipped)
{
    // Three pages: one whose picture is missing, one with no picture, and one with title.png; all
    // three are counted, but only the last is shown.
    WriteSplash("duration='0.1' fade_time='0'",
                "<Splash><Image file='missing.png'/></Splash><Splash/><Splash><Image file='title.png'/></Splash>",
                "");
    Start();
    EXPECT_EQ(Pages().GetPageCount(), 3u);
    int openings = 0;
    RunUntil([&] {
        // With no fade a page is OPENING for a single checked frame, so each page that opens adds
        // one.
        if (Pages().GetOpenState() == AWidget::OPENING)
            ++openings;
        return scene_->GetPhase() == CSplashScene::PHASE_LOADING;
    });
    EXPECT_EQ(openings, 1) << "only the page with a picture opens";
    // missing.png never reaches the texture cache; the page is dropped before any load.
    EXPECT_EQ(graphics_.loaded, std::vector<std::string>{"title.png"});
}

TEST_F(Splash, APageShorterThanAFrameClosesOnItsFirstOpenFrame)
{
    // A thousandth of a second is shorter than one 1/60 s frame.
    WriteSplash("duration='0.001' fade_time='0'", "<Splash><Image file='title.png'/></Splash>", "");
    Start();
    RunUntil([&] { return Pages().GetOpenState() == AWidget::OPENED; });
    Frame();
    EXPECT_EQ(Pages().GetOpenState(), AWidget::CLOSING);
}

// Without a page script, or with one that has no page, the starting frame
// already begins the loading: music, cursor hidden.
void Splash::ExpectStraightToLoading(const std::string& pages)
{
    WriteSplash("", pages, "");
    Start();
    EXPECT_EQ(Pages().GetPageCount(), 0u);
    EXPECT_EQ(scene_->GetPhase(), CSplashScene::PHASE_LOADING) << "in the first frame";
    // Hidden once for the loading.
    EXPECT_EQ(cursor_.shown, -1);
    ASSERT_EQ(music_.Music("theme").plays.size(), 1u);
    // The theme starts silent and slides to its volume of 70 over its fade_time of 2 s.
    EXPECT_EQ(music_.Music("theme").plays[0].volume, 0);
    ASSERT_EQ(music_.Music("theme").channel->slides.size(), 1u);
    EXPECT_EQ(music_.Music("theme").channel->slides[0].volume, 70);
    EXPECT_FLOAT_EQ(music_.Music("theme").channel->slides[0].seconds, 2.0f);
}

TEST_F(Splash, NoPageScriptGoesStraightToLoading)
{
    ExpectStraightToLoading("");
}

TEST_F(Splash, APageScriptWithoutPagesGoesStraightToLoading)
{
    ExpectStraightToLoading("<Other/>");
}

TEST_F(Splash, WithoutALoadingDialogEveryStageRunsInOneFrame)
{
    WriteSplash("", "", "");
    Start();
    // The frame after Start still reports the scene running, even though every stage ran in it.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(init_.stages.size(), 21u);
    // No loading dialog paces them, so all 21 stages share frame 1.
    for (const StageJournal::Run& run : init_.stages)
        EXPECT_EQ(run.frame, 1);
    EXPECT_FALSE(Frame()) << "the scene finishes on the next frame";
    EXPECT_EQ(scene_->GetResult(), 0);
    EXPECT_EQ(cursor_.shown, 0) << "the cursor is shown again";
}

TEST_F(Splash, TheLoadingRunsOneStagePerFrameAfterItsFadeInWithTheBarFollowing)
{
    WriteSplash("", "",
                "<InitDialog sound='loop' fade_time='0.25'>"
                "<Control type='PROGRESSBAR' id='ID_PROGRESS' left='0' top='0' width='400' height='20'/>"
                "</InitDialog>");
    Start();
    const auto loading = scene_->GetInitDialog();
    ASSERT_TRUE(loading);
    const auto bar = loading->GetProgressBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetMin(), 0.0f);
    // 21 stages give a range of 0 to 20.
    EXPECT_EQ(bar->GetMax(), 20.0f);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    EXPECT_EQ(loading->GetOpenState(), AWidget::OPENING);
    ASSERT_EQ(media_.sounds.size(), 1u);
    EXPECT_EQ(media_.sounds[0].alias, "loop");
    // The dialog's sound loops and starts at volume 0, swelling with the fade-in below.
    EXPECT_TRUE(media_.sounds[0].loop);
    EXPECT_EQ(media_.sounds[0].volume, 0);

    std::vector<float> bar_after_stage;
    int opened_frame = -1;
    bool finished = false;
    // Bounded at 500 frames; the bar is read only after frames in which a stage ran.
    while (!finished && frame_ < 500) {
        const std::size_t before = init_.stages.size();
        finished = !Frame();
        if (opened_frame < 0 && loading->GetOpenState() == AWidget::OPENED)
            opened_frame = frame_;
        if (init_.stages.size() != before)
            bar_after_stage.push_back(bar->GetValue());
    }
    ASSERT_TRUE(finished);
    ASSERT_EQ(init_.stages.size(), 21u);
    // A 0.25 s fade is about 16 frames from the first Frame.
    EXPECT_NEAR(opened_frame, 0.25f * 60.0f + 1.0f, 1.5f);
    for (std::size_t i = 0; i < init_.stages.size(); ++i) {
        EXPECT_EQ(init_.stages[i].stage, static_cast<int>(i));
        // Stage i runs i + 1 frames after the dialog is first seen open: stage 0 on the next frame
        // and stage 20 twenty-one frames after.
        EXPECT_EQ(init_.stages[i].frame, opened_frame + 1 + static_cast<int>(i)) << "one stage per frame";
        // Read after stage i runs, the bar's value is i, so stage 20 brings it to its maximum of
        // 20.
        EXPECT_EQ(bar_after_stage[i], static_cast<float>(i)) << "the bar's target follows the stages";
    }
    EXPECT_EQ(scene_->GetResult(), 0);
    EXPECT_EQ(cursor_.shown, 0);
    // The loading sound's channel: it rises to 100 over the 0.25 s fade and later slides to 0.
    const FakeChannel& loop = *media_.channels[0];
    ASSERT_EQ(loop.slides.size(), 2u);
    EXPECT_EQ(loop.slides[0].volume, 100);
    EXPECT_FLOAT_EQ(loop.slides[0].seconds, 0.25f);
    EXPECT_EQ(loop.slides[1].volume, 0);
}

TEST_F(Splash, TheStageAfterTheLastClosesTheLoadingDialog)
{
    // No fade, so the dialog opens within the starting frames and only the stages set the pace.
    WriteSplash("", "", "<InitDialog fade_time='0'/>");
    Start();
    const auto loading = scene_->GetInitDialog();
    RunUntil([&] { return init_.stages.size() == 21u; });
    EXPECT_EQ(loading->GetOpenState(), AWidget::OPENED);
    Frame();
    // Closing begins on the frame after stage 20, and no stage runs in that frame.
    EXPECT_NE(loading->GetOpenState(), AWidget::OPENED) << "closing starts on the frame after stage 20";
    EXPECT_EQ(init_.stages.size(), 21u);
}

TEST_F(Splash, LeavingSlidesTheMusicOut)
{
    WriteSplash("", "", "");
    Start();
    Frame();
    Frame();
    // Leaving adds a second slide to 0 over the same 2 s; the first was the fade-in.
    scene_->PostRun();
    const auto& slides = music_.Music("theme").channel->slides;
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[1].volume, 0);
    EXPECT_FLOAT_EQ(slides[1].seconds, 2.0f);
}

TEST_F(Splash, WithoutMusicNothingPlays)
{
    // An empty music element: nothing is loaded and the scene holds no music channel.
    WriteSplash("", "", "", "");
    Start();
    EXPECT_EQ(music_.loads, 0);
    EXPECT_FALSE(scene_->GetMusicChannel());
}

} // namespace
