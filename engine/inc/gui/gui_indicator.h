// Shows a named game value: the value chooses one of several states, each a
// group of up to three parts placed from the indicator's corner (an icon, a
// text that is a plain label or a winder, and a progress bar), and a picture
// behind them (such as the groove of the bar), drawn first.  The value's
// number goes into the text and the bar, its minimum and maximum become the
// bar's range.  A state may hide while the number is zero.  A state that is
// not shown still gathers what changed, and applies it when it is chosen.
// A state index beyond the kind's states shows the nearest one.  A "value"
// the game does not publish is a crash report naming the value and the file.
//
//     <Control type="INDICATOR" id="lives" kind="lives" value="GV_LIVES" left="10" top="10"/>
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class CGameValue;
class CGuiProgressBar;
class CGuiWinder;
class CLabel;
class CSprite;

class CGuiIndicator : public CGuiControl, public GuiControlCreator<CGuiIndicator> {
public:
    class State {
    public:
        enum : int { pending_value = 1, pending_range = 2, pending_state = 4, pending_all = 255 };

        // A blank state: no parts, nothing pending, hidden while zero.
        State();
        State(const GuiIndicatorStateDesc& record, unsigned mouse_transparency, float x, float y);
        virtual ~State() = default;

        void GatherUpdates(int bits) { pending_ |= bits; }
        void Update(const CGameValue& value, float dt);
        void Render();
        bool Contains(unsigned mouse_transparency, float x, float y);
        void Move(float dx, float dy);
        virtual core::rect2f GetRect() const;
        // Brings the bar and the winder to their targets at once.
        void Complete();
        // Drawn: not zero, or visible while zero.
        bool IsShown() const { return !zero_ || visible_when_zero_; }

        const std::shared_ptr<CSprite>& GetBack() const { return back_; }
        const std::shared_ptr<CSprite>& GetIcon() const { return icon_; }
        const std::shared_ptr<CLabel>& GetTextLabel() const { return text_label_; }
        const std::shared_ptr<CGuiWinder>& GetWinder() const { return winder_; }
        const std::shared_ptr<CGuiProgressBar>& GetProgressBar() const { return bar_; }

    private:
        std::shared_ptr<CSprite> back_;
        std::shared_ptr<CSprite> icon_;
        std::shared_ptr<CLabel> text_label_;
        std::shared_ptr<CGuiWinder> winder_;
        std::shared_ptr<CGuiProgressBar> bar_;
        int pending_ = pending_all;
        bool visible_when_zero_ = false;
        bool zero_ = true;
    };

    CGuiIndicator(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiIndicator() override;

    void SetDesc(const GuiIndicatorStates* states, const CXmlNode& node);

    CGameValue* GetGameValue() const { return value_; }
    const std::vector<std::shared_ptr<State>>& GetStates() const { return states_; }
    const std::shared_ptr<State>& GetCurrentState() const { return current_; }

    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    CGameValue* value_ = nullptr;
    std::vector<std::shared_ptr<State>> states_;
    std::shared_ptr<State> current_;
    std::uint64_t last_frame_ = 0;
    bool updated_ = false;
};

} // namespace velmo
