// The hints of a dialog: small dialogs of their own, one per control id, that
// the dialog shows while the mouse rests on that control.
#pragma once

#include "gui/widget.h"
#include "objects/xml.h"

#include <map>
#include <memory>
#include <string>

namespace velmo {

class CGuiDialogEx;

class IGuiHintListener {
public:
    virtual void OnShowGuiHint(const std::string& control_id, const std::shared_ptr<CGuiDialogEx>& hint) = 0;
    virtual ~IGuiHintListener() = default;
};

// The hints of one dialog: a "Hint" element per control id (the first for
// an id wins) and the hint being shown.  A hint is never attached, so it
// takes no input.
class CGuiHinter : public IRenderable, public IUpdatable {
public:
    // No hints (a dialog built in code).
    CGuiHinter() = default;
    explicit CGuiHinter(const CXmlNode& element);

    void ShowHint(const std::string& control_id);
    void HideHint();
    // True without a hint; the hint's update while it is not closed; a
    // closed hint is released.
    bool Update(float dt) override;
    void Render() override;
    void SetListener(IGuiHintListener* listener) { listener_ = listener; }
    const std::shared_ptr<CGuiDialogEx>& GetCurrentHint() const { return current_; }

private:
    IGuiHintListener* listener_ = nullptr;
    std::map<std::string, CXmlNode> hints_;
    std::shared_ptr<CGuiDialogEx> current_;
};

} // namespace velmo
