/*
 * A GUI image control that shows either a cached sprite or a video animation, and forwards play,
 * pause and similar commands to its sprite's animation. Load builds the sprite, sets the animation
 * mode, attaches an optional transform effect and shows the disabled look when needed. The setters
 * route changes through InNormalLook and refresh the normal texture with RenewNormalTexture.
 */
#include "gui/gui_image.h"

#include "core/handles.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "utils/parsers.h"

#include <memory>

namespace velmo {

CGuiImage::CGuiImage(const CXmlNode& node, IGuiEventReceiver* receiver) : CGuiSpriteControl(node, receiver)
{
    Load(node);
}

void CGuiImage::Load(const CXmlNode& node)
{
    const std::string video = node.GetString("video", "");
    const float angle = node.GetFloat("angle", 0.0f);
    if (video.empty()) {
        // Default desc used when no sprite cache runs.
        static const SpriteDesc none;
        const std::string alias = node.GetString("sprite", "");
        const SpriteDesc& desc = rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(alias.c_str()) : none;
        TakeSprite(std::make_shared<CSprite>(desc, GetLeft(), GetTop(), GetWidth(), GetHeight(), angle), "image");
    } else {
        // A video sprite is built with an empty texture interface and a CSpriteVideoAnimation of
        // the named video.
        TakeSprite(std::make_shared<CSprite>(core::dynamic_interface<ITexture>(),
                                               new CSpriteVideoAnimation(video, 0), GetLeft(), GetTop(), GetWidth(),
                                               GetHeight(), angle),
                   "image");
    }
    const std::string mode = node.GetString("mode", "");
    if (AAnimation<CSprite>* animation = Animation(); animation != nullptr && !mode.empty()) {
        animation->SetMode(static_cast<int>(ParseAniMode(mode)));
        // start_frame is read only when the parsed mode includes ani_fixed_start.
        if (animation->GetMode() & ani_fixed_start)
            animation->SetStartFrame(static_cast<unsigned long>(node.GetInt("start_frame", 0)));
    }
    // Runs after the sprite and mode are set, as it does after each texture change below.
    RenewNormalTexture();
    const CXmlNode transformation = node.SelectNode("Transformation");
    if (transformation.IsValid()) {
        sprite_->AttachEffect(std::make_shared<CTransformEffect>(transformation));
        // The attached effects start playing right away, in all slots.
        sprite_->ForEachEffect(AGfxObject::all_slots, &AEffect::Play);
    }
    // A disabled control shows its disabled look from the start.
    if (!IsEnabled())
        ShowDisabled();
}

void CGuiImage::PlayAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Play(); });
}

void CGuiImage::BreakAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Break(); });
}

void CGuiImage::StopAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Freeze(); });
}

void CGuiImage::RewindAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) { a.Rewind(); });
}

// Finish, pause and resume touch only a playing animation; FinishAnimation requests a break rather
// than breaking at once as BreakAnimation does.
void CGuiImage::FinishAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.RequestBreak();
    });
}

void CGuiImage::PauseAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(true);
    });
}

void CGuiImage::ResumeAnimation()
{
    OnAnimation([](AAnimation<CSprite>& a) {
        if (a.IsPlaying())
            a.SetPaused(false);
    });
}

void CGuiImage::SetTexture(const core::dynamic_interface<ITexture>& texture, const core::rect2f& texture_rect)
{
    InNormalLook([&](CSprite& sprite) {
        sprite.SetTexture(texture);
        sprite.SetTextureRect(texture_rect);
        RenewNormalTexture();
    });
}

void CGuiImage::SetSprite(const SpriteDesc& desc)
{
    InNormalLook([&](CSprite& sprite) {
        sprite.SetDesc(desc);
        RenewNormalTexture();
    });
}

void CGuiImage::SetTransparency(float transparency)
{
    InNormalLook([&](CSprite& sprite) { sprite.SetTransparency(transparency); });
}

long CGuiImage::AttachEffect(const std::shared_ptr<AEffect>& effect)
{
    // Stays -1 when InNormalLook does not run the callback.
    long slot = -1;
    InNormalLook([&](CSprite& sprite) { slot = sprite.AttachEffect(effect); });
    return slot;
}

bool CGuiImage::IsAnyPlaying()
{
    return sprite_ && sprite_->IsAnyPlaying();
}

bool CGuiImage::DoUpdate(float dt)
{
    // Without a sprite there is nothing to update, so false is returned.
    if (!sprite_)
        return false;
    sprite_->Update(dt);
    return true;
}

} // namespace velmo
