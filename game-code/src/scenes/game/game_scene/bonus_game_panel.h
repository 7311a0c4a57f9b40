// The bonus panel beside the board: eight bonus buttons that fill up as the
// player earns bonuses, blink and ring once when a bonus becomes ready, and
// hand a clicked bonus to the board (a click on the button's background
// gives a held bonus back).
#pragma once

#include "scenes/game/game_scene/ping_pong_value.h"

#include "core/geometry.h"
#include "gui/gui_dialog_ex.h"
#include "systems/observers.h"

#include <string>
#include <vector>

class CGameScene;

class CBonusGamePanel : public velmo::CGuiDialogEx, public velmo::AObserver {
public:
    static constexpr int button_count = 8;

    CBonusGamePanel(const velmo::CXmlNode& node, CGameScene* scene, velmo::IGuiEventReceiver* receiver);

    // The bonus just spent (index below 8); its count shows emptied next frame.
    void SetUsedBonus(int index);
    velmo::core::point2f GetButtonCenter(int index);
    void ReturnHeldBonus(bool fly_back);

    void OnControlClick(velmo::CGuiControl* control) override;
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    const PingPongValue& GetBlink() const { return blink_; }
    bool GetReadyFlag(int index) const { return ready_[static_cast<std::size_t>(index)]; }

    // "ID_BTN_01" .. "ID_BTN_08" and the like.
    static std::string WidgetId(const char* prefix, int index);

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    void ShowWidget(const std::string& id, bool shown);

    CGameScene* scene_;
    std::vector<bool> ready_;
    std::string bonus_ready_sound_;
    float blink_period_ = 2.0f;
    int used_index_ = -1;
    PingPongValue blink_;
};
