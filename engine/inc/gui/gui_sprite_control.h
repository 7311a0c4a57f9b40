// What the image and the video controls share: one sprite drawn as the
// control, turned grey with its animation paused while disabled, and the
// mouse buttons reported to the receiver, so a picture can be clicked.
#pragma once

#include "core/referrable.h"
#include "gui/gui_control.h"
#include "kernel/graphics_resources.h"
#include "objects/animation.h"

#include <memory>

namespace velmo {

class CSprite;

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

} // namespace velmo
