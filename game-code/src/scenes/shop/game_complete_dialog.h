// The dialog of the finished game: greetings first; the first OK plays a
// cross emitter and sound, waits, then cross-fades the greetings into the
// credits, which then scroll in a loop, fading in and out through two bands;
// the second OK gives the result.
//
//     <GameCompleteDialog>
//         <Settings stage_cross_time="1.5" cross_delay="0.5" cross_sound="fanfare"
//                   credits_speed="-40" credits_scroll_height="900"
//                   credits_top_alpha_rect="0, 120, 1024, 80"
//                   credits_bottom_alpha_rect="0, 560, 1024, 80">
//             <CrossEmitter alias="sparkles" pos="512, 384"/>
//         </Settings>
//         ID_OK, ID_GREETINGS (page control), ID_OVER_CREDITS (page control whose
//         current page holds the page control ID_CREDITS)
//     </GameCompleteDialog>
#pragma once

#include "core/geometry.h"
#include "core/timers.h"
#include "gui/gui_dialog_ex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEmitter;
class CGuiPageControl;
}

// Moves a container of labels and pictures at a constant speed and fades
// each through the two bands: transparent at a band's outer edge, as built
// at its inner edge, closed beyond the outer edges, opaque between the bands.
// A band of no height fades nothing: it only marks where the items close.
class CreditsScroller {
public:
    enum ItemKind : int { ITEM_LABEL = 1, ITEM_IMAGE = 2 };
    struct Item {
        std::shared_ptr<velmo::AWidget> widget;
        int kind = ITEM_LABEL;
        int alpha = 255;
        int shadow_alpha = 255;
    };

    // Takes the container's labels and images; other children are ignored.
    void Start(velmo::AWidget* container, const velmo::core::rect2f& top_zone, const velmo::core::rect2f& bottom_zone,
               float speed, float height);
    void Update(float dt);
    // Back to the start position, running from distance 0.
    void StartOver();

    bool IsRunning() const { return running_; }
    float GetDistance() const { return distance_; }
    const std::vector<Item>& GetItems() const { return items_; }
    // The alpha an item of `alpha` gets with its vertical centre at `c`; 0
    // means closed.
    int AlphaAt(float c, int alpha) const;

private:
    float start_top_ = 0.0f;
    velmo::AWidget* container_ = nullptr;
    float speed_ = 0.0f;
    float height_ = 0.0f;
    velmo::core::rect2f top_zone_;
    velmo::core::rect2f bottom_zone_;
    bool running_ = false;
    float distance_ = 0.0f;
    std::vector<Item> items_;
};

class CGameCompleteDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };
    enum CrossStage : int { STAGE_GREETINGS = 0, STAGE_DELAY = 1, STAGE_FADE = 2 };

    // Built closed.
    explicit CGameCompleteDialog(const velmo::CXmlNode& node);
    ~CGameCompleteDialog() override;

    void OnControlClick(velmo::CGuiControl* control) override;

    int GetCrossStage() const { return cross_stage_; }
    bool IsCrossing() const { return crossing_; }
    float GetCrossFraction() const { return cross_fraction_; }
    const CreditsScroller& GetScroller() const { return scroller_; }
    // The current page of ID_CREDITS in the current page of ID_OVER_CREDITS.
    std::shared_ptr<velmo::AWidget> GetCreditsPage() const;
    const std::shared_ptr<velmo::CGuiPageControl>& GetGreetings() const { return greetings_; }
    const std::shared_ptr<velmo::CGuiPageControl>& GetOverCredits() const { return over_credits_; }

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;
    void DoRenderAfterWidgets() override;

private:
    void CrossStep();
    std::shared_ptr<velmo::CGuiPageControl> Credits() const;

    std::string cross_sound_;
    std::uint64_t stage_cross_time_ms_ = 0;
    std::uint64_t cross_delay_ms_ = 0;
    float credits_speed_ = 0.0f;
    float credits_scroll_height_ = 0.0f;
    velmo::core::point2f credits_start_{0.0f, 0.0f};
    velmo::core::rect2f top_alpha_rect_;
    velmo::core::rect2f bottom_alpha_rect_;
    float cross_fraction_ = 0.0f;
    velmo::core::elapse_timer<velmo::core::loop_time> cross_timer_;
    std::shared_ptr<velmo::CGuiPageControl> greetings_;
    std::shared_ptr<velmo::CGuiPageControl> over_credits_;
    int cross_stage_ = STAGE_GREETINGS;
    bool crossing_ = false;
    CreditsScroller scroller_;
    std::shared_ptr<velmo::AEmitter> cross_emitter_;
};
