/*
 * Shows one shared sprite as a clickable control and gives it a greyed look while disabled.
 * TakeSprite installs the sprite and sizes the control to it; RenewNormalTexture must then record
 * the sprite's own texture, because ShowEnabled and ShowDisabled swap between that texture and a
 * grey copy built lazily from it. Disabling also pauses a playing animation and sets
 * paused_by_disable_, so enabling resumes only an animation this control paused itself. Moves, hit
 * tests, bounds and rendering go to the sprite when there is one, and mouse button presses and
 * releases are reported as MAIN or OTHER.
 */
#include "gui/gui_sprite_control.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/texture_cache.h"

#include <memory>

namespace velmo {

CGuiSpriteControl::CGuiSpriteControl(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES)
{
}

// The sprite is dereferenced at once, so it must not be null. The control takes the sprite's size
// even when a width or height is zero; those cases are only logged, and only for a sprite that has
// a texture.
void CGuiSpriteControl::TakeSprite(const std::shared_ptr<CSprite>& sprite, const char* what)
{
    sprite_ = sprite;
    if (sprite_->GetTexture() && kernel_log.is_available()) {
        if (sprite_->GetSize().width == 0.0f)
            kernel_log->Debug("Gui %s %s: zero width.", what, GetId().c_str());
        if (sprite_->GetSize().height == 0.0f)
            kernel_log->Debug("Gui %s %s: zero height.", what, GetId().c_str());
    }
    SetSize(sprite_->GetSize().width, sprite_->GetSize().height);
}

// Clearing the grey texture makes the next ShowDisabled build it again from the current texture
// rather than reuse a grey copy of an older one.
void CGuiSpriteControl::RenewNormalTexture()
{
    normal_texture_ = sprite_ ? sprite_->GetTexture() : core::dynamic_interface<ITexture>();
    grey_texture_ = {};
}

AAnimation<CSprite>* CGuiSpriteControl::Animation() const
{
    return sprite_ ? sprite_->GetAnimation() : nullptr;
}

void CGuiSpriteControl::ShowEnabled()
{
    if (!sprite_)
        return;
    sprite_->SetTexture(normal_texture_);
    // A texture made at run time (a video frame) is greyed afresh next time.
    if (!normal_texture_ || normal_texture_->GetName().empty())
        grey_texture_ = {};
    // Only an animation that ShowDisabled paused is resumed here; one paused by other code stays
    // paused.
    if (paused_by_disable_) {
        if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && animation->IsPlaying())
            animation->SetPaused(false);
        paused_by_disable_ = false;
    }
}

void CGuiSpriteControl::ShowDisabled()
{
    if (!sprite_)
        return;
    // The grey copy is made once and kept; with no texture cache, or no normal texture, the sprite
    // keeps its normal texture.
    if (!grey_texture_ && normal_texture_ && rm_texture_cache.is_available())
        grey_texture_ = rm_texture_cache->GetGrayTexture(normal_texture_);
    sprite_->SetTexture(grey_texture_ ? grey_texture_ : normal_texture_);
    // An animation that was already paused is left alone and paused_by_disable_ stays unset, so
    // ShowEnabled will not resume it.
    if (AAnimation<CSprite>* animation = Animation();
        animation != nullptr && animation->IsPlaying() && !animation->IsPaused()) {
        animation->SetPaused(true);
        paused_by_disable_ = true;
    }
}

void CGuiSpriteControl::SetAnimation(AAnimation<CSprite>* animation)
{
    // Binding a new animation can change the sprite's texture, so the normal texture is taken
    // again afterwards and the old grey copy is dropped.
    InNormalLook([&](CSprite& sprite) {
        sprite.BindAnimation(animation);
        RenewNormalTexture();
    });
}

void CGuiSpriteControl::SetAlpha(unsigned char alpha)
{
    InNormalLook([&](CSprite& sprite) { sprite.SetAlpha(alpha); });
}

core::rect2f CGuiSpriteControl::GetRect() const
{
    // Without a sprite the control falls back to the rectangle held by the base control.
    return sprite_ ? sprite_->UpdateBoundRect() : CGuiControl::GetRect();
}

bool CGuiSpriteControl::DoMove(float& x, float& y)
{
    if (sprite_)
        sprite_->Move(x, y);
    return true;
}

bool CGuiSpriteControl::DoContains(float x, float y)
{
    // With no sprite nothing is hit; otherwise the sprite's hit test decides, given the control's
    // mouse transparency setting.
    return sprite_ && sprite_->HitTest(GetMouseTransparency(), x, y);
}

void CGuiSpriteControl::DoEnable()
{
    ShowEnabled();
}

void CGuiSpriteControl::DoDisable()
{
    ShowDisabled();
}

void CGuiSpriteControl::DoPressMainButton()
{
    ReportDown(btn::MAIN);
}

void CGuiSpriteControl::DoReleaseMainButton()
{
    ReportRelease(btn::MAIN);
}

void CGuiSpriteControl::DoPressOtherButton()
{
    ReportDown(btn::OTHER);
}

void CGuiSpriteControl::DoReleaseOtherButton()
{
    ReportRelease(btn::OTHER);
}

void CGuiSpriteControl::DoRender()
{
    if (sprite_)
        sprite_->Render();
}

} // namespace velmo
