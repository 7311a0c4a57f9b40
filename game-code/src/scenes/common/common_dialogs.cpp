/*
 * Builds the shared dialogs from the common layout in two passes and keeps each in its own shared
 * pointer. Walks over them go through Present, so a dialog that was never built is skipped rather
 * than dereferenced. SetScene detaches the whole set and reattaches it in a fixed order, and hint
 * lookup turns the chosen dialog to a page before handing it back. The intro and the other-games
 * dialogs are built and dropped on demand and attach to the current scene only when one is set.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/common_dialogs.h"

#include "core/handles.h"
#include "game_types.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/more_games_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/common/trophy_room_dialog.h"
#include "user/user.h"

#include <initializer_list>
#include <type_traits>

namespace {

constexpr int cheat_key = 11; // the "0" digit key
// Each call that finds the key down adds this amount to every variable from GV_RESOURCE_1 through
// GV_SCORE.
constexpr int cheat_amount = 5000;

// The dialogs of the list that exist, in its order.
std::vector<velmo::AWidget*> Present(std::initializer_list<velmo::AWidget*> dialogs)
{
    // Keeps the order of the list, so each caller decides the attach or close order by how it
    // lists the dialogs.
    std::vector<velmo::AWidget*> present;
    for (velmo::AWidget* dialog : dialogs)
        if (dialog != nullptr)
            present.push_back(dialog);
    return present;
}

// A dialog whose element the layout lacks is not built (and logged).
template <class Dialog>
std::shared_ptr<Dialog> Build(const velmo::CXmlNode& dialogs, const char* element)
{
    const velmo::CXmlNode node = dialogs.SelectNode(element);
    // On a missing element nothing is built: a warning is written only when the log exists, and
    // the empty pointer returned is skipped by Present and by the null checks further down.
    if (node.IsValid()) {
        // Without a receiver of their own the controls report to the dialog.
        if constexpr (std::is_constructible_v<Dialog, const velmo::CXmlNode&, velmo::IGuiEventReceiver*>)
            return std::make_shared<Dialog>(node, nullptr);
        else
            return std::make_shared<Dialog>(node);
    }
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning("CCommonDialogs: %s has no element \"%s\".", CCommonDialogs::layout_file, element);
    return {};
}

} // namespace

CCommonDialogs::CCommonDialogs() = default;

CCommonDialogs::~CCommonDialogs()
{
    Clear();
}

void CCommonDialogs::Load(int pass)
{
    // Any other pass returns before the layout file is even opened.
    if (pass != PASS_FIRST && pass != PASS_SECOND && pass != PASS_BOTH)
        return;
    const velmo::CXmlFile layout(layout_file, false);
    const velmo::CXmlNode dialogs = layout.SelectNode("Dialogs");
    // The file layer has logged a missing or unreadable layout.
    if (!dialogs.IsValid())
        return;
    // PASS_BOTH matches neither test, so both blocks run. Repeating a pass builds its dialogs
    // again and replaces the held pointers.
    if (pass != PASS_SECOND) {
        top_panel_ = Build<CAdventureTopPanel>(dialogs, "GameTopPanel");
        pause_ = Build<CPauseDialog>(dialogs, "PauseDialog");
        help_ = Build<CHelpDialog>(dialogs, "HelpDialog");
        epoch_selector_ = Build<CEpochSelectorDialog>(dialogs, "EpochSelectorDialog");
    }
    if (pass != PASS_FIRST) {
        info_hint_ = Build<CInfoHintDialog>(dialogs, "InfoHintDialog");
        city_hint_ = Build<CInfoHintDialog>(dialogs, "CityHintDialog");
        game_mode_hint_ = Build<CInfoHintDialog>(dialogs, "GameModeHintDialog");
        arrow_hint_ = Build<CArrowHintDialog>(dialogs, "ArrowHintDialog");
        // The trophy room comes from its own Load rather than this layout and may come back empty.
        trophy_room_ = CTrophyRoomDialog::Load();
    }
    // Runs after every accepted pass, so after pass 1 alone the panel is told false unless an
    // earlier pass built the room.
    if (top_panel_)
        top_panel_->SetTrophyRoomAvailable(static_cast<bool>(trophy_room_));
}

std::vector<velmo::AWidget*> CCommonDialogs::InAttachOrder() const
{
    return Present({top_panel_.get(), trophy_room_.get(), pause_.get(), help_.get(), epoch_selector_.get(),
                    more_games_.get(), info_hint_.get(), city_hint_.get(), game_mode_hint_.get(), arrow_hint_.get()});
}

void CCommonDialogs::SetScene(velmo::AWidgetContainer* scene)
{
    const std::vector<velmo::AWidget*> dialogs = InAttachOrder();
    // Every listed dialog is detached first, last-attached first, even when the scene is
    // unchanged. A null scene stops here, so no dialog is attached anywhere. The intro is not in
    // the list and is never moved.
    for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog)
        (*dialog)->DetachFromContainer();
    scene_ = scene;
    if (scene_ == nullptr)
        return;
    for (velmo::AWidget* dialog : dialogs)
        dialog->AttachToContainer(scene_);
}

void CCommonDialogs::CloseAll()
{
    // Covers the same dialogs as InAttachOrder, in a different order; the intro is not closed
    // here.
    for (velmo::AWidget* dialog : Present({help_.get(), pause_.get(), top_panel_.get(), epoch_selector_.get(),
                                           more_games_.get(), info_hint_.get(), city_hint_.get(),
                                           game_mode_hint_.get(), arrow_hint_.get(), trophy_room_.get()}))
        dialog->Close();
}

void CCommonDialogs::CloseAllImmediately()
{
    for (velmo::AWidget* dialog : Present({help_.get(), pause_.get(), top_panel_.get(), trophy_room_.get(),
                                           epoch_selector_.get(), more_games_.get(), info_hint_.get(),
                                           city_hint_.get(), game_mode_hint_.get(), arrow_hint_.get()}))
        dialog->CloseImmediately();
}

std::shared_ptr<velmo::CGuiDialogEx> CCommonDialogs::GetHintDialog(HintType type, int page,
                                                                   const velmo::core::rect2f& target,
                                                                   const velmo::core::rect2f& keep_clear)
{
    switch (type) {
    case HINT_INFO:
    case HINT_CITY:
    case HINT_GAMEMODE: {
        // The three info-style hints share one type and differ only in which member is picked. An
        // absent one comes back empty with no page set.
        const auto& dialog = type == HINT_INFO ? info_hint_ : type == HINT_CITY ? city_hint_ : game_mode_hint_;
        if (dialog)
            dialog->SetPage(page);
        return dialog;
    }
    case HINT_ARROW:
        // The arrow hint is also positioned from target and keep_clear. It is returned without
        // being opened.
        if (arrow_hint_) {
            arrow_hint_->SetPage(page);
            arrow_hint_->PlacePanel(target, keep_clear);
        }
        return arrow_hint_;
    default:
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Error("Unknown hint type encountered.");
        return {};
    }
}

void CCommonDialogs::LoadIntroDialog()
{
    intro_ = CIntroDialog::Load();
    // Without a scene the new intro stays unattached, and a later SetScene does not attach it.
    if (scene_ != nullptr)
        intro_->AttachToContainer(scene_);
}

void CCommonDialogs::ReleaseIntroDialog()
{
    // A second release finds the pointer empty and does nothing.
    if (!intro_)
        return;
    intro_->DetachFromContainer();
    intro_.reset();
}

void CCommonDialogs::LoadMoreGamesDialog()
{
    if (more_games_)
        return;
    const velmo::CXmlFile layout("Settings/Scenes/Common/more_games.xml", false);
    // Built with no receiver, so its controls report to the dialog, the same as dialogs made by
    // Build.
    more_games_ = std::make_shared<CMoreGamesDialog>(layout.SelectNode("Dialogs"), nullptr);
    if (scene_ != nullptr)
        more_games_->AttachToContainer(scene_);
}

void CCommonDialogs::ReleaseMoreGamesDialog()
{
    if (!more_games_)
        return;
    more_games_->DetachFromContainer();
    more_games_.reset();
}

void CCommonDialogs::ResetArrowHintSkip()
{
    if (arrow_hint_)
        arrow_hint_->ResetSkip();
}

void CCommonDialogs::Clear()
{
    // Drops every dialog, the intro included; scene_ keeps its value.
    top_panel_.reset();
    pause_.reset();
    trophy_room_.reset();
    help_.reset();
    intro_.reset();
    epoch_selector_.reset();
    more_games_.reset();
    info_hint_.reset();
    city_hint_.reset();
    game_mode_hint_.reset();
    arrow_hint_.reset();
}

bool CheatAddResources()
{
    // Without a keyboard, or with the key up, it answers false and adds nothing.
    if (!velmo::kernel_keyboard.is_available() || !velmo::kernel_keyboard->IsPressed(cheat_key))
        return false;
    // With no user record it still answers true but changes no values.
    if (user_record.exists())
        for (int variable = GV_RESOURCE_1; variable <= GV_SCORE; ++variable)
            user_record->AddValue(variable, cheat_amount);
    return true;
}
