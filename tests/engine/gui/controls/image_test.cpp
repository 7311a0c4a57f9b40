// Image, video and emitter controls: the picture's size, the grey look and
// the paused animation while disabled, clicks reported without a press on
// the control, the video's picture following its sound track's position, the
// sound of a Stop fading out to its end, and the emitter's square.
#include "controls_fakes.h"

#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_video.h"
#include "objects/effect.h"
#include "objects/sprite.h"

namespace velmo::test {
namespace {

// A kind of `frames` frames of 10 x 10, each 0.1 s, looping, started at once.
SpriteDesc Animated(int frames)
{
    // The kind starts as a plain 10 x 10 sprite on a texture of its own, and the loop adds frame i
    // with its cell at x = 10i. With 8 frames the cells run from x 0 to x 70 along one strip, and
    // each is shown for 0.1 s.
    SpriteDesc desc = PlainKind(10.0f, 10.0f);
    for (int i = 0; i < frames; ++i)
        desc.frames.push_back({core::rect2f::from_xywh(10.0f * static_cast<float>(i), 0.0f, 10.0f, 10.0f), {}, 0.1f});
    // Loop and autostart are set together, so a sprite made from this kind runs at once and wraps
    // after its last frame.
    desc.ani_mode = ani_loop | ani_autostart;
    return desc;
}

class Images : public ControlsFixture {
protected:
    // Every test here and in Videos can name "anim", an eight-frame kind of 0.8 s a pass, next to
    // the fixture's 40 x 20 "face".
    Images() { sprites_.kinds["anim"] = Animated(8); }
};

TEST_F(Images, AnImageTakesItsPicturesSize)
{
    // "face" is 40 x 20, so an image at (30, 40) ends at (70, 60). After Move to (100, 100) it
    // ends at (140, 120): the size comes from the picture and the corner from the position.
    Build("<Control type='IMAGE' id='i' sprite='face' left='30' top='40'/>");
    auto image = Get<CGuiImage>("i");
    EXPECT_FLOAT_EQ(image->GetWidth(), 40.0f);
    EXPECT_FLOAT_EQ(image->GetHeight(), 20.0f);
    EXPECT_EQ(image->GetRect(), core::rect2f(30.0f, 40.0f, 70.0f, 60.0f));
    image->Move(100, 100);
    EXPECT_EQ(image->GetRect(), core::rect2f(100.0f, 100.0f, 140.0f, 120.0f));
}

TEST_F(Images, AnImagesTransformationIsStartedAtOnce)
{
    // The path runs from x 0 to x 100 in one second. No Frame is run, so building the dialog alone
    // must have started the effect.
    Build("<Control type='IMAGE' id='i' sprite='face'><Transformation duration='1'>"
          "<Path><Point x='0' y='0'/><Point x='100' y='0'/></Path></Transformation></Control>");
    auto image = Get<CGuiImage>("i");
    ASSERT_EQ(image->GetSprite()->GetEffectCount(), 1u);
    EXPECT_TRUE(image->GetSprite()->GetEffect(0)->IsPlaying());
    EXPECT_TRUE(image->IsAnyPlaying());
}

TEST_F(Images, ADisabledImageIsGreyAndItsAnimationPaused)
{
    // The image is built disabled, so its sprite must come up on the grey texture with its
    // autostarted animation paused.
    Build("<Control type='IMAGE' id='i' sprite='anim' enabled='0'/>");
    auto image = Get<CGuiImage>("i");
    AAnimation<CSprite>* animation = image->GetSprite()->GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(image->GetSprite()->GetTexture(), textures_.grey);
    EXPECT_TRUE(animation->IsPlaying() && animation->IsPaused());
    // If the animation ran, 0.35 s at 0.1 s a frame would reach frame 3. Frame 0 shows that the
    // pause holds through input and update.
    Frame(0.35f);
    EXPECT_EQ(animation->GetFrame(), 0u) << "a disabled image never runs its animation";

    // Restarting the animation on a disabled image puts the pause back at once and keeps the grey
    // texture.
    image->PlayAnimation();
    EXPECT_TRUE(animation->IsPaused()) << "restarted, then paused again";
    EXPECT_EQ(image->GetSprite()->GetTexture(), textures_.grey);

    image->Enable();
    EXPECT_EQ(image->GetSprite()->GetTexture(), image->GetNormalTexture());
    EXPECT_FALSE(animation->IsPaused());
    // Once enabled, 0.25 s passes two whole 0.1 s frames, so the animation stands at frame 2.
    Frame(0.25f);
    EXPECT_EQ(animation->GetFrame(), 2u);
    image->Disable();
    // Disabling again holds frame 2 through 0.35 s, which would have been three more frames if it
    // ran.
    Frame(0.35f);
    EXPECT_EQ(animation->GetFrame(), 2u) << "it stands where it was greyed";
    image->Enable();
    Frame(0.1f);
    EXPECT_EQ(animation->GetFrame(), 3u) << "and goes on from there";
}

TEST_F(Images, AReleaseOverTheImageIsAClickWhereverThePressWas)
{
    // The image spans (100, 100) to (140, 120), and the press comes at (10, 10), outside it.
    // Moving inside while held gives "enter", and the release gives "up" and "click" with no
    // "down" before them. With a hold delay of 1000 the expected journal holds no "hold".
    Build("<Control type='IMAGE' id='i' sprite='face' left='100' top='100' mouse_hold_delay='1000'/>");
    input_.MoveTo(10, 10);
    Frame();
    input_.Press(MB_LEFT);
    Frame();
    input_.MoveTo(110, 110);
    Frame();
    input_.Release(MB_LEFT);
    Frame();
    EXPECT_EQ(journal_.Names(), "enter up click");
    journal_.events.clear();
    // The cursor is still over the image, so this right-button press is made on the control. It
    // reports through the aux callbacks, this time with a "down2".
    input_.Press(MB_RIGHT);
    Frame();
    input_.Release(MB_RIGHT);
    Frame();
    EXPECT_EQ(journal_.Names(), "down2 up2 click2");
}

// Videos derives from Images, so the fixture's sprite kinds and the "anim" kind are in place as
// well.
class Videos : public Images {
protected:
    // A video whose picture is an eight-frame animation of 0.1 s per frame.
    std::shared_ptr<CGuiVideo> Video(const std::string& attributes)
    {
        Build("<Control type='VIDEO' id='v' " + attributes + "/>");
        auto video = Get<CGuiVideo>("v");
        // The animation is built from Animated(8) directly and replaces whatever the XML gave, so
        // every test has eight frames of 0.1 s.
        auto* animation = new CSpriteFrameAnimation(Animated(8));
        video->SetAnimation(animation);
        // Each test starts with the video playing and no update run yet. The first Update is the
        // one that starts the sound.
        video->Play();
        return video;
    }
    unsigned long FrameOf(const CGuiVideo& video) { return video.GetSprite()->GetAnimation()->GetFrame(); }
};

TEST_F(Videos, ThePictureFollowsTheSoundTracksPosition)
{
    // The frame follows the channel's position rather than the update's step. Position 0.25 gives
    // frame 2 under a 5 s step, and 0.45 gives frame 4 under a 0.01 s step.
    auto video = Video("audio='track'");
    video->Update(1.0f);
    EXPECT_EQ(media_.played, (std::vector<std::string>{"track"}));
    ASSERT_TRUE(video->HasChannel());
    EXPECT_EQ(FrameOf(*video), 0u) << "the update that starts the sound does not move the picture";
    media_.channel->position = 0.25f;
    video->Update(5.0f);
    EXPECT_EQ(FrameOf(*video), 2u) << "a long frame moves the picture as far as the sound went";
    media_.channel->position = 0.45f;
    video->Update(0.01f);
    EXPECT_EQ(FrameOf(*video), 4u);

    video->Pause();
    EXPECT_TRUE(media_.channel->paused);
    video->Update(1.0f);
    EXPECT_TRUE(video->HasChannel()) << "a paused track is kept";
    video->Resume();
    EXPECT_FALSE(media_.channel->paused);

    // TrackChannel reports inactive once stopped is set, so this update drops the channel. It then
    // moves the picture by its own step: 0.1 s from frame 4 is frame 5.
    media_.channel->stopped = true;
    video->Update(0.1f);
    EXPECT_FALSE(video->HasChannel()) << "the track ended";
    EXPECT_EQ(FrameOf(*video), 5u) << "the frame's own time step";
    EXPECT_EQ(media_.played.size(), 1u) << "no new sound away from frame 0";
}

TEST_F(Videos, BreakStopsTheSoundAndTheNextPassStartsItAgain)
{
    // Break is the hard stop: the channel is stopped at once and dropped. Play followed by an
    // Update then starts a second sound on a new channel object.
    auto video = Video("audio='track'");
    video->Update(0.1f);
    // A handle of its own keeps the first channel readable after the video lets go of it.
    core::dynamic_interface<TrackChannel> first = media_.channel;
    video->Break();
    EXPECT_TRUE(first->stopped);
    EXPECT_FALSE(video->HasChannel());
    video->Play();
    video->Update(0.1f);
    EXPECT_EQ(media_.played.size(), 2u);
    EXPECT_NE(media_.channel.get(), first.get());
}

TEST_F(Videos, AStopLetsTheSoundFadeToItsEnd)
{
    // Stop asks the channel to slide to volume 0 over CGuiVideo::stop_fade and hands it to the
    // fading list. It leaves the sound running. The video stops the channel only once IsSliding
    // turns false.
    auto video = Video("audio='track'");
    video->Update(0.1f);
    core::dynamic_interface<TrackChannel> track = media_.channel;
    video->Stop();
    ASSERT_EQ(track->slides.size(), 1u);
    EXPECT_EQ(track->slides[0].volume, 0);
    EXPECT_FLOAT_EQ(track->slides[0].seconds, CGuiVideo::stop_fade);
    EXPECT_FALSE(track->stopped) << "the fade is not cut off";
    EXPECT_FALSE(video->HasChannel());
    EXPECT_FALSE(video->GetSprite()->GetAnimation()->IsPlaying());
    video->Update(0.2f);
    EXPECT_EQ(video->GetFadingCount(), 1u);
    EXPECT_FALSE(track->stopped);
    // TrackChannel reports sliding from its first Slide on; clearing the flag by hand stands for
    // the fade having run out.
    track->sliding = false;
    video->Update(0.3f);
    EXPECT_EQ(video->GetFadingCount(), 0u);
    EXPECT_TRUE(track->stopped) << "released once the fade has run";
}

TEST_F(Videos, AVideoWithSoundPlaysOnlyForwards)
{
    // "v" has sound, so of BACKWARD PINGPONG LOOP only the loop survives. "w" has no sound and
    // keeps backward and loop as written.
    Build("<Control type='VIDEO' id='v' audio='track' mode='BACKWARD PINGPONG LOOP'/>"
          "<Control type='VIDEO' id='w' mode='BACKWARD LOOP'/>");
    EXPECT_EQ(Get<CGuiVideo>("v")->GetSprite()->GetAnimation()->GetMode(), static_cast<int>(ani_loop));
    EXPECT_EQ(Get<CGuiVideo>("w")->GetSprite()->GetAnimation()->GetMode(),
              static_cast<int>(ani_loop | ani_backward));
}

TEST_F(Images, TheEmitterSitsAtItsCornerAndNeverTakesTheMouse)
{
    // The emitter's rectangle is a 20 x 20 square from its corner, yet Contains is false inside
    // it, and a cursor over it adds nothing to the journal. FakeParticles gives no emitter for
    // "missing", so "none" is empty and not alive, and playing it for a frame must not fail.
    Build("<Control type='EMITTER' id='e' emitter='smoke' left='50' top='60' loop='1'/>"
          "<Control type='EMITTER' id='none' emitter='missing'/>");
    auto emitter = Get<CGuiEmitter>("e");
    ASSERT_TRUE(emitter->GetEmitter());
    EXPECT_EQ(emitter->GetRect(), core::rect2f(50.0f, 60.0f, 70.0f, 80.0f));
    EXPECT_FALSE(emitter->Contains(55.0f, 65.0f));
    emitter->Move(100, 100);
    EXPECT_EQ(emitter->GetEmitter()->GetPosition(), core::point2f(100.0f, 100.0f));
    input_.MoveTo(105, 105);
    Frame();
    EXPECT_TRUE(journal_.events.empty());
    auto none = Get<CGuiEmitter>("none");
    EXPECT_FALSE(none->GetEmitter());
    EXPECT_FALSE(none->IsAlive());
    none->Play(true);
    Frame();
    EXPECT_FALSE(log_.Contains("loops skipped")) << "a particle-layer emitter loops";

    // FakeParticles makes "pyro" a CPyroEmitter, so its loop request is logged and not applied.
    // "smoke" above is a CMagicEmitter and keeps its loop without a log line.
    Build("<Control type='EMITTER' id='p' emitter='pyro' loop='1'/>");
    EXPECT_TRUE(log_.Contains("emitter \"pyro\". loops skipped. you can loop only MP emitter. ")) << log_.Dump();
    EXPECT_FALSE(Get<CGuiEmitter>("p")->GetEmitter()->IsLooped());
}

} // namespace
} // namespace velmo::test
