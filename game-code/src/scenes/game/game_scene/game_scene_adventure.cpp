// The adventure's end of a level: time over offers extra time for
// resources, else costs a life and restarts the level, else ends the
// adventure (or, once every epoch is complete, offers a fresh set of
// lives); a completed level shows its count and then leaves for the shop,
// or goes straight on once the city is complete.
//
// Buying time, losing a life and the game over write nothing to the
// profile: the game object saves at exit, and the next level reached in
// place or the shop saves the progress.  A player who quits the program in
// between finds the level as it was before the purchase or the lost life.
#include "scenes/game/game_scene/game_scene.h"

#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/flow_widgets.h"
#include "scenes/game/game_scene/time_game_panel.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "kernel/audio.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/gamefield/game_field.h"
#include "systems/media.h"
#include "user/user.h"
#include "user/user_profiles.h"

using game_flow::CloseDialog;
using game_flow::CloseDialogNow;
using game_flow::Closing;
using game_flow::OpenDialog;
using game_flow::Opening;
using game_flow::TakeResult;

namespace {

// StartAdventureTimeOver picks one of three flows and fills offer_ and offer_seconds_, which
// FlowBuyExtraTime reads later, so it must run before any of them. The offer flow hands the
// player's answer on by ending itself and starting the buy or decline flow, and declining leads on
// to the life or game-over flow. Each flow polls its stage in flow_.stage every frame and moves on
// with Advance. Dialogs are looked up by name each time they are needed, so several stages allow
// for a missing dialog.
constexpr int result_ok = 2;
constexpr int result_cancel = 3;

} // namespace

// GetModeDialog gives null while the current mode's dialogs are not loaded, so callers check the
// pointer or treat a missing dialog as an answer.
std::shared_ptr<velmo::CGuiDialogEx> CGameScene::Dialog(const char* name) const
{
    return GetModeDialog(name);
}

void CGameScene::StartAdventureTimeOver()
{
    const std::array<int, 3> resources = {user_record->GetValue(GV_RESOURCE_1), user_record->GetValue(GV_RESOURCE_2),
                                          user_record->GetValue(GV_RESOURCE_3)};
    const std::int64_t level = user_record->GetLevel(GAME_MODE_ADVENTURE, 0);
    // The purchase number counts the extra time already bought in this level plus one: the first
    // offer asks the price of purchase 1, and after two purchases it asks the price of purchase 3.
    const std::uint64_t purchase = static_cast<std::uint64_t>(field_->GetStatistics().n_extra_time_used) + 1;
    // With no adventure depot the price is 0 and the offer lasts 60 seconds.
    const int price = adventure_depot.exists()
                          ? adventure_depot->GetExtraTimePrice(static_cast<std::uint64_t>(level), purchase)
                          : 0;
    offer_ = DecideAdventureTimeOver(resources, user_record->GetValue(GV_LIVES), price);
    offer_seconds_ = adventure_depot.exists() ? adventure_depot->GetExtraTime() : 60.0f;
    const auto offer = std::dynamic_pointer_cast<CAdventureBuyExtraTimeDialog>(Dialog("AdventureBuyExtraTimeDialog"));
    // The offer needs both the decision and a dialog of the buy-time class; without the dialog, 2
    // or more lives cost a life and 1 life ends the adventure.
    if (offer_.choice == TimeOverChoice::offer_extra_time && offer) {
        offer->SetOffer(offer_.price, offer_.resource, offer_seconds_);
        StartFlow(&CGameScene::FlowOfferExtraTime);
    } else if (user_record->GetValue(GV_LIVES) >= 2) {
        StartFlow(&CGameScene::FlowAdventureLoseLife);
    } else {
        StartFlow(&CGameScene::FlowAdventureGameOver);
    }
}

void CGameScene::FlowOfferExtraTime()
{
    const auto dialog = Dialog("AdventureBuyExtraTimeDialog");
    // Stage 0 opens the dialog and dims once; every later frame only polls.
    switch (flow_.stage) {
    case 0:
        OpenDialog(dialog);
        Dim();
        Advance(1);
        break;
    default:
        if (Opening(dialog.get()))
            return;
        // The current flow ends before the next one starts, so the buy or decline flow takes over
        // with the same dialog still on screen.
        switch (TakeResult(dialog.get())) {
        case result_ok:
            EndFlow();
            StartFlow(&CGameScene::FlowBuyExtraTime);
            break;
        case result_cancel:
            EndFlow();
            StartFlow(&CGameScene::FlowDeclineExtraTime);
            break;
        default:
            break;
        }
        break;
    }
}

void CGameScene::FlowBuyExtraTime()
{
    const auto dialog = Dialog("AdventureBuyExtraTimeDialog");
    switch (flow_.stage) {
    case 0:
        // The price is paid in the offered resource and the seconds go onto the level's clock. The
        // counted purchase makes the next offer in this level use the next purchase's price.
        user_record->AddValue(offer_.resource, -offer_.price);
        cur_level_->play_timer.AddTime(offer_seconds_);
        UpdateLevelTime();
        ++field_->GetStatistics().n_extra_time_used;
        CloseDialog(dialog);
        Undim();
        Advance(1);
        break;
    default:
        // Play resumes only in the frame BoardShownAfter reports the board open, after the dim has
        // lifted and the dialog has closed.
        if (!BoardShownAfter(1, dialog.get()))
            return;
        field_->ResumePlay();
        EndFlowTo(GAME_STATE_PLAYING);
        break;
    }
}

void CGameScene::FlowDeclineExtraTime()
{
    const auto dialog = Dialog("AdventureBuyExtraTimeDialog");
    switch (flow_.stage) {
    case 0:
        // The board hides while the dialog closes; stage 1 waits only for the dialog.
        field_->Hide();
        CloseDialog(dialog);
        Advance(1);
        break;
    default:
        if (Closing(dialog.get()))
            return;
        EndFlow();
        // This repeats the lives test of StartAdventureTimeOver: 1 life or none ends the
        // adventure, 2 or more cost a life.
        if (user_record->GetValue(GV_LIVES) < 2)
            StartFlow(&CGameScene::FlowAdventureGameOver);
        else
            StartFlow(&CGameScene::FlowAdventureLoseLife);
        break;
    }
}

void CGameScene::FlowAdventureLoseLife()
{
    // A life is lost, the level restarts and play resumes once the lives-left notice gets its OK.
    ReplayBehindNotice(Dialog("AdventureLivesLeftDialog"), true);
}

// Shared by stages 2 and 4 of the game over: everything closes under the black fader, and stage 3
// leaves once the fader is done.
void CGameScene::GiveUpWith(const std::shared_ptr<velmo::CGuiDialogEx>& dialog)
{
    CloseDialog(dialog);
    if (common_dialogs_)
        common_dialogs_->CloseAll();
    time_panel_->Close();
    bonus_panel_->Close();
    Blacken();
    Advance(3);
}

void CGameScene::FlowAdventureGameOver()
{
    const auto game_over = Dialog("AdventureGameOverDialog");
    const auto misericorde = Dialog("AdventureMisericordeDialog");
    switch (flow_.stage) {
    case 0:
        field_->Hide();
        Advance(1);
        break;
    case 1:
        // Stage 1 waits for the board to hide. It then offers the misericorde dialog when every
        // epoch is complete (stage 4), else the game over dialog (stage 2).
        if (Closing(field_.get()))
            return;
        Dim();
        if (user_record->AreEpochsComplete()) {
            OpenDialog(misericorde);
            Advance(4);
        } else {
            OpenDialog(game_over);
            Advance(2);
        }
        break;
    case 2:
        if (DimBusy() || Opening(game_over.get()))
            return;
        // A missing game over dialog gives up at once.
        if (!game_over || TakeResult(game_over.get()) == result_ok)
            GiveUpWith(game_over);
        break;
    case 4:
        if (DimBusy() || Opening(misericorde.get()))
            return;
        // A missing misericorde dialog counts as a cancel.
        switch (misericorde ? TakeResult(misericorde.get()) : result_cancel) {
        case result_cancel:
            GiveUpWith(misericorde);
            break;
        case result_ok:
            // Stage 5 waits for the dim and for both dialogs to finish closing.
            CloseDialog(game_over);
            CloseDialog(misericorde);
            Undim();
            Advance(5);
            break;
        default:
            break;
        }
        break;
    case 3:
        if (BlackBusy())
            return;
        // Once the screen is black, everything closes at once and the dim is reset. The level in
        // play is cleared and the adventure is marked finished before the scene leaves for the
        // menu.
        CloseDialogNow(game_over);
        CloseDialogNow(misericorde);
        field_->CloseImmediately();
        if (common_dialogs_)
            common_dialogs_->CloseAllImmediately();
        time_panel_->CloseImmediately();
        bonus_panel_->CloseImmediately();
        dim_fader_->SetAlpha(0);
        user_record->ClearLevelPlaying(0, 0);
        user_record->SetAdventureFinished();
        FinishScene(RESULT_MENU);
        break;
    case 5:
        if (DimBusy() || Closing(misericorde.get()) || Closing(game_over.get()))
            return;
        // A fresh set of lives: with 3 start lives (also used without a common depot), 2 are added
        // to the lives held. The level in play is then cleared and started afresh.
        user_record->AddValue(GV_LIVES,
                              static_cast<int>(common_depot.exists() ? common_depot->GetStartLives() : 3) - 1);
        user_record->ClearLevelPlaying(0, 0);
        StartLevel();
        field_->Show();
        Advance(6);
        break;
    default:
        if (Opening(field_.get()))
            return;
        EndFlowTo(GAME_STATE_PLAYING);
        break;
    }
}

void CGameScene::FlowAdventureLevelComplete()
{
    const auto dialog = std::dynamic_pointer_cast<CAdventureLevelCompleteDialog>(Dialog("AdventureLevelCompleteDialog"));
    switch (flow_.stage) {
    case 0:
    case 1:
    case 2:
        ShowLevelResult(dialog, false);
        break;
    default: {
        if (DimBusy() || Opening(dialog.get()))
            return;
        // A dialog that is shown but not yet answered with OK keeps the flow waiting; a missing
        // dialog goes on at once.
        if (dialog && TakeResult(dialog.get()) != result_ok)
            return;
        EndFlow();
        // The adventure's level count: first level 1 and last level 60 give 60; without a common
        // depot the count is 0.
        const std::int64_t levels =
            common_depot.exists() ? common_depot->GetLastLevel(GAME_MODE_ADVENTURE) -
                                        common_depot->GetFirstLevel(GAME_MODE_ADVENTURE) + 1
                                  : 0;
        // Once every epoch is complete and the adventure level is below the count, the next level
        // follows in place; otherwise the player goes to the shop.
        if (user_record->AreEpochsComplete() && user_record->GetLevel(GAME_MODE_ADVENTURE, 0) < levels)
            StartFlow(&CGameScene::FlowAdventureNextLevel);
        else
            StartFlow(&CGameScene::FlowAdventureToShop);
        break;
    }
    }
}

void CGameScene::FlowAdventureToShop()
{
    const auto dialog = Dialog("AdventureLevelCompleteDialog");
    switch (flow_.stage) {
    case 0:
        // Stage 0 runs once and falls through into stage 1 in the same frame.
        user_record->ClearLevelPlaying(0, 0);
        user_record->_adv_cur_scene = 1;
        Advance(1);
        [[fallthrough]];
    case 1:
        CloseDialog(dialog);
        Blacken();
        Advance(2);
        break;
    default:
        if (BlackBusy())
            return;
        // After the black fader is done, the dialog finishes closing and the profile is saved
        // before the scene leaves for the shop.
        if (dialog)
            dialog->FinishClosing();
        if (user_profiles.exists())
            user_profiles->SaveCurProfile();
        FinishScene(RESULT_SHOP);
        break;
    }
}

void CGameScene::FlowAdventureNextLevel()
{
    // The adventure's media is shuffled before the next level.
    NextLevelInPlace(Dialog("AdventureLevelCompleteDialog"), true);
}
