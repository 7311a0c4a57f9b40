#include "gui/gui_dialog.h"

#include "core/handles.h"
#include "systems/controls.h"

namespace velmo {

CGuiHinter::CGuiHinter(const CXmlNode& element)
{
    if (!element.IsValid())
        return;
    const CXmlNodeList list = element.SelectNodes("Hint");
    for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i) {
        const CXmlNode hint = list.GetNode(i);
        hints_.emplace(hint.GetString("control_id", ""), hint);
    }
}

void CGuiHinter::ShowHint(const std::string& control_id)
{
    auto it = hints_.find(control_id);
    if (it == hints_.end())
        return;
    current_ = std::make_shared<CGuiDialogEx>(it->second, nullptr, AWidget::CLOSED);
    current_->InterruptAndOpen();
    if (listener_ != nullptr)
        listener_->OnShowGuiHint(control_id, current_);
}

void CGuiHinter::HideHint()
{
    if (current_)
        current_->InterruptAndClose();
}

bool CGuiHinter::Update(float dt)
{
    if (!current_)
        return true;
    if (current_->GetOpenState() != AWidget::CLOSED)
        return current_->Update(dt);
    current_.reset();
    return true;
}

void CGuiHinter::Render()
{
    // A local reference: the hint may be replaced while it draws.
    if (const std::shared_ptr<CGuiDialogEx> hint = current_)
        hint->Render();
}

CGuiDialog::CGuiDialog(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state)
    : AWidgetContainer(KEYBOARD_KEYS, MOUSE_TAKES, CLOSED), receiver_(receiver), hinter_(element)
{
    Load(element);
    hinter_.SetListener(this);
    if (open_state == OPENED)
        OpenImmediately();
}

CGuiDialog::CGuiDialog(IGuiEventReceiver* receiver)
    : AWidgetContainer(KEYBOARD_KEYS, MOUSE_TAKES, CLOSED), receiver_(receiver)
{
    hinter_.SetListener(this);
}

CGuiDialog::~CGuiDialog()
{
    if (loaded_)
        RemoveAllWidgets();
}

void CGuiDialog::Load(const CXmlNode& element)
{
    if (loaded_) {
        RemoveAllWidgets();
        loaded_ = false;
    }
    if (!element.IsValid())
        return;
    SetId(element.GetString("id", ""));
    SetFileName(element.GetFileName());
    SetOrder(element.GetInt("order", 0));
    SetModal(element.GetBool("modal", false));
    const CXmlNodeList controls = element.SelectNodes("Control");
    for (unsigned i = 0; controls.IsValid() && i < controls.GetCount(); ++i) {
        if (!engine_controls.is_available())
            break;
        CGuiControl* control =
            engine_controls->CreateControl(controls.GetNode(i), receiver_ != nullptr ? receiver_ : this);
        if (control != nullptr)
            AddWidget(WidgetPtr(control));
    }
    loaded_ = true;
}

void CGuiDialog::Unload()
{
    RemoveAllWidgets();
    loaded_ = false;
}

bool CGuiDialog::Update(float dt)
{
    const bool result = AWidgetContainer::Update(dt);
    hinter_.Update(dt);
    return result;
}

void CGuiDialog::Render()
{
    AWidgetContainer::Render();
    hinter_.Render();
}

void CGuiDialog::OnControlMouseHold(CGuiControl* control)
{
    hinter_.ShowHint(control->GetId());
}

void CGuiDialog::OnControlMouseLeave(CGuiControl* /*control*/)
{
    hinter_.HideHint();
}

} // namespace velmo
