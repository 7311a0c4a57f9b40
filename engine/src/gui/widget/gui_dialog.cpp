/*
 * Builds a dialog from an XML element: each "Control" child becomes a control made by the engine
 * control service, and a hinter made from the same element shows a hint while the mouse holds on a
 * control and hides it when the mouse leaves. Controls can be built at once or later: without them
 * only the attributes and the element are kept, LoadControls builds them later and ReleaseControls
 * drops them again. The loaded_ flag records whether controls exist, so they are never built
 * twice. Update and Render run the children first and the hinter after them.
 */
#include "gui/gui_dialog.h"

#include "core/handles.h"
#include "resources/sprite_cache.h"
#include "systems/controls.h"

namespace velmo {

CGuiDialog::CGuiDialog(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state, bool build_controls)
    : AWidgetContainer(KEYBOARD_KEYS, MOUSE_TAKES, CLOSED), receiver_(receiver), hinter_(element)
{
    // Without build_controls only the attributes are read and the element is kept in element_,
    // which LoadControls uses later.
    if (build_controls) {
        Load(element);
    } else if (element.IsValid()) {
        ReadAttributes(element);
        element_ = element;
    }
    hinter_.SetListener(this);
    // OpenImmediately skips DoOpening, so a dialog created open starts fully open without an
    // opening animation.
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
    // Earlier controls are dropped first, so a second Load replaces them rather than adding to
    // them.
    if (loaded_) {
        RemoveAllWidgets();
        loaded_ = false;
    }
    if (!element.IsValid())
        return;
    ReadAttributes(element);
    const CXmlNodeList controls = element.SelectNodes("Control");
    // If the control service is gone the loop stops early, but loaded_ is still set to true below.
    // Control events go to receiver_, or to the dialog itself when none was given.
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

void CGuiDialog::ReadAttributes(const CXmlNode& element)
{
    SetId(element.GetString("id", ""));
    SetFileName(element.GetFileName());
    SetOrder(element.GetInt("order", 0));
    SetModal(element.GetBool("modal", false));
}

void CGuiDialog::Unload()
{
    RemoveAllWidgets();
    loaded_ = false;
}

bool CGuiDialog::LoadControls()
{
    // Returns false when the controls already exist; otherwise it returns whether Load succeeded,
    // which is false for an invalid kept element.
    if (loaded_)
        return false;
    Load(element_);
    return loaded_;
}

void CGuiDialog::ReleaseControls()
{
    if (!loaded_)
        return;
    Unload();
    PurgeUnusedPictures();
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

// Hints are found by the id of the control the mouse holds on.
void CGuiDialog::OnControlMouseHold(CGuiControl* control)
{
    hinter_.ShowHint(control->GetId());
}

void CGuiDialog::OnControlMouseLeave(CGuiControl* /*control*/)
{
    hinter_.HideHint();
}

} // namespace velmo
