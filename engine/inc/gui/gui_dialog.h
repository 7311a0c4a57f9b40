// Dialogs built from an XML element: the id, order and modal flag from the
// element, one control per "Control" child made through the control registry
// and attached, hints per control ("Hint" children, gui_hinter.h), and, in
// CGuiDialogEx (gui_dialog_ex.h), opening and closing transformations.
//
//     <Dialog id="options" order="5" modal="1">
//         <Control type="BUTTON" id="ok" kind="big" left="10" top="20"/>
//         <Hint control_id="ok"> ...a dialog of its own... </Hint>
//         <Transformation center="512, 384">
//             <TransformNode alpha_factor="0" width_factor="0.5" frames_to_next="30"/>
//             <TransformNode/>
//         </Transformation>
//     </Dialog>
#pragma once

#include "gui/gui_control.h"
#include "gui/gui_hinter.h"
#include "gui/scene.h"
#include "gui/widget_container.h"
#include "objects/xml.h"

#include <memory>
#include <string>

namespace velmo {

class CGuiDialog : public AWidgetContainer, public AResultable, public IGuiEventReceiver, public IGuiHintListener {
public:
    // `receiver` is given to the controls; null gives them the dialog.  With
    // `build_controls` off the dialog takes only its own attributes from the
    // element (id, order, modal, hints) and keeps the element: its controls,
    // and the pictures they hold, wait for LoadControls (a dialog that has
    // them only while it shows).
    CGuiDialog(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state, bool build_controls = true);
    // A closed dialog without controls or hints.
    explicit CGuiDialog(IGuiEventReceiver* receiver);
    ~CGuiDialog() override;

    void Load(const CXmlNode& element);
    void Unload();
    bool IsLoaded() const { return loaded_; }
    CGuiHinter& GetHinter() { return hinter_; }

    bool Update(float dt) override;
    void Render() override;

    void OnControlMouseHold(CGuiControl* control) override;
    void OnControlMouseLeave(CGuiControl* control) override;
    void OnShowGuiHint(const std::string&, const std::shared_ptr<CGuiDialogEx>&) override {}

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}

    // For a dialog built with `build_controls` off: builds its controls from
    // its element unless they stand; true when it built them.
    bool LoadControls();
    // Drops the controls and frees the pictures nothing else holds any more;
    // LoadControls builds them again.
    void ReleaseControls();

private:
    // The element's id, file name, order and modal flag.
    void ReadAttributes(const CXmlNode& element);

    bool loaded_ = false;
    // The element the controls come from, kept while they are built on demand.
    CXmlNode element_;
    IGuiEventReceiver* receiver_ = nullptr;
    CGuiHinter hinter_;
};

} // namespace velmo
