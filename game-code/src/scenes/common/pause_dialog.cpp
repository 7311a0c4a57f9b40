/*
 * A pause menu whose buttons set a result code for its owner to read. A table pairs each button id
 * with its result. SetGameMode shows or hides the first five of them per mode and picks the menu
 * button's caption, falling back to the caption read at construction. Opening loads both volume
 * sliders from the audio service, moving a slider writes the value back, and Escape also gives
 * RESULT_BACK.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/pause_dialog.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_track_bar.h"
#include "kernel/audio.h"
#include "kernel/input.h"
#include "objects/label.h"
#include "objects/xml.h"
#include "scenes/common/dialog_controls.h"

namespace {

struct ButtonResult {
    const char* id;
    int result;
};

// The order matters: the first five entries line up with the `shown` flags in SetGameMode, and the
// first is the menu button that MenuCaption looks up. ID_BACK is never hidden.
const ButtonResult buttons[] = {
    {"ID_MENU", CPauseDialog::RESULT_MENU},       {"ID_TOURNEY", CPauseDialog::RESULT_TOURNEY},
    {"ID_BLITZ", CPauseDialog::RESULT_BLITZ},     {"ID_HELP", CPauseDialog::RESULT_HELP},
    {"ID_RESTART", CPauseDialog::RESULT_RESTART}, {"ID_BACK", CPauseDialog::RESULT_BACK},
};

} // namespace

CPauseDialog::CPauseDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
    , extras_menu_caption_(node.SelectNode("Settings").GetString("extras_menu", ""))
{
    // The caption's alias at build time is kept, so that a later mode can restore it after the
    // extras caption has been set.
    if (const auto caption = MenuCaption())
        menu_caption_ = caption->GetDesc().alias;
}

std::shared_ptr<velmo::CLabel> CPauseDialog::MenuCaption() const
{
    const auto button = std::dynamic_pointer_cast<velmo::CGuiButton>(FindWidget(buttons[0].id));
    return button ? button->GetCaption() : nullptr;
}

void CPauseDialog::SetGameMode(int mode)
{
    // Shown: menu, tourney, blitz, help, restart.
    struct Layout {
        int mode;
        bool shown[5];
    };
    static const Layout layouts[] = {
        {GAME_MODE_ADVENTURE, {true, false, false, true, false}},
        {GAME_MODE_TOURNEY, {false, true, false, false, true}},
        {GAME_MODE_BLITZ, {false, false, true, false, true}},
        {GAME_MODE_EXTRAS, {true, false, false, true, false}},
    };
    // A mode that is not in the table matches no entry and changes nothing.
    for (const Layout& layout : layouts) {
        if (layout.mode != mode)
            continue;
        for (int i = 0; i < 5; ++i)
            ShowAtOnce(*this, buttons[i].id, layout.shown[i]);
        // The extras come back to their own menu, the adventure to the main
        // menu: the menu button says which.
        const std::string& alias =
            mode == GAME_MODE_EXTRAS && !extras_menu_caption_.empty() ? extras_menu_caption_ : menu_caption_;
        if (const auto caption = MenuCaption(); caption && !alias.empty())
            caption->SetText(alias);
    }
}

void CPauseDialog::DoOpen()
{
    // Without the audio service, the sliders keep whatever values they had.
    if (!velmo::kernel_audio.is_available())
        return;
    GetWidget<velmo::CGuiTrackBar>("ID_MUSIC")->SetValue(velmo::kernel_audio->GetMusicVolume());
    GetWidget<velmo::CGuiTrackBar>("ID_SOUND")->SetValue(velmo::kernel_audio->GetSoundVolume());
}

void CPauseDialog::OnTrackBarChange(velmo::CGuiTrackBar* track_bar)
{
    if (!velmo::kernel_audio.is_available())
        return;
    if (track_bar->GetId() == "ID_MUSIC")
        velmo::kernel_audio->SetMusicVolume(track_bar->GetValue());
    else if (track_bar->GetId() == "ID_SOUND")
        velmo::kernel_audio->SetSoundVolume(track_bar->GetValue());
}

void CPauseDialog::OnControlClick(velmo::CGuiControl* control)
{
    // The ids are distinct, so at most one result is set per click.
    for (const ButtonResult& button : buttons)
        if (control->GetId() == button.id)
            SetResult(button.result);
}

void CPauseDialog::DoUseKeys()
{
    if (velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsPressed(escape_key))
        SetResult(RESULT_BACK);
}
