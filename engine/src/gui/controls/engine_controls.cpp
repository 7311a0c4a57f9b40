/*
 * Lists the engine's built-in GUI control types as tag and creator pairs, and builds the controls
 * registry from them. CreateControlsSystem makes the registry provider, then registers every pair
 * in list order through the provider's own registry handle. Only after that does it hand the
 * provider back, so the engine start never sees a registry without the built-in tags.
 */
#include "gui/controls/engine_controls.h"

#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_check_box.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress_bar.h"
#include "gui/gui_text_edit.h"
#include "gui/gui_track_bar.h"
#include "gui/gui_video.h"

namespace velmo::engine_impl {

const std::vector<BuiltInControl>& BuiltInControls()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Each tag is passed to RegisterControl exactly as written here.
    static const std::vector<BuiltInControl> controls = {
        {"PANEL", &CGuiPanel::CreateControl},
        {"IMAGE", &CGuiImage::CreateControl},
        {"VIDEO", &CGuiVideo::CreateControl},
        {"EMITTER", &CGuiEmitter::CreateControl},
        {"LABEL", &CGuiLabel::CreateControl},
        {"WINDER", &CGuiWinder::CreateControl},
        {"GLYPH", &CGuiGlyph::CreateControl},
        {"BUTTON", &CGuiButton::CreateControl},
        {"TRACKBAR", &CGuiTrackBar::CreateControl},
        {"PROGRESSBAR", &CGuiProgressBar::CreateControl},
        {"EDIT", &CGuiTextEdit::CreateControl},
        {"CHECKBOX", &CGuiCheckBox::CreateControl},
        {"PAGECONTROL", &CGuiPageControl::CreateControl},
        {"INDICATOR", &CGuiIndicator::CreateControl},
        {"BUTTONGROUP", &CGuiButtonGroup::CreateControl},
    };
    return controls;
}

core::static_interface<IControlsProvider> CreateControlsSystem()
{
    auto provider = CreateControlsRegistry();
    const core::static_interface<IControls> registry = provider->GetControlsSystem();
    // Registration finishes before the provider is returned, so any caller gets a registry that
    // already knows each built-in tag.
    for (const BuiltInControl& control : BuiltInControls())
        registry->RegisterControl(control.tag, control.creator);
    return provider;
}

} // namespace velmo::engine_impl
