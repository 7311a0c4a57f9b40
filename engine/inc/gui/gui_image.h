// A control that shows a sprite kind (or a video shown as a sprite),
// optionally moved by a transform effect.
#pragma once

#include "gui/gui_sprite_control.h"

#include <memory>

namespace velmo {

class AEffect;
struct SpriteDesc;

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

} // namespace velmo
