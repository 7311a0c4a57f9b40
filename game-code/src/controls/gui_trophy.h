// One trophy of the trophy room: a picture of the trophy not yet earned and
// one of the earned trophy, each with a highlight that fades in while the
// mouse rests on it, and an appearing sequence that plays when the trophy is
// earned before the player's eyes (a particle burst and a sound, the
// not-earned picture fading out, the earned one fading in after a delay).
// The highlight's opaque texels are the trophy's shape for the mouse.
//
//     <Control type="TROPHY" id="ID_TROPHY_3" left="100" top="200" hint_offset="90, 0">
//         <Sprites enabled="trophy_gold" disabled="trophy_gold_off"
//                  hover_enabled="trophy_gold_glow" hover_disabled="trophy_gold_off_glow"/>
//         <Appear emitter="trophy_sparks" sound="trophy_won" offset="40, 40"
//                 disabled_disappear_time="0.5" enabled_delay="0.3" enabled_appear_time="0.8"/>
//     </Control>
#pragma once

#include "core/geometry.h"
#include "core/timers.h"
#include "gui/gui_control.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CSprite;
} // namespace velmo

class CGuiTrophy : public velmo::CGuiControl, public velmo::GuiControlCreator<CGuiTrophy> {
public:
    // Fade times of the highlight (seconds), shared by every trophy; the
    // trophy room sets them from its layout.
    static float HoverEnterTime;
    static float HoverLeaveTime;

    CGuiTrophy(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CGuiTrophy() override;

    // Earned: at once with `immediately`, else through the appearing
    // sequence (started again when one runs).  An appearing trophy told
    // `immediately` ends its sequence; an earned one stays as it is.
    void SetTrophyEnabled(bool immediately);
    void SetTrophyDisabled();
    // Ends a running appearing sequence: the earned picture fully shown.
    void FinishAppearing();

    bool IsTrophyEnabled() const { return enabled_; }
    bool IsAppearing() const { return appearing_; }
    velmo::core::vector2f GetHintOffset() const { return hint_offset_; }

    const std::shared_ptr<velmo::CSprite>& GetEnabledPicture() const { return enabled_picture_; }
    const std::shared_ptr<velmo::CSprite>& GetDisabledPicture() const { return disabled_picture_; }
    const std::shared_ptr<velmo::CSprite>& GetCurrentPicture() const { return current_; }
    const std::shared_ptr<velmo::CSprite>& GetCurrentHover() const { return current_hover_; }
    const std::shared_ptr<velmo::AEmitter>& GetAppearEmitter() const { return appear_emitter_; }

    velmo::core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoEnterMouse() override;
    void DoLeaveMouse() override;
    void DoPressMainButton() override;
    void DoPressOtherButton() override;
    void DoReleaseOtherButton() override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void ShowPair(const std::shared_ptr<velmo::CSprite>& picture, const std::shared_ptr<velmo::CSprite>& hover);
    // Fades the current highlight towards opaque (in) or invisible (out).
    void FadeHover(bool in, float duration);

    bool enabled_ = false;
    bool appearing_ = false;
    std::shared_ptr<velmo::CSprite> enabled_picture_;
    std::shared_ptr<velmo::CSprite> disabled_picture_;
    std::shared_ptr<velmo::CSprite> current_;
    std::shared_ptr<velmo::CSprite> hover_enabled_;
    std::shared_ptr<velmo::CSprite> hover_disabled_;
    std::shared_ptr<velmo::CSprite> current_hover_;
    velmo::core::vector2f hint_offset_;
    std::shared_ptr<velmo::AEmitter> appear_emitter_;
    velmo::core::elapse_timer<velmo::core::loop_time> delay_timer_;
    std::uint64_t delay_ms_ = 0;
    std::string appear_emitter_name_;
    velmo::core::vector2f appear_offset_;
    std::string appear_sound_;
    float disabled_disappear_time_ = 0.0f;
    float enabled_delay_ = 0.0f;
    float enabled_appear_time_ = 0.0f;
};
