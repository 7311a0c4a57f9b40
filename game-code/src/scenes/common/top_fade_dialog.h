// A dialog that opens by coming out of black and closes by going to black,
// through a screen fader of its own drawn above its controls.  While the
// fader covers it the fader is its modal child, so the controls take no
// mouse input during a fade.
#pragma once

#include "gui/gui_dialog.h"

#include <memory>

class CScreenFader;

class CTopFadeDialog : public velmo::CGuiDialog {
public:
    // Built closed; the fade runs at 250 alpha units a second.
    CTopFadeDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CTopFadeDialog() override;

    const std::shared_ptr<CScreenFader>& GetFader() const { return fader_; }

protected:
    bool DoOpening() override;
    bool DoClosing() override;
    bool DoUpdate(float dt) override;

private:
    std::shared_ptr<CScreenFader> fader_;
};
