// Controls that show one drawable object each: an image (a sprite kind or a
// video shown as a sprite, optionally moved by a transform effect), a video
// whose sound track drives its picture, and a particle emitter.  Images and
// videos turn grey and pause their animation while disabled, and report the
// mouse buttons to their receiver, so a picture can be clicked.
#pragma once

#include "core/referrable.h"
#include "gui/gui_control.h"
#include "kernel/audio.h"
#include "kernel/graphics_resources.h"
#include "objects/animation.h"

#include <memory>

#include <string>
#include <vector>

namespace velmo {

class AEffect;
class AEmitter;
class CSprite;
struct SpriteDesc;

// What the image and the video share: the sprite, its normal and grey
// textures and the disabled look, the mouse reports and the geometry hooks.
class CGuiSpriteControl : public CGuiControl {
public:
    // The normal texture back; an animation the disabled look paused plays on.
    void ShowEnabled();
    // The grey copy (made once) and the animation paused.
    void ShowDisabled();

    void SetAnimation(AAnimation<CSprite>* animation);
    void SetAlpha(unsigned char alpha);

    const std::shared_ptr<CSprite>& GetSprite() const { return sprite_; }
    const core::dynamic_interface<ITexture>& GetNormalTexture() const { return normal_texture_; }
    const core::dynamic_interface<ITexture>& GetGreyTexture() const { return grey_texture_; }
    // The sprite's bound rectangle; the widget's without a sprite.
    core::rect2f GetRect() const override;

protected:
    CGuiSpriteControl(const CXmlNode& node, IGuiEventReceiver* receiver);

    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoEnable() override;
    void DoDisable() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override;
    void DoReleaseOtherButton() override;
    void DoRender() override;

    // Takes a new sprite: zero sizes logged as "Gui <what> %s: zero ...",
    // the widget's size from the sprite, its texture as the normal one.
    void TakeSprite(const std::shared_ptr<CSprite>& sprite, const char* what);
    // The sprite's texture becomes the normal one; the grey copy goes.
    void RenewNormalTexture();
    AAnimation<CSprite>* Animation() const;
    // Runs `act` on the sprite in its normal look (nothing without a sprite).
    template <class Act>
    void InNormalLook(Act act)
    {
        if (!sprite_)
            return;
        const bool disabled = !IsEnabled();
        if (disabled)
            ShowEnabled();
        act(*sprite_);
        if (disabled)
            ShowDisabled();
    }
    // Runs `act` on the sprite's animation, in the normal look.
    template <class Act>
    void OnAnimation(Act act)
    {
        InNormalLook([&](CSprite&) {
            if (AAnimation<CSprite>* animation = Animation())
                act(*animation);
        });
    }

    std::shared_ptr<CSprite> sprite_;

private:
    core::dynamic_interface<ITexture> normal_texture_;
    core::dynamic_interface<ITexture> grey_texture_;
    bool paused_by_disable_ = false;
};

class CGuiImage : public CGuiSpriteControl, public GuiControlCreator<CGuiImage> {
public:
    CGuiImage(const CXmlNode& node, IGuiEventReceiver* receiver);

    void PlayAnimation();
    void BreakAnimation();
    void StopAnimation();
    void RewindAnimation();
    void FinishAnimation();
    void PauseAnimation();
    void ResumeAnimation();
    void SetTexture(const core::dynamic_interface<ITexture>& texture, const core::rect2f& texture_rect);
    void SetSprite(const SpriteDesc& desc);
    void SetTransparency(float transparency);
    long AttachEffect(const std::shared_ptr<AEffect>& effect);
    // A running effect or a playing, unpaused animation.
    bool IsAnyPlaying();

protected:
    bool DoUpdate(float dt) override;

private:
    void Load(const CXmlNode& node);
};

class CGuiVideo : public CGuiSpriteControl, public GuiControlCreator<CGuiVideo> {
public:
    // A Stop fades the sound out over this many seconds.
    static constexpr float stop_fade = 0.5f;

    CGuiVideo(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiVideo() override;

    void Play();
    void Break();
    void Stop();
    void Rewind();
    void Finish();
    void Pause();
    void Resume();

    const std::string& GetAudio() const { return audio_; }
    bool HasChannel() const;
    // Channels fading out after a Stop, kept until their fade ends.
    std::size_t GetFadingCount() const { return fading_.size(); }

protected:
    bool DoUpdate(float dt) override;

private:
    void Load(const CXmlNode& node);
    void DropChannel();

    std::string audio_;
    core::dynamic_interface<IChannel> channel_;
    float last_audio_position_ = 0.0f;
    std::vector<core::dynamic_interface<IChannel>> fading_;
};

class CGuiEmitter : public CGuiControl, public GuiControlCreator<CGuiEmitter> {
public:
    CGuiEmitter(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiEmitter() override;

    bool IsAlive();
    void Play(bool restart);
    void Stop();

    const std::shared_ptr<AEmitter>& GetEmitter() const { return emitter_; }
    // A 20 x 20 square at the control's corner.
    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float, float) override { return false; }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void Load(const CXmlNode& node);

    std::shared_ptr<AEmitter> emitter_;
};

} // namespace velmo
