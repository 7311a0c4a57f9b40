/*
 * Fades the dialog in from black and out to black. Opening and closing only start the fader, and
 * each update finishes the transition once the fader has stopped.
 */
#include "scenes/common/top_fade_dialog.h"

#include "controls/screen_fader.h"

CTopFadeDialog::CTopFadeDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialog(node, receiver, CLOSED), fader_(std::make_shared<CScreenFader>(100, 255, 250))
{
    // Its clearing is the window's own opening: its controls take clicks
    // once it is open.
    fader_->SetInputThroughWhileClearing(false);
    fader_->AttachToContainer(this);
}

CTopFadeDialog::~CTopFadeDialog() = default;

bool CTopFadeDialog::DoOpening()
{
    fader_->FadeIn(255, 0);
    return true;
}

bool CTopFadeDialog::DoClosing()
{
    fader_->FadeOut(0, 255);
    return true;
}

bool CTopFadeDialog::DoUpdate(float)
{
    if (GetOpenState() == OPENING && !fader_->IsFading())
        FinishOpening();
    else if (GetOpenState() == CLOSING && !fader_->IsFading())
        FinishClosing();
    return true;
}
