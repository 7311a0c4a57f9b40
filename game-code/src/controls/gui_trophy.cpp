/*
 * Runs a trophy control with two picture pairs, not earned and earned, each a picture plus a
 * highlight. current_ and current_hover_ point to the pair shown, and ShowPair switches them.
 * SetTrophyEnabled without immediately starts the appearing sequence: an emitter and a sound, the
 * not-earned picture fading out, and delay_timer_ holding back the earned picture until DoUpdate
 * fades it in. While appearing_ holds, DoUpdate and DoRender work on both pictures and the emitter
 * instead of the current pair, and mouse enter and leave are ignored. The sequence ends on the
 * first update with no emitter left.
 */
#include "controls/gui_trophy.h"

#include "controls/effect_state.h"
#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "game_values.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "scenes/city/mouse_in_out_effect.h"
#include "systems/media.h"
#include "systems/particles.h"
#include "systems/values.h"

float CGuiTrophy::HoverEnterTime = 0.0f;
float CGuiTrophy::HoverLeaveTime = 0.0f;

namespace {

std::shared_ptr<velmo::CSprite> Picture(const velmo::CXmlNode& sprites, const char* name, float x, float y)
{
    // Static, so the reference taken to it outlives the call; it is used whenever the sprite cache
    // is not available.
    static const velmo::SpriteDesc none;
    const std::string alias = sprites.GetString(name, "");
    const velmo::SpriteDesc& desc =
        velmo::rm_sprite_cache.is_available() ? velmo::rm_sprite_cache->GetDesc(alias.c_str()) : none;
    return std::make_shared<velmo::CSprite>(desc, x, y);
}

// Drops the picture's effects and sets its transparency outright.
void Settle(velmo::CSprite& picture, float transparency)
{
    picture.DetachAllEffects(false);
    picture.SetTransparency(transparency);
}

// From `from` to `to` over `seconds`; at once when there is no time.
void Fade(velmo::CSprite& picture, float seconds, float from, float to)
{
    picture.DetachAllEffects(false);
    if (seconds > 0.0f)
        picture.AttachEffect(CTransparencyEffect::OneShot(seconds, from, to));
    else
        picture.SetTransparency(to);
}

} // namespace

CGuiTrophy::CGuiTrophy(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, velmo::KEYBOARD_NONE, velmo::MOUSE_TAKES)
{
    hint_offset_ = node.GetVector2f("hint_offset", velmo::core::vector2f(0.0f, 0.0f));
    const velmo::CXmlNode sprites = node.SelectNode("Sprites");
    enabled_picture_ = Picture(sprites, "enabled", GetLeft(), GetTop());
    disabled_picture_ = Picture(sprites, "disabled", GetLeft(), GetTop());
    hover_enabled_ = Picture(sprites, "hover_enabled", GetLeft(), GetTop());
    hover_disabled_ = Picture(sprites, "hover_disabled", GetLeft(), GetTop());
    const velmo::CXmlNode appear = node.SelectNode("Appear");
    appear_emitter_name_ = appear.GetString("emitter", "");
    appear_sound_ = appear.GetString("sound", "");
    appear_offset_ = appear.GetVector2f("offset", velmo::core::vector2f(0.0f, 0.0f));
    disabled_disappear_time_ = appear.GetFloat("disabled_disappear_time", 0.0f);
    enabled_delay_ = appear.GetFloat("enabled_delay", 0.0f);
    enabled_appear_time_ = appear.GetFloat("enabled_appear_time", 0.0f);
    // Transparency 1 hides both highlights until the mouse enters; the trophy starts out not
    // earned.
    hover_enabled_->SetTransparency(1.0f);
    hover_disabled_->SetTransparency(1.0f);
    current_ = disabled_picture_;
    current_hover_ = hover_disabled_;
}

CGuiTrophy::~CGuiTrophy() = default;

void CGuiTrophy::FinishAppearing()
{
    // appearing_ is left as it is; the next DoUpdate finds no emitter and a stopped timer, and
    // clears it.
    delay_timer_.stop();
    Settle(*enabled_picture_, 0.0f);
    appear_emitter_.reset();
}

void CGuiTrophy::SetTrophyDisabled()
{
    // A running sequence is ended first, so its pending fade-in can no longer start on the earned
    // picture later.
    FinishAppearing();
    ShowPair(disabled_picture_, hover_disabled_);
    Settle(*current_, 0.0f);
    enabled_ = false;
}

void CGuiTrophy::SetTrophyEnabled(bool immediately)
{
    if (enabled_ && !appearing_)
        return;
    // A second call without immediately while a sequence runs falls through and restarts the
    // sequence from the beginning.
    if (appearing_ && immediately) {
        FinishAppearing();
        return;
    }
    if (immediately) {
        Settle(*enabled_picture_, 0.0f);
    } else {
        appear_emitter_.reset();
        if (!appear_emitter_name_.empty() && velmo::engine_particles.is_available())
            appear_emitter_ = velmo::engine_particles->CreateEmitter(
                appear_emitter_name_, GetLeft() + appear_offset_.x, GetTop() + appear_offset_.y, true);
        if (velmo::engine_media.is_available())
            velmo::engine_media->RegisterSample(appear_sound_);
        Fade(*disabled_picture_, disabled_disappear_time_, 0.0f, 1.0f);
        // Seconds become milliseconds for the timer: an enabled_delay of 0.3 gives 300 ms.
        delay_ms_ = static_cast<std::uint64_t>(enabled_delay_ * 1000.0f);
        delay_timer_.restart();
        // The earned picture stays hidden until the delay is over, when DoUpdate fades it in.
        Settle(*enabled_picture_, 1.0f);
        appearing_ = true;
    }
    // Both paths switch to the earned pair, and ShowPair resets its highlight to hidden.
    ShowPair(enabled_picture_, hover_enabled_);
    enabled_ = true;
}

void CGuiTrophy::ShowPair(const std::shared_ptr<velmo::CSprite>& picture, const std::shared_ptr<velmo::CSprite>& hover)
{
    current_ = picture;
    current_hover_ = hover;
    Settle(*current_hover_, 1.0f);
}

velmo::core::rect2f CGuiTrophy::GetRect() const
{
    // Both states take their size from the earned picture.
    const velmo::core::size2f size = enabled_picture_->GetSize();
    return {GetLeft(), GetTop(), GetLeft() + size.width, GetTop() + size.height};
}

bool CGuiTrophy::DoMove(float& x, float& y)
{
    // All four pictures move, so a later ShowPair swap keeps the trophy in place.
    for (const auto& picture : {enabled_picture_, disabled_picture_, hover_enabled_, hover_disabled_})
        picture->Move(x, y);
    return true;
}

bool CGuiTrophy::DoContains(float x, float y)
{
    // Hits follow the current highlight's shape through its HitTest, whichever pair is shown.
    return current_hover_ && current_hover_->HitTest(2, x, y);
}

void CGuiTrophy::FadeHover(bool in, float duration)
{
    float start = in ? 1.0f : 0.0f;
    // A fade still playing is cut, and the new one starts from its present transparency, so
    // reversing midway does not jump to fully shown or fully hidden.
    if (HasPlayingEffect(*current_hover_)) {
        current_hover_->DetachAllEffects(false);
        start = current_hover_->GetTransparency();
    }
    current_hover_->AttachEffect(std::make_shared<CMouseInOutEffect>(duration, start, in));
}

void CGuiTrophy::DoEnterMouse()
{
    // During the sequence the highlight is not faded and the base class is not told of the enter.
    if (appearing_)
        return;
    FadeHover(true, HoverEnterTime);
    CGuiControl::DoEnterMouse();
}

void CGuiTrophy::DoLeaveMouse()
{
    if (appearing_)
        return;
    FadeHover(false, HoverLeaveTime);
    CGuiControl::DoLeaveMouse();
}

void CGuiTrophy::DoPressMainButton()
{
    // A developer's shortcut: with cheats on, a click earns or takes back the trophy.
    if (!velmo::engine_values.is_available() || !GetGameValueBool(*velmo::engine_values, "use_cheats", false))
        return;
    if (enabled_)
        SetTrophyDisabled();
    else
        SetTrophyEnabled(false);
}

void CGuiTrophy::DoPressOtherButton()
{
    // Forwarded so that the receiver can react to the other button; a receiving CInfoDialog hides
    // itself on the release.
    if (GetReceiver() != nullptr)
        GetReceiver()->OnControlDownAux(this, velmo::btn::OTHER);
}

void CGuiTrophy::DoReleaseOtherButton()
{
    if (GetReceiver() != nullptr)
        GetReceiver()->OnControlUpAux(this, velmo::btn::OTHER);
}

bool CGuiTrophy::DoUpdate(float dt)
{
    if (!appearing_) {
        current_->Update(dt);
        current_hover_->Update(dt);
        return true;
    }
    // Both pictures update here so that the fade-out of one and the fade-in of the other play
    // together.
    disabled_picture_->Update(dt);
    enabled_picture_->Update(dt);
    if (appear_emitter_) {
        appear_emitter_->Update(dt);
        if (!appear_emitter_->IsAlive())
            appear_emitter_.reset();
    }
    // The earned picture appears once the delay is over, or when the
    // sequence ends before it: never left invisible.
    if (delay_timer_.is_running() &&
        (delay_timer_.time() >= static_cast<std::int64_t>(delay_ms_) || !appear_emitter_)) {
        delay_timer_.stop();
        // current_ is the earned picture here, set by ShowPair in SetTrophyEnabled. With no
        // emitter from the start (no name or no particle system), this runs on the first update,
        // so the fade-in begins at once.
        Fade(*current_, enabled_appear_time_, 1.0f, 0.0f);
    }
    // The sequence ends with the emitter; a fade-in still running carries on through the other
    // path, which updates current_.
    if (!appear_emitter_)
        appearing_ = false;
    return true;
}

void CGuiTrophy::DoRender()
{
    // No highlight is drawn while appearing.
    if (appearing_) {
        disabled_picture_->Render();
        enabled_picture_->Render();
        if (appear_emitter_)
            appear_emitter_->Render();
        return;
    }
    current_->Render();
    current_hover_->Render();
}
