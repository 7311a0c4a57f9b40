// A particle emitter shown only inside the filled part of a vertical
// progress bar of its dialog: it stands at the bottom centre of its own
// rectangle, and what it draws is cut to a strip of the rectangle's width
// that rises from the bottom edge with the bar's fill.
//
//     <Control type="PROGRESSEMITTER" id="ID_BUBBLES" emitter="bubbles" left="20" top="40"
//              width="20" height="160" progress_bar_id="ID_ENERGY"/>
#pragma once

#include "gui/gui_emitter.h"

#include <memory>
#include <string>

namespace velmo {
class CGuiProgressBar;
}

class CGuiProgressEmitter : public velmo::CGuiEmitter, public velmo::GuiControlCreator<CGuiProgressEmitter> {
public:
    CGuiProgressEmitter(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CGuiProgressEmitter() override;

    bool Update(float dt) override;
    void Render() override;
    velmo::core::rect2f GetRect() const override;

    bool IsBound() const { return bound_; }
    const std::shared_ptr<velmo::CGuiProgressBar>& GetProgressBar() const { return progress_bar_; }

private:
    // Looks the bar up among the parent's widgets and moves the control to
    // the bottom centre of its rectangle, once.
    void BindProgressBar();
    // Whether the parent exists and is neither opening nor closing.
    bool ParentSettled() const;

    int width_;
    int height_;
    std::shared_ptr<velmo::CGuiProgressBar> progress_bar_;
    std::string progress_bar_id_;
    bool bound_ = false;
};
