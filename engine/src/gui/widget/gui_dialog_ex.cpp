/*
 * Adds opening and closing transformations to a dialog. A single "Transformation" element serves
 * both directions: it plays forward to open and backward to close, and can be reversed midway
 * (interruptible_). Otherwise separate opening and closing elements each play forward. DoOpening
 * and DoClosing start a transformer and report whether the widget must pass through OPENING or
 * CLOSING. DoPreRender then advances and applies it every frame and ends the state once Advance
 * reports false, and DoPostRender resets the transform after drawing.
 */
#include "gui/gui_dialog_ex.h"

namespace velmo {

CGuiDialogEx::CGuiDialogEx(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state,
                           bool build_controls)
    : CGuiDialog(element, receiver, open_state, build_controls)
{
    // Runs after the base constructor, so a dialog created OPENED has already opened without an
    // animation.
    LoadTransformations(element);
}

void CGuiDialogEx::LoadTransformations(const CXmlNode& element)
{
    if (!element.IsValid())
        return;
    const CXmlNode both = element.SelectNode("Transformation");
    // A shared "Transformation" takes precedence: any OpeningTransformation or
    // ClosingTransformation elements are then ignored.
    if (both.IsValid()) {
        opening_ = std::make_shared<CGfxTransformer>(both);
        interruptible_ = true;
        return;
    }
    const CXmlNode opening = element.SelectNode("OpeningTransformation");
    if (opening.IsValid())
        opening_ = std::make_shared<CGfxTransformer>(opening);
    const CXmlNode closing = element.SelectNode("ClosingTransformation");
    if (closing.IsValid())
        closing_ = std::make_shared<CGfxTransformer>(closing);
}

void CGuiDialogEx::SetOpeningTransformation(const CGfxTransformer& transformer)
{
    opening_ = std::make_shared<CGfxTransformer>(transformer);
}

// This does not clear interruptible_, so after a shared "Transformation" a closing transformer set
// here is not used by ClosingPath.
void CGuiDialogEx::SetClosingTransformation(const CGfxTransformer& transformer)
{
    closing_ = std::make_shared<CGfxTransformer>(transformer);
}

CGfxTransformer* CGuiDialogEx::ClosingPath() const
{
    // In interruptible mode, closing plays the opening transformer in reverse.
    return interruptible_ && opening_ ? opening_.get() : closing_.get();
}

bool CGuiDialogEx::DoOpening()
{
    if (!opening_)
        return false;
    // When a close is still running, the shared transformer turns around where it stands instead
    // of restarting from the beginning.
    if (interruptible_ && opening_->IsRunning())
        opening_->Reverse();
    else
        opening_->Start(CGfxTransformer::FORWARD);
    return true;
}

bool CGuiDialogEx::DoClosing()
{
    if (interruptible_ && opening_) {
        if (opening_->IsRunning())
            opening_->Reverse();
        else
            opening_->Start(CGfxTransformer::BACKWARD);
        return true;
    }
    // With no closing transformer, Close goes straight to CLOSED.
    if (!closing_)
        return false;
    closing_->Start(CGfxTransformer::FORWARD);
    return true;
}

void CGuiDialogEx::DoPreRender()
{
    if (GetOpenState() == CLOSING) {
        // FinishClosing sets CLOSED, so Render's second state check skips drawing on that frame.
        if (CGfxTransformer* path = ClosingPath()) {
            if (path->Advance())
                path->ApplyTransform();
            else
                FinishClosing();
        }
    } else if (GetOpenState() == OPENING && opening_) {
        if (opening_->Advance())
            opening_->ApplyTransform();
        else
            FinishOpening();
    }
}

void CGuiDialogEx::DoPostRender()
{
    if (GetOpenState() == CLOSING) {
        // Undoes the transform applied in DoPreRender once the dialog has drawn.
        if (CGfxTransformer* path = ClosingPath())
            path->ResetTransform();
    } else if (GetOpenState() == OPENING && opening_) {
        opening_->ResetTransform();
    }
}

void CGuiDialogEx::InterruptAndOpen()
{
    if (GetOpenState() == CLOSING) {
        // In non-interruptible mode a running close cannot be cut short, and the call does
        // nothing. Otherwise FinishClosing does not stop the transformer, so DoOpening can reverse
        // it mid-way if it still runs.
        if (!interruptible_)
            return;
        FinishClosing();
    }
    Open();
}

void CGuiDialogEx::InterruptAndClose()
{
    if (GetOpenState() == OPENING) {
        // Same as InterruptAndOpen in the other direction: a running open is only cut short in
        // interruptible mode.
        if (!interruptible_)
            return;
        FinishOpening();
    }
    Close();
}

} // namespace velmo
