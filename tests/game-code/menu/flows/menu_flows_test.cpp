// The menu's flows in the real game on the built package, every frame with
// the same fixed step: the game runs from an empty save folder to its menu,
// which the test then holds: each case sets up the player, enters the menu
// as the game does and presses the dialogs' buttons by their results: the
// first start's name, PLAY through the intro and the epoch selector, the
// profile list's ways (with a list that never leaves the menu without a
// current player), the restart dialogs, the extras menu, the scene's result
// of every way out, a way that leads to a scene the game does not have,
// the hint queue and the splash music.
#include "../menu_watcher.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "scenes/city/common_city.h"
#include "gui/gui_text_edit.h"
#include "media_fakes.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/menu/extras_dialogs.h"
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

constexpr MenuWatcher::Options held{1.0f / 60.0f, true};

std::vector<std::string> Profiles()
{
    std::vector<std::string> names;
    user_profiles->GetUsers(names);
    return names;
}

// Only `name`, current, with a new player's state, in no game mode (as the
// main menu keeps the player).
void OnlyProfile(const std::string& name)
{
    for (const std::string& other : Profiles())
        user_profiles->DeleteUser(other, false);
    user_profiles->AddUser(name, false);
    user_profiles->SetCurUser(name);
    user_record->SetGameMode(GAME_MODE_NONE, 0);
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

bool IsOpen(const std::shared_ptr<AWidget>& widget)
{
    return widget && widget->GetOpenState() == AWidget::OPENED;
}

// A fresh player of that name in the main menu.
void StartAs(MenuWatcher& w, const std::string& name, std::function<void(CUser&)> arrange = nullptr)
{
    w.Do("player " + name, [name, arrange] {
        OnlyProfile(name);
        if (arrange)
            arrange(*user_record);
    });
    w.Enter(CMenuScene::ENTRY_START);
    w.WaitForState(State::STATE_MAIN);
}

TEST(MenuFlows, FirstStartNamesAPlayerThenPlayLeadsThroughTheIntroAndTheEpochsToTheGame)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [](MenuWatcher& w) {
        // The splash music plays on into the menu until it reads silent.
        auto music = std::make_shared<velmo::core::dynamic_interface<velmo::test::FakeChannel>>(
            new velmo::test::FakeChannel(40));
        w.Do("every way open", [&w, music] {
            w.Menu().SetLeaveCheck(nullptr);
            w.Menu().TakeMusicChannel(*music);
        });
        w.Wait(10);
        w.Do("music", [&w, music] {
            EXPECT_TRUE(w.Menu().GetMusicChannel()) << "kept while it sounds";
            (*music)->SetVolume(0);
        });
        w.Wait(1);
        w.Do("music released", [&w] { EXPECT_FALSE(w.Menu().GetMusicChannel()) << "dropped once silent"; });

        // The first start: no profile yet, the first-player dialog over a dim menu.
        w.WaitForState(State::STATE_FIRST_USER);
        w.Then("dimmed", [&w] { return w.Menu().GetDimFader()->GetAlpha() == 135; });
        w.Do("no name", [&w] {
            EXPECT_TRUE(IsOpen(w.Menu().GetNewUserDialog()));
            EXPECT_TRUE(IsOpen(w.Menu().GetTopPanel()));
            TypeName(*w.Menu().GetNewUserDialog(), "");
        });
        w.Wait(30);
        w.Do("a name", [&w] {
            EXPECT_EQ(w.Menu().GetState(), State::STATE_FIRST_USER) << "a name of nothing is no name";
            TypeName(*w.Menu().GetNewUserDialog(), "Ann");
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("play", [&w] {
            EXPECT_EQ(Profiles(), std::vector<std::string>{"Ann"});
            EXPECT_EQ(user_profiles->GetCurUser(), "Ann");
            EXPECT_EQ(w.Menu().GetNewUserDialog()->GetOpenState(), AWidget::CLOSED);
            EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), 0);
            EXPECT_FALSE(user_record->_adv_is_started);
            w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        });
        // A new adventure, the cursor hidden until the intro opens.
        w.Wait(1);
        w.Do("new adventure", [] {
            EXPECT_TRUE(user_record->_adv_is_started);
            EXPECT_FALSE(velmo::engine_cursor->IsShown());
        });
        w.Then("intro open", [&w] { return IsOpen(w.Game().GetCommonDialogs()->GetIntroDialog()); });
        w.Do("skip the intro", [&w] {
            EXPECT_TRUE(velmo::engine_cursor->IsShown());
            EXPECT_TRUE(user_record->_was_intro_shown);
            w.Game().GetCommonDialogs()->GetIntroDialog()->Close();
        });
        // The epoch selector, in its first-show mode, once the intro has gone.
        w.WaitForState(State::STATE_EPOCHS);
        w.Do("epochs", [&w] {
            const auto& dialogs = *w.Game().GetCommonDialogs();
            EXPECT_FALSE(dialogs.GetIntroDialog()) << "released once the selector is open";
            EXPECT_TRUE(IsOpen(dialogs.GetEpochSelector()));
            EXPECT_TRUE(user_record->_was_adv_first_epoch_opened);
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_ADVENTURE);
            EXPECT_TRUE(CursorBalanced());
            dialogs.GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
        });
        w.WaitForResult([](int result) {
            EXPECT_EQ(result, CMenuScene::RESULT_GAME);
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_ADVENTURE);
        });

        // Back from the game: the main menu; PLAY now opens the selector
        // without the intro, and its BACK returns to the main menu.
        w.Enter(CMenuScene::ENTRY_FROM_GAME);
        w.WaitForState(State::STATE_MAIN);
        w.Do("play again", [&w] {
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE);
            w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        });
        w.WaitForState(State::STATE_EPOCHS);
        w.Do("back", [&w] {
            EXPECT_FALSE(w.Game().GetCommonDialogs()->GetIntroDialog());
            w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("main menu", [&w] {
            EXPECT_EQ(w.Game().GetCommonDialogs()->GetEpochSelector()->GetOpenState(), AWidget::CLOSED);
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE);
            EXPECT_TRUE(IsOpen(w.Menu().GetBottomPanel()));
        });
    }, held));
}

TEST(MenuFlows, TheProfileListNeverLeavesTheMenuWithoutACurrentPlayer)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [](MenuWatcher& w) {
        auto list = [&w]() -> CUserSelectDialog& { return *w.Menu().GetUserSelectDialog(); };
        auto open_list = [&w] {
            w.Do("change player", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER); });
            w.WaitForState(State::STATE_USER_SELECT);
        };
        StartAs(w, "Ann");

        // NEW with a name that exists: the message, then back to the name.
        open_list();
        w.Do("new", [list] {
            EXPECT_EQ(list().GetSelectedUser(), "Ann");
            list().SetResult(CUserSelectDialog::RESULT_NEW);
        });
        w.WaitForState(State::STATE_ADD_USER);
        w.Do("Ann again", [&w] { TypeName(*w.Menu().GetAddUserDialog(), "Ann"); });
        w.WaitForState(State::STATE_USER_EXISTS);
        w.Do("ok", [&w] { w.Menu().GetUserExistsDialog()->SetResult(CUserExistsDialog::RESULT_OK); });
        w.WaitForState(State::STATE_ADD_USER);
        // Names differ by case: "ann" is another player.
        w.Do("ann", [&w] { TypeName(*w.Menu().GetAddUserDialog(), "ann"); });
        w.WaitForState(State::STATE_MAIN);
        w.Do("added", [] {
            EXPECT_EQ(Profiles(), (std::vector<std::string>{"Ann", "ann"}));
            EXPECT_EQ(user_profiles->GetCurUser(), "ann");
        });

        // Choosing another player makes them current.
        open_list();
        w.Do("choose Ann", [list] {
            list().SelectUser("Ann");
            list().SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("chosen", [] { EXPECT_EQ(user_profiles->GetCurUser(), "Ann"); });

        // The add dialog's CANCEL goes back to the list; the list's CANCEL
        // closes it while somebody is current.
        open_list();
        w.Do("new", [list] { list().SetResult(CUserSelectDialog::RESULT_NEW); });
        w.WaitForState(State::STATE_ADD_USER);
        w.Do("cancel", [&w] { w.Menu().GetAddUserDialog()->SetResult(CAddUserDialog::RESULT_CANCEL); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("cancel the list", [list] { list().SetResult(CUserSelectDialog::RESULT_CANCEL); });
        w.WaitForState(State::STATE_MAIN);
        w.Do("closed", [list] { EXPECT_EQ(list().GetOpenState(), AWidget::CLOSED); });

        // Deleting: CANCEL keeps the player, OK deletes the current one.
        open_list();
        w.Do("delete", [list] { list().SetResult(CUserSelectDialog::RESULT_DELETE); });
        w.WaitForState(State::STATE_DELETE_USER);
        w.Do("cancel", [&w] { w.Menu().GetDeleteUserDialog()->SetResult(CDeleteUserDialog::RESULT_CANCEL); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("delete", [list] {
            EXPECT_EQ(Profiles().size(), 2u);
            list().SetResult(CUserSelectDialog::RESULT_DELETE);
        });
        w.WaitForState(State::STATE_DELETE_USER);
        w.Do("ok", [&w] { w.Menu().GetDeleteUserDialog()->SetResult(CDeleteUserDialog::RESULT_OK); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("deleted", [list] {
            EXPECT_EQ(Profiles(), std::vector<std::string>{"ann"});
            EXPECT_EQ(user_profiles->GetCurUser(), "");
            EXPECT_EQ(list().GetSelectedUser(), "");
        });
        // Nobody is current now: neither CANCEL nor OK without a choice
        // leaves the list.
        for (int result : {int(CUserSelectDialog::RESULT_CANCEL), int(CUserSelectDialog::RESULT_OK)}) {
            w.Do("press " + std::to_string(result), [list, result] { list().SetResult(result); });
            w.Wait(30);
            w.Do("still the list", [&w, result] {
                EXPECT_EQ(w.Menu().GetState(), State::STATE_USER_SELECT) << "result " << result;
                EXPECT_FALSE(w.Menu().IsFlowRunning());
            });
        }
        w.Do("choose ann", [list] {
            list().SelectUser("ann");
            list().SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("chosen", [] { EXPECT_EQ(user_profiles->GetCurUser(), "ann"); });
    }, held));
}

// Every way out of the menu, from a player set up for it, and the scene's
// result, with every scene there to go to.
TEST(MenuFlows, EveryWayOutLeavesWithItsResult)
{
    struct Case {
        const char* name;
        std::function<void(CUser&)> arrange;
        std::function<void(MenuWatcher&)> press;
        int result; // -1: the menu stays
        int mode;
    };
    auto exit_ok = [](MenuWatcher& w) {
        w.Do("exit", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_EXIT); });
        w.Then("exit dialog", [&w] { return IsOpen(w.Menu().GetExitDialog()); });
        w.Do("ok", [&w] { w.Menu().GetExitDialog()->SetResult(CExitDialog::RESULT_OK); });
    };
    auto play_epoch = [](MenuWatcher& w) {
        w.Do("play", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY); });
        w.WaitForState(State::STATE_EPOCHS);
        w.Do("play the epoch", [&w] {
            w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
        });
    };
    auto started = [](int scene) {
        return [scene](CUser& user) {
            user._adv_is_started = true;
            user._was_adv_first_epoch_opened = true;
            user._adv_cur_scene = scene;
        };
    };
    auto restart = [](bool completed, int first, int second) {
        return [completed, first, second](MenuWatcher& w) {
            auto dialog = [&w, completed] {
                return completed ? w.Menu().GetRestartCompleteDialog() : w.Menu().GetRestartFailDialog();
            };
            w.Do("play", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY); });
            w.Then("restart dialog", [dialog] { return IsOpen(dialog()); });
            // The first press is not one of this dialog's ways out.
            w.Do("first", [dialog, first] { dialog()->SetResult(first); });
            w.Wait(30);
            w.Do("second", [dialog, second] {
                EXPECT_TRUE(IsOpen(dialog()));
                dialog()->SetResult(second);
            });
            w.WaitForState(State::STATE_EPOCHS);
            w.Do("play the epoch", [&w] {
                EXPECT_FALSE(w.Game().GetCommonDialogs()->GetIntroDialog()) << "the intro was seen before";
                w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
            });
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
         [](MenuWatcher& w) {
             w.Do("play", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY); });
         },
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"new game after the adventure was completed",
         [](CUser& user) {
             user._adv_is_finished = true;
             user._adv_is_completed = true;
             user._was_intro_shown = true;
         },
         restart(true, CAdventureRestartDialog::RESULT_RESTART, CAdventureRestartDialog::RESULT_NEWGAME),
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"restart of the epoch after a failed adventure", [](CUser& user) { user._adv_is_finished = true; },
         restart(false, CAdventureRestartDialog::RESULT_BACK, CAdventureRestartDialog::RESULT_RESTART),
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"new game, the intro never seen",
         [](CUser& user) {
             user._adv_is_finished = true;
             user._adv_is_completed = true;
         },
         [](MenuWatcher& w) {
             w.Do("play", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY); });
             w.Then("restart dialog", [&w] { return IsOpen(w.Menu().GetRestartCompleteDialog()); });
             w.Do("new game", [&w] {
                 w.Menu().GetRestartCompleteDialog()->SetResult(CAdventureRestartDialog::RESULT_NEWGAME);
             });
             w.Then("intro open", [&w] { return IsOpen(w.Game().GetCommonDialogs()->GetIntroDialog()); });
             w.Do("skip the intro", [&w] { w.Game().GetCommonDialogs()->GetIntroDialog()->Close(); });
             w.WaitForState(State::STATE_EPOCHS);
             w.Do("play the epoch", [&w] {
                 EXPECT_TRUE(CursorBalanced()) << "the cursor shown for the intro was hidden for it";
                 w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
             });
         },
         CMenuScene::RESULT_GAME, GAME_MODE_ADVENTURE},
        {"extras after the adventure was completed", [](CUser& user) { user._adv_was_completed = true; },
         [](MenuWatcher& w) {
             w.Do("extras", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_EXTRAS); });
             w.WaitForState(State::STATE_EXTRAS);
             w.Do("play", [&w] { w.Menu().GetExtrasDialog()->SetResult(CExtrasDialog::RESULT_PLAY); });
         },
         CMenuScene::RESULT_GAME, GAME_MODE_EXTRAS},
        {"a press on the city", nullptr,
         [](MenuWatcher& w) {
             w.Do("press", [&w] { w.Menu().OnEvent(CCommonCity::event_construction_press, 0, 0); });
         },
         CMenuScene::RESULT_CITY, GAME_MODE_NONE},
        {"the best city", nullptr,
         [](MenuWatcher& w) {
             w.Do("best city", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_BEST_CITY); });
         },
         CMenuScene::RESULT_BEST_CITY, GAME_MODE_NONE},
        {"tourney and blitz, whose menus are not here", nullptr,
         [](MenuWatcher& w) {
             w.Do("tourney", [&w] {
                 EXPECT_FALSE(w.Menu().GetBottomPanel()->GetWidget("ID_TOURNEY")->IsEnabled());
                 EXPECT_FALSE(w.Menu().GetBottomPanel()->GetWidget("ID_BLITZ")->IsEnabled());
                 w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_TOURNEY);
             });
             w.Do("blitz", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_BLITZ); });
         },
         -1, GAME_MODE_NONE},
    };
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [&](MenuWatcher& w) {
        w.Do("every way open", [&w] { w.Menu().SetLeaveCheck(nullptr); });
        for (const Case& c : cases) {
            const std::string name = c.name;
            StartAs(w, "Ann", c.arrange);
            c.press(w);
            if (c.result < 0) {
                w.Wait(120);
                w.Do("stayed", [&w, name] {
                    EXPECT_EQ(w.Menu().GetRunState(), velmo::AScene::RUNNING) << name;
                    EXPECT_EQ(w.Menu().GetState(), State::STATE_MAIN) << name;
                });
            } else {
                w.WaitForResult([result = c.result, name](int left) { EXPECT_EQ(left, result) << name; });
            }
            w.Do("mode", [mode = c.mode, name] { EXPECT_EQ(user_record->_game_mode, mode) << name; });
        }
    }, held));
}

// A game without a game scene (as a build with scenes left out would be):
// the way there stays shut, the way back still works.  The real game has a
// scene for every way out of the menu.
TEST(MenuFlows, AWayToAMissingSceneStaysShut)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [](MenuWatcher& w) {
        w.Do("every scene there", [&w] {
            for (int result : {CMenuScene::RESULT_GAME, CMenuScene::RESULT_SHOP, CMenuScene::RESULT_CITY,
                               CMenuScene::RESULT_BEST_CITY})
                EXPECT_TRUE(w.Game().HasSceneAfter(SCENE_MENU, result)) << "result " << result;
            w.Menu().SetLeaveCheck([](int result) { return result != CMenuScene::RESULT_GAME; });
        });
        StartAs(w, "Ann", [](CUser& user) { user._adv_is_started = true; });
        // The epochs show; their PLAY leads nowhere, BACK still does.
        w.Do("play", [&w] {
            EXPECT_TRUE(w.Menu().GetTopPanel()->GetWidget("ID_BEST_CITY")->IsEnabled()) << "the city is there";
            w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_PLAY);
        });
        w.WaitForState(State::STATE_EPOCHS);
        w.Do("play the epoch", [&w] {
            w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_PLAY);
        });
        w.Wait(60);
        w.Do("back", [&w] {
            EXPECT_EQ(w.Menu().GetState(), State::STATE_EPOCHS);
            EXPECT_EQ(w.Menu().GetRunState(), velmo::AScene::RUNNING);
            w.Game().GetCommonDialogs()->GetEpochSelector()->SetResult(CEpochSelectorDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_MAIN);
    }, held));
}

// The extras menu: its pages come and go, PLAY is refused before the
// adventure was completed, BACK returns to the main menu and drops the
// extras dialogs; a player still in extras mode comes back to the extras
// menu, which is made again when it was dropped.
TEST(MenuFlows, TheExtrasMenuComesBackWhileThePlayerIsInExtras)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [](MenuWatcher& w) {
        StartAs(w, "Ann");
        w.Do("extras", [&w] {
            EXPECT_FALSE(w.Menu().GetExtrasDialog()) << "made when the extras menu opens";
            w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_EXTRAS);
        });
        w.WaitForState(State::STATE_EXTRAS);
        for (int pages : {int(CExtrasDialog::RESULT_DEV_DIARY), int(CExtrasDialog::RESULT_TIPS_AND_TRICKS)}) {
            w.Do("pages", [&w, pages] {
                EXPECT_TRUE(IsOpen(w.Menu().GetExtrasDialog()));
                w.Menu().GetExtrasDialog()->SetResult(pages);
            });
            auto dialog = [&w, pages] {
                return pages == CExtrasDialog::RESULT_DEV_DIARY ? w.Menu().GetDevDiaryDialog()
                                                                : w.Menu().GetTipsDialog();
            };
            w.Then("pages open", [dialog] { return IsOpen(dialog()); });
            w.Wait(10);
            w.Do("back", [dialog] { dialog()->SetResult(CExtrasPagesDialog::RESULT_BACK); });
            w.WaitForState(State::STATE_EXTRAS);
            w.Do("pages closed", [dialog] { EXPECT_EQ(dialog()->GetOpenState(), AWidget::CLOSED); });
        }
        w.Do("play", [&w] { w.Menu().GetExtrasDialog()->SetResult(CExtrasDialog::RESULT_PLAY); });
        w.Then("refused", [&w] { return IsOpen(w.Menu().GetExtrasPlayDeniedDialog()); });
        w.Do("back", [&w] { w.Menu().GetExtrasPlayDeniedDialog()->SetResult(CExtrasPlayDeniedDialog::RESULT_BACK); });
        w.WaitForState(State::STATE_EXTRAS);
        w.Do("leave", [&w] {
            EXPECT_EQ(w.Menu().GetExtrasPlayDeniedDialog()->GetOpenState(), AWidget::CLOSED);
            w.Menu().GetExtrasDialog()->SetResult(CExtrasDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("in extras", [&w] {
            EXPECT_FALSE(w.Menu().GetExtrasDialog()) << "dropped with the extras menu";
            EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE);
            user_record->SetGameMode(GAME_MODE_EXTRAS, 0);
        });
        // Whatever the entry, a player in extras mode comes back to them.
        w.Enter(CMenuScene::ENTRY_START);
        w.WaitForState(State::STATE_EXTRAS);
        w.Do("extras again", [&w] { EXPECT_TRUE(IsOpen(w.Menu().GetExtrasDialog())); });
    }, held));
}

TEST(MenuFlows, OptionsHelpAndHintsComeAndGoFromTheMainMenu)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, watcher, [](MenuWatcher& w) {
        StartAs(w, "Ann");
        w.Do("options", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_OPTIONS); });
        w.WaitForState(State::STATE_OPTIONS);
        w.Then("dimmed", [&w] { return w.Menu().GetDimFader()->GetAlpha() == 135; });
        w.Do("back", [&w] {
            EXPECT_TRUE(IsOpen(w.Menu().GetOptionsDialog()));
            w.Menu().GetOptionsDialog()->SetResult(COptionsDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_MAIN);
        // HELP shows the game's help over the dimmed menu.
        w.Do("help", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_HELP); });
        w.WaitForState(State::STATE_HELP);
        w.Do("help back", [&w] {
            EXPECT_TRUE(IsOpen(w.Game().GetCommonDialogs()->GetHelpDialog()));
            w.Game().GetCommonDialogs()->GetHelpDialog()->SetResult(CHelpDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_MAIN);
        // A hint for another scene is not the menu's; one for any scene is,
        // and one whose slot holds nothing leaves the queue without a dialog.
        w.Do("hints", [&w] {
            EXPECT_EQ(w.Game().GetCommonDialogs()->GetHelpDialog()->GetOpenState(), AWidget::CLOSED);
            EXPECT_EQ(w.Menu().GetOptionsDialog()->GetOpenState(), AWidget::CLOSED);
            EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), 0);
            w.Menu().OnEvent(100, 0, std::string("Game"));
            EXPECT_TRUE(w.Menu().GetHintQueue().empty());
            w.Menu().OnEvent(100, 3, std::string());
            EXPECT_EQ(w.Menu().GetHintQueue(), std::vector<int>{3});
        });
        w.Wait(3);
        w.WaitForState(State::STATE_MAIN);
        w.Do("gone", [&w] {
            EXPECT_TRUE(w.Menu().GetHintQueue().empty());
            EXPECT_FALSE(w.Menu().GetHintDialog());
        });
    }, held));
}

} // namespace
