// The menu's flows in the real game on the built package, every frame with
// the same fixed step: the game runs from an empty save folder to its menu,
// then each case sets up the player, enters the menu as the game does and
// presses the dialogs' buttons by their results: the first start's name,
// PLAY through the intro and the epoch selector, the profile list's ways
// (with a list that never leaves the menu without a current player), the
// restart dialogs, the scene's result of every way out, the ways that lead
// to scenes this game does not have, the hint queue and the splash music.
#include "../menu_driver.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "scenes/city/common_city.h"
#include "gui/gui_text_edit.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "systems/cursor.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;
using State = CMenuScene::MenuState;

std::vector<std::string> Profiles()
{
    std::vector<std::string> names;
    user_profiles->GetUsers(names);
    return names;
}

// Only `name`, current, with a new player's state.
void OnlyProfile(const std::string& name)
{
    for (const std::string& other : Profiles())
        user_profiles->DeleteUser(other, false);
    user_profiles->AddUser(name, false);
    user_profiles->SetCurUser(name);
}

void TypeName(CAddUserDialog& dialog, const std::string& name)
{
    dialog.GetContent().GetWidget<velmo::CGuiTextEdit>("ID_USER_NAME")->SetText(name);
    dialog.SetResult(CAddUserDialog::RESULT_OK);
}

// Whether Hide and Show are balanced: one Hide hides the cursor again.
bool CursorBalanced()
{
    velmo::engine_cursor->Hide();
    const bool hidden = !velmo::engine_cursor->IsShown();
    velmo::engine_cursor->Show();
    return hidden && velmo::engine_cursor->IsShown();
}

// The intro, once open, closed as a player skipping it would.
void CloseIntro(MenuDriver& d)
{
    const auto& dialogs = *d.Game().GetCommonDialogs();
    ASSERT_TRUE(d.RunUntil([&] { return dialogs.GetIntroDialog() &&
                                        dialogs.GetIntroDialog()->GetOpenState() == AWidget::OPENED; }));
    dialogs.GetIntroDialog()->Close();
}

TEST(MenuFlows, FirstStartNamesAPlayerThenPlayLeadsThroughTheIntroAndTheEpochsToTheGame)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(RunMenuScript(run, [](MenuDriver& d) {
        CMenuScene& menu = d.Menu();
        menu.SetLeaveCheck(nullptr);
        // The splash music plays on into the menu until it is silent.
        EXPECT_TRUE(menu.GetMusicChannel()) << "the splash music came over";
        ASSERT_TRUE(d.RunUntil([&] { return !menu.GetMusicChannel(); }, 1000)) << "released once silent";

        // The first start: no profile yet, the first-player dialog over a dim menu.
        ASSERT_TRUE(d.RunToState(State::STATE_FIRST_USER));
        EXPECT_EQ(menu.GetNewUserDialog()->GetOpenState(), AWidget::OPENED);
        EXPECT_EQ(menu.GetTopPanel()->GetOpenState(), AWidget::OPENED);
        EXPECT_TRUE(d.RunUntil([&] { return menu.GetDimFader()->GetAlpha() == 135; }));
        // A name of nothing is no name: the dialog stays.
        TypeName(*menu.GetNewUserDialog(), "");
        d.Frames(30);
        EXPECT_EQ(menu.GetState(), State::STATE_FIRST_USER);
        TypeName(*menu.GetNewUserDialog(), "Ann");
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(Profiles(), std::vector<std::string>{"Ann"});
        EXPECT_EQ(user_profiles->GetCurUser(), "Ann");
        EXPECT_EQ(menu.GetNewUserDialog()->GetOpenState(), AWidget::CLOSED);
        EXPECT_EQ(menu.GetDimFader()->GetAlpha(), 0);

        // PLAY: a new adventure, the cursor hidden until the intro opens.
        EXPECT_FALSE(user_record->_adv_is_started);
        menu.GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        d.Frames(1);
        EXPECT_TRUE(user_record->_adv_is_started);
        EXPECT_FALSE(velmo::engine_cursor->IsShown());
        ASSERT_NO_FATAL_FAILURE(CloseIntro(d));
        EXPECT_TRUE(velmo::engine_cursor->IsShown());
        // The epoch selector, in its first-show mode, once the intro has gone.
        ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
        const auto& dialogs = *d.Game().GetCommonDialogs();
        EXPECT_FALSE(dialogs.GetIntroDialog()) << "released once the selector is open";
        EXPECT_EQ(dialogs.GetEpochSelector()->GetOpenState(), AWidget::OPENED);
        EXPECT_TRUE(user_record->_was_adv_first_epoch_opened);
        EXPECT_EQ(user_record->_game_mode, GAME_MODE_ADVENTURE);
        EXPECT_TRUE(CursorBalanced());
        // Its PLAY leaves for the game scene.
        dialogs.GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
        EXPECT_EQ(d.RunToResult(), CMenuScene::RESULT_GAME);
        EXPECT_EQ(user_record->_game_mode, GAME_MODE_ADVENTURE);

        // Back from the game: the main menu; PLAY now opens the selector
        // without the intro, and its BACK returns to the main menu.
        d.Enter(CMenuScene::ENTRY_FROM_GAME);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE);
        menu.GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
        EXPECT_FALSE(dialogs.GetIntroDialog());
        dialogs.GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_BACK);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(dialogs.GetEpochSelector()->GetOpenState(), AWidget::CLOSED);
        EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE);
        EXPECT_EQ(menu.GetBottomPanel()->GetOpenState(), AWidget::OPENED);
    }));
}

TEST(MenuFlows, TheProfileListNeverLeavesTheMenuWithoutACurrentPlayer)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(RunMenuScript(run, [](MenuDriver& d) {
        CMenuScene& menu = d.Menu();
        OnlyProfile("Ann");
        d.Enter(CMenuScene::ENTRY_START);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        CUserSelectDialog& list = *menu.GetUserSelectDialog();
        auto open_list = [&] {
            menu.GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER);
            ASSERT_TRUE(d.RunToState(State::STATE_USER_SELECT));
            EXPECT_EQ(list.GetOpenState(), AWidget::OPENED);
        };

        // NEW with a name that exists: the message, then back to the name.
        ASSERT_NO_FATAL_FAILURE(open_list());
        EXPECT_EQ(list.GetSelectedUser(), "Ann");
        list.SetResult(CUserSelectDialog::RESULT_NEW);
        ASSERT_TRUE(d.RunToState(State::STATE_ADD_USER));
        TypeName(*menu.GetAddUserDialog(), "Ann");
        ASSERT_TRUE(d.RunToState(State::STATE_USER_EXISTS));
        menu.GetUserExistsDialog()->SetResult(CUserExistsDialog::RESULT_OK);
        ASSERT_TRUE(d.RunToState(State::STATE_ADD_USER));
        // Names differ by case: "ann" is another player.
        TypeName(*menu.GetAddUserDialog(), "ann");
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(Profiles(), (std::vector<std::string>{"Ann", "ann"}));
        EXPECT_EQ(user_profiles->GetCurUser(), "ann");

        // Choosing another player makes them current.
        ASSERT_NO_FATAL_FAILURE(open_list());
        list.SelectUser("Ann");
        list.SetResult(CUserSelectDialog::RESULT_OK);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(user_profiles->GetCurUser(), "Ann");

        // CANCEL closes the list while somebody is current; the add dialog's
        // CANCEL goes back to the list.
        ASSERT_NO_FATAL_FAILURE(open_list());
        list.SetResult(CUserSelectDialog::RESULT_NEW);
        ASSERT_TRUE(d.RunToState(State::STATE_ADD_USER));
        menu.GetAddUserDialog()->SetResult(CAddUserDialog::RESULT_CANCEL);
        ASSERT_TRUE(d.RunToState(State::STATE_USER_SELECT));
        list.SetResult(CUserSelectDialog::RESULT_CANCEL);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(list.GetOpenState(), AWidget::CLOSED);

        // Deleting: CANCEL keeps the player, OK deletes the current one.
        ASSERT_NO_FATAL_FAILURE(open_list());
        list.SetResult(CUserSelectDialog::RESULT_DELETE);
        ASSERT_TRUE(d.RunToState(State::STATE_DELETE_USER));
        menu.GetDeleteUserDialog()->SetResult(CDeleteUserDialog::RESULT_CANCEL);
        ASSERT_TRUE(d.RunToState(State::STATE_USER_SELECT));
        EXPECT_EQ(Profiles().size(), 2u);
        list.SetResult(CUserSelectDialog::RESULT_DELETE);
        ASSERT_TRUE(d.RunToState(State::STATE_DELETE_USER));
        menu.GetDeleteUserDialog()->SetResult(CDeleteUserDialog::RESULT_OK);
        ASSERT_TRUE(d.RunToState(State::STATE_USER_SELECT));
        EXPECT_EQ(Profiles(), std::vector<std::string>{"ann"});
        EXPECT_EQ(user_profiles->GetCurUser(), "");
        EXPECT_EQ(list.GetSelectedUser(), "");
        // Nobody is current now: neither CANCEL nor OK without a choice
        // leaves the list.
        for (int result : {int(CUserSelectDialog::RESULT_CANCEL), int(CUserSelectDialog::RESULT_OK)}) {
            list.SetResult(result);
            d.Frames(30);
            EXPECT_EQ(menu.GetState(), State::STATE_USER_SELECT) << "result " << result;
            EXPECT_FALSE(menu.IsFlowRunning());
        }
        list.SelectUser("ann");
        list.SetResult(CUserSelectDialog::RESULT_OK);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(user_profiles->GetCurUser(), "ann");
    }));
}

// Every way out of the menu, from a player set up for it, and the scene's
// result, with every scene there to go to.
TEST(MenuFlows, EveryWayOutLeavesWithItsResult)
{
    struct Case {
        const char* name;
        std::function<void(CUser&)> arrange;
        std::function<void(MenuDriver&)> press;
        int result; // -1: the menu stays
        int mode;
    };
    auto exit_ok = [](MenuDriver& d) {
        d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_EXIT);
        ASSERT_TRUE(d.RunUntil([&] { return d.Menu().GetExitDialog()->GetOpenState() == AWidget::OPENED; }));
        d.Menu().GetExitDialog()->SetResult(CExitDialog::RESULT_OK);
    };
    auto play_epoch = [](MenuDriver& d) {
        d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
        d.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
    };
    auto started = [](int scene) {
        return [scene](CUser& user) {
            user._adv_is_started = true;
            user._was_adv_first_epoch_opened = true;
            user._adv_cur_scene = scene;
        };
    };
    const std::vector<Case> cases = {
        {"exit", nullptr, exit_ok, CMenuScene::RESULT_QUIT, GAME_MODE_NONE},
        {"adventure level", started(2), play_epoch, CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"adventure shop", started(1), play_epoch, CMenuScene::RESULT_SHOP, GAME_MODE_ADVENTURE},
        {"every epoch done",
         [](CUser& user) {
             user._adv_is_started = true;
             user._i_epoch = 1000;
         },
         [](MenuDriver& d) { d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY); },
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"new game after the adventure was completed",
         [](CUser& user) {
             user._adv_is_finished = true;
             user._adv_is_completed = true;
             user._was_intro_shown = true;
         },
         [](MenuDriver& d) {
             d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
             ASSERT_TRUE(d.RunUntil([&] {
                 return d.Menu().GetRestartCompleteDialog()->GetOpenState() == AWidget::OPENED;
             }));
             d.Menu().GetRestartCompleteDialog()->SetResult(CAdventureRestartDialog::RESULT_NEWGAME);
             ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
             EXPECT_FALSE(d.Game().GetCommonDialogs()->GetIntroDialog()) << "the intro was seen before";
             d.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
         },
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"restart of the epoch after a failed adventure",
         [](CUser& user) { user._adv_is_finished = true; },
         [](MenuDriver& d) {
             d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
             ASSERT_TRUE(d.RunUntil([&] {
                 return d.Menu().GetRestartFailDialog()->GetOpenState() == AWidget::OPENED;
             }));
             // BACK is not one of this dialog's ways.
             d.Menu().GetRestartFailDialog()->SetResult(CAdventureRestartDialog::RESULT_BACK);
             d.Frames(30);
             EXPECT_EQ(d.Menu().GetRestartFailDialog()->GetOpenState(), AWidget::OPENED);
             d.Menu().GetRestartFailDialog()->SetResult(CAdventureRestartDialog::RESULT_RESTART);
             ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
             d.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
         },
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"a press on the city", nullptr,
         [](MenuDriver& d) { d.Menu().OnEvent(CCommonCity::event_construction_press, 0, 0); },
         CMenuScene::RESULT_CITY, GAME_MODE_NONE},
        {"the best city", nullptr,
         [](MenuDriver& d) { d.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_BEST_CITY); },
         CMenuScene::RESULT_BEST_CITY, GAME_MODE_NONE},
        {"tourney and blitz, whose menus are not here", nullptr,
         [](MenuDriver& d) {
             EXPECT_FALSE(d.Menu().GetBottomPanel()->GetWidget("ID_TOURNEY")->IsEnabled());
             EXPECT_FALSE(d.Menu().GetBottomPanel()->GetWidget("ID_BLITZ")->IsEnabled());
             d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_TOURNEY);
             d.Frames(1);
             d.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_BLITZ);
         },
         -1, GAME_MODE_NONE},
    };
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(RunMenuScript(run, [&](MenuDriver& d) {
        d.Menu().SetLeaveCheck(nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OnlyProfile("Ann");
            if (c.arrange)
                c.arrange(*user_record);
            d.Enter(CMenuScene::ENTRY_START);
            ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
            c.press(d);
            if (c.result < 0) {
                d.Frames(120);
                EXPECT_EQ(d.Menu().GetRunState(), velmo::AScene::RUNNING);
                EXPECT_EQ(d.Menu().GetState(), State::STATE_MAIN);
            } else {
                EXPECT_EQ(d.RunToResult(), c.result);
            }
            EXPECT_EQ(user_record->_game_mode, c.mode);
        }
    }));
}

// This game has no city, shop or game scene yet: the ways there stay shut.
TEST(MenuFlows, WaysToScenesTheGameLacksStayShut)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(RunMenuScript(run, [](MenuDriver& d) {
        CMenuScene& menu = d.Menu();
        OnlyProfile("Ann");
        user_record->_adv_is_started = true;
        d.Enter(CMenuScene::ENTRY_START);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_FALSE(menu.GetTopPanel()->GetWidget("ID_BEST_CITY")->IsEnabled());
        menu.GetTopPanel()->SetResult(CTopMenuPanel::RESULT_BEST_CITY);
        menu.OnEvent(CCommonCity::event_construction_press, 0, 0);
        d.Frames(60);
        EXPECT_EQ(menu.GetState(), State::STATE_MAIN);
        EXPECT_FALSE(menu.IsFlowRunning());
        // The epochs show; their PLAY leads nowhere yet, BACK still does.
        menu.GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        ASSERT_TRUE(d.RunToState(State::STATE_EPOCHS));
        const auto& selector = d.Game().GetCommonDialogs()->GetEpochSelector();
        selector->SetResult(CEpochSelectorDialog::RESULT_PLAY);
        d.Frames(60);
        EXPECT_EQ(menu.GetState(), State::STATE_EPOCHS);
        EXPECT_EQ(menu.GetRunState(), velmo::AScene::RUNNING);
        selector->SetResult(CEpochSelectorDialog::RESULT_BACK);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
    }));
}

TEST(MenuFlows, OptionsAndHintsComeAndGoFromTheMainMenu)
{
    RealGameRun run;
    ASSERT_NO_FATAL_FAILURE(RunMenuScript(run, [](MenuDriver& d) {
        CMenuScene& menu = d.Menu();
        OnlyProfile("Ann");
        d.Enter(CMenuScene::ENTRY_START);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));

        menu.GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_OPTIONS);
        ASSERT_TRUE(d.RunToState(State::STATE_OPTIONS));
        EXPECT_EQ(menu.GetOptionsDialog()->GetOpenState(), AWidget::OPENED);
        EXPECT_EQ(menu.GetDimFader()->GetAlpha(), 135);
        menu.GetOptionsDialog()->SetResult(COptionsDialog::RESULT_BACK);
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        EXPECT_EQ(menu.GetOptionsDialog()->GetOpenState(), AWidget::CLOSED);
        EXPECT_EQ(menu.GetDimFader()->GetAlpha(), 0);

        // A hint for another scene is not the menu's; one for any scene is,
        // and one whose slot holds nothing leaves the queue without a dialog.
        menu.OnEvent(100, 0, std::string("Game"));
        EXPECT_TRUE(menu.GetHintQueue().empty());
        menu.OnEvent(100, 3, std::string());
        EXPECT_EQ(menu.GetHintQueue(), std::vector<int>{3});
        ASSERT_TRUE(d.RunToState(State::STATE_MAIN));
        d.Frames(2);
        EXPECT_TRUE(menu.GetHintQueue().empty());
        EXPECT_FALSE(menu.GetHintDialog());
    }));
}

} // namespace
