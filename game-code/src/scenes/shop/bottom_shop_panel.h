// The panel under the shop's city: one slot per construction of the current
// epoch, each showing the construction's icon and one of five state buttons
// (plan out of reach, get plan, price out of reach, build, built), and the
// next-level button.  While the mouse rests on a slot a help dialog shows
// what the next step asks for, lacking amounts in the warning colour, and the
// top panel's counters of those amounts blink; a greyed button, which takes no
// mouse, has an area over it that shows the help too.  While nothing can be bought
// the next-level button glares from time to time.  The panel only reports
// the pressed button; the scene acts on it.
#pragma once

#include "core/timers.h"
#include "gui/gui_dialog_ex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CAdventureTopPanel;

class CBottomShopPanel : public velmo::CGuiDialogEx {
public:
    // Results: build slot i gives RESULT_BUY + i, get plan RESULT_GET_PLAN + i.
    enum : int { RESULT_BUY = 4, RESULT_GET_PLAN = 8, RESULT_NEXT_LEVEL = 12 };
    enum SlotState : int { EMPTY = -1, PLAN_NA = 0, GET_PLAN = 1, BUY_NA = 2, BUY = 3, BUILT = 4 };
    static constexpr std::size_t slot_count = 4;
    static constexpr std::uint64_t leave_delay_ms = 20;

    CBottomShopPanel(const velmo::CXmlNode& node, std::shared_ptr<velmo::CGuiDialogEx> build_plan_help,
                     std::shared_ptr<velmo::CGuiDialogEx> construction_help,
                     std::shared_ptr<CAdventureTopPanel> top_panel);

    // The slots from the player's progress and purse, and the glare.
    void Refresh();
    // False pauses the glare's clock, true lets it run on.
    void SetGlareRunning(bool running);

    // What Refresh last gave the slot; EMPTY for a slot without a construction.
    SlotState GetSlotState(std::size_t slot) const { return slot_states_[slot]; }
    std::int64_t GetHoveredSlot() const { return hovered_slot_; }
    const std::shared_ptr<velmo::CGuiDialogEx>& GetCurrentHelp() const { return current_help_; }
    std::uint32_t GetNoResourceColor() const { return no_resource_color_; }

    void OnControlMouseLeave(velmo::CGuiControl* control) override;
    void OnControlClick(velmo::CGuiControl* control) override;
    void OnControlMouseEnter(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;

private:
    // The style colours of a help's resource labels (gold, marble, timber,
    // score), then of its "brings" label.
    using LabelColors = std::array<std::uint32_t, 5>;
    static constexpr std::size_t brings_color = 4;

    static LabelColors ReadLabelColors(velmo::CGuiDialogEx* help);
    void UpdateGlare(bool affordable);
    void SetMark(std::int64_t slot, int state);
    void CloseHelpNow();

    std::shared_ptr<velmo::CGuiDialogEx> build_plan_help_;
    std::shared_ptr<velmo::CGuiDialogEx> construction_help_;
    std::shared_ptr<velmo::CGuiDialogEx> current_help_;
    velmo::core::elapse_timer<velmo::core::loop_time> leave_timer_;
    std::int64_t hovered_slot_ = -1;
    std::uint32_t no_resource_color_ = 0xFF0000FF;
    std::shared_ptr<CAdventureTopPanel> top_panel_;
    bool bought_ = false;
    std::uint64_t glare_delay_after_build_ms_ = 1000;
    std::uint64_t glare_period_when_idle_ms_ = 10000;
    velmo::core::elapse_timer<velmo::core::loop_time> glare_timer_;
    std::uint64_t glare_period_ms_ = 0;
    LabelColors plan_colors_{};
    LabelColors construction_colors_{};
    std::array<SlotState, slot_count> slot_states_{EMPTY, EMPTY, EMPTY, EMPTY};
};
