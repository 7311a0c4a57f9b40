// A dialog with opening and closing transformations ("Transformation"
// elements, gfx_transformer.h): it and its controls are drawn through a
// graphics world transform and alpha factor that follow the keyframes.
#pragma once

#include "gui/gfx_transformer.h"
#include "gui/gui_dialog.h"

#include <memory>

namespace velmo {

class CGuiDialogEx : public CGuiDialog {
public:
    // The dialog (open at once, untransformed, when `open_state` is 3), then
    // its transformations; `build_controls` as CGuiDialog's.
    CGuiDialogEx(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state, bool build_controls = true);

    void SetOpeningTransformation(const CGfxTransformer& transformer);
    void SetClosingTransformation(const CGfxTransformer& transformer);
    void SetInterruptible(bool interruptible) { interruptible_ = interruptible; }
    bool IsInterruptible() const { return interruptible_; }
    const std::shared_ptr<CGfxTransformer>& GetOpeningTransformation() const { return opening_; }
    const std::shared_ptr<CGfxTransformer>& GetClosingTransformation() const { return closing_; }

    void InterruptAndOpen();
    void InterruptAndClose();

protected:
    bool DoOpening() override;
    bool DoClosing() override;
    void DoPreRender() override;
    void DoPostRender() override;

private:
    void LoadTransformations(const CXmlNode& element);
    // The transformation the closing plays.
    CGfxTransformer* ClosingPath() const;

    std::shared_ptr<CGfxTransformer> opening_;
    std::shared_ptr<CGfxTransformer> closing_;
    bool interruptible_ = false;
};

} // namespace velmo
