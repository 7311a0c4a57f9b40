/*
 * Plays a video as the sprite of a sprite control and keeps an optional audio track in step with
 * it. Load builds the sprite with a video animation and limits its play mode when there is sound.
 * DoUpdate starts the track when playback reaches frame 0 and then advances the picture by how far
 * the track moved, not by frame time. Play, Break and Rewind drop the current track, while Stop
 * fades it out in fading_, where DoUpdate keeps it until the fade ends. Pause and Resume act on
 * the animation and the track together.
 */
#include "gui/gui_video.h"

#include "core/handles.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "utils/parsers.h"

#include <memory>

namespace velmo {

CGuiVideo::CGuiVideo(const CXmlNode& node, IGuiEventReceiver* receiver) : CGuiSpriteControl(node, receiver)
{
    Load(node);
}

CGuiVideo::~CGuiVideo() = default;

void CGuiVideo::Load(const CXmlNode& node)
{
    audio_ = node.GetString("audio", "");
    // The sprite starts without a texture; its frames come from the animation, and it takes the
    // control's place, size and the node's angle.
    TakeSprite(std::make_shared<CSprite>(core::dynamic_interface<ITexture>(),
                                           new CSpriteVideoAnimation(node.GetString("video", ""), 0), GetLeft(),
                                           GetTop(), GetWidth(), GetHeight(), node.GetFloat("angle", 0.0f)),
               "video");
    const std::string mode = node.GetString("mode", "");
    if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && !mode.empty()) {
        AnimationFlags flags = ParseAniMode(mode);
        // A video with sound plays only forwards.
        if (!audio_.empty())
            flags &= ~(ani_backward | ani_pingpong);
        animation->SetMode(static_cast<int>(flags));
    }
    // The texture taken here is the sprite's texture right after loading, and a control that
    // starts disabled gets its grey look at once.
    RenewNormalTexture();
    if (!IsEnabled())
        ShowDisabled();
}

bool CGuiVideo::HasChannel() const
{
    return static_cast<bool>(channel_);
}

void CGuiVideo::DropChannel()
{
    if (channel_)
        channel_->Stop();
    channel_ = {};
}

bool CGuiVideo::DoUpdate(float dt)
{
    // Without a sprite the update reports false.
    if (!sprite_)
        return false;
    // A fade that ended lets its channel go.
    for (auto it = fading_.begin(); it != fading_.end();) {
        // A channel stays in fading_ only while it is still sliding and active.
        if ((*it)->IsSliding() && (*it)->IsActive()) {
            ++it;
            continue;
        }
        (*it)->Stop();
        it = fading_.erase(it);
    }
    float step = dt;
    AAnimation<CSprite>* animation = Animation();
    // The track starts only on frame 0 of a playing, unpaused animation with no track already
    // running. The picture does not move on the frame the sound starts.
    if (animation != nullptr && animation->IsPlaying() && !animation->IsPaused() && animation->GetFrame() == 0 &&
        !channel_ && !audio_.empty() && engine_media.is_available()) {
        channel_ = engine_media->PlaySound(audio_, -200, false, -201, -202.0f, nullptr, false);
        last_audio_position_ = 0.0f;
        step = 0.0f;
    }
    if (channel_) {
        // A paused track holds its place: the picture waits with it.
        if (channel_->IsActive()) {
            const float position = channel_->GetPosition();
            // The picture advances by the track's own progress since the last frame, so it follows
            // the sound rather than the frame time.
            step = position - last_audio_position_;
            last_audio_position_ = position;
        } else {
            // Once the track has ended, the picture goes back to frame time.
            channel_ = {};
            step = dt;
        }
    }
    sprite_->Update(step);
    return true;
}

void CGuiVideo::Play()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Play();
        // Dropping the track lets DoUpdate start the sound afresh when the animation next plays
        // from frame 0.
        DropChannel();
    });
}

void CGuiVideo::Break()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Break();
        DropChannel();
    });
}

void CGuiVideo::Rewind()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Rewind();
        DropChannel();
    });
}

void CGuiVideo::Stop()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        a.Freeze();
        if (!channel_)
            return;
        // The track fades to silence; it is kept until the fade has run.
        channel_->Slide(0, -101, stop_fade, -1.0f);
        // The fading channel moves to fading_, so a later play can start a new track while the old
        // one fades out.
        fading_.push_back(channel_);
        channel_ = {};
    });
}

void CGuiVideo::Finish()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        // Only a break is requested here, and the audio track is left as it is.
        if (a.IsPlaying())
            a.RequestBreak();
    });
}

void CGuiVideo::Pause()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(true);
        if (channel_)
            channel_->Pause();
    });
}

void CGuiVideo::Resume()
{
    OnAnimation([this](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(false);
        if (channel_)
            channel_->Resume();
    });
}

} // namespace velmo
