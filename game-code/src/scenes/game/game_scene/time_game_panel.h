// The time panel beside the board: the level's time bar (a page for blitz,
// one for the other modes), the water of the time bonus, and the help and
// menu buttons.
#pragma once

#include "core/geometry.h"
#include "gui/gui_dialog_ex.h"

#include <memory>

namespace velmo {
class CGuiDialog;
class CGuiEmitter;
} // namespace velmo

class CTimeGamePanel : public velmo::CGuiDialogEx {
public:
    enum Result : int { RESULT_HELP = 4, RESULT_MENU = 5 };

    CTimeGamePanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    // Both bars of both pages, to fraction x 100.
    void SetTimeLeft(bool smooth, float fraction);
    void StartTimeWater();
    void StopTimeWater();
    bool IsTimeWaterPlaying();
    velmo::core::point2f GetTimeWaterPos();
    // An empty rectangle at the time bar plus the hint offset.
    velmo::core::rect2f GetTimeLeftHintRect();

    void OnControlClick(velmo::CGuiControl* control) override;

    const std::shared_ptr<velmo::CGuiDialog>& GetCurrentPage() const { return current_page_; }

protected:
    void DoOpen() override;

private:
    std::shared_ptr<velmo::CGuiEmitter> Water();

    velmo::core::vector2f time_left_hint_offset_;
    std::shared_ptr<velmo::CGuiDialog> current_page_;
    std::shared_ptr<velmo::CGuiDialog> blitz_page_;
    std::shared_ptr<velmo::CGuiDialog> adventure_page_;
};
