// The menu's flows in the real game on the built package, every frame with
// the same fixed step: the game runs from an empty save folder to its menu,
// which the test then holds: each case sets up the player, enters the menu
// as the game does and presses the dialogs' buttons by their results: the
// first start's name, PLAY through the intro and the epoch selector, the
// profile list's ways (with a list that never leaves the menu without a
// current player), the restart dialogs, the extras, tourney and blitz menus
// with their questions and the return into them after a game, the scene's
// result of every way out, a way that leads to a scene the game does not
// have, the hint queue, the splash music, and the notices the system could
// not show: at the entry, and kept later, at the menu's next rest.
#include "../menu_watcher.h"
#include "alert_capture.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "scenes/game/depots/depots.h"
#include "scenes/city/common_city.h"
#include "gui/gui_text_edit.h"
#include "media_fakes.h"
#include "player_notices.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/menu/extras_dialogs.h"
#include "scenes/menu/menu_blitz_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/menu_tourney_dialogs.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "user_event_depot.h"
#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "systems/cursor.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "game_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using velmo::AWidget;
using State = CMenuScene::MenuState;

constexpr MenuWatcher::Options held{1.0f / 60.0f, true};

// Runs the real game through its menu with `script`'s steps on the held
// frame; wrap the call in ASSERT_NO_FATAL_FAILURE.
void RunHeldMenuSteps(std::function<void(MenuWatcher&)> script)
{
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    RunMenuSteps(run, watcher, std::move(script), held);
}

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

// A row of the players list: inside the list's panel and on none of the
// rows placed before it, which it joins.
void ExpectPlacedApart(const velmo::core::rect2f& r, const velmo::core::rect2f& panel,
                       std::vector<velmo::core::rect2f>& places, const char* apart_from)
{
    EXPECT_TRUE(r.left >= panel.left && r.right <= panel.right && r.top >= panel.top && r.bottom <= panel.bottom)
        << "inside the list's panel";
    for (const velmo::core::rect2f& other : places)
        EXPECT_FALSE(r.left < other.right && other.left < r.right && r.top < other.bottom && other.top < r.bottom)
            << apart_from;
    places.push_back(r);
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
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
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
            EXPECT_FALSE(IsOpen(w.Menu().GetTopPanel()->GetWidget("ID_WELCOME"))) << "nobody to greet yet";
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
            EXPECT_TRUE(IsOpen(w.Menu().GetTopPanel()->GetWidget("ID_WELCOME")));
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
    }));
}

// A notice about the player's files that the system's box could not show
// (its answer says so) is shown in the game's own dialog, in lines that fit
// the dialog, before anything else is asked; then a menu without a current
// player (the stored name of the last one did not read) asks who plays.
TEST(MenuFlows, ANoticeTheSystemCannotShowIsShownInTheGameThenThePlayerIsAsked)
{
    const std::string aside = "/home/player/.local/share/Tarv/Marvanta2/profiles.xml.damaged";
    const std::string notice = "The file of player profiles was damaged and could not be read. The file as it was "
                               "is kept as\n" +
                               aside + "\nThe game goes on with the 2 profiles that could be read.";
    velmo::test::AlertCapture refused(-1);
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        w.Do("two players, nobody current, a notice", [&] {
            for (const std::string& other : Profiles())
                user_profiles->DeleteUser(other, false);
            for (const char* name : {"Kim", "Lee", "gone"})
                user_profiles->AddUser(name, false);
            user_profiles->SetCurUser("gone");
            user_profiles->DeleteUser("gone", false);
            refused.Clear();
            TellPlayer(notice, "Marvanta");
        });
        w.Enter(CMenuScene::ENTRY_START);
        w.WaitForState(State::STATE_NOTICE);
        w.Then("dimmed", [&w] { return w.Menu().GetDimFader()->GetAlpha() == 135; });
        w.Do("the notice", [&] {
            ASSERT_EQ(refused.Shown().size(), 1u) << "the system's box was tried first";
            EXPECT_TRUE(IsOpen(w.Menu().GetNoticeDialog()));
            EXPECT_FALSE(HasNoticesForTheGame()) << "shown once";
            const std::string label = w.Menu().GetNoticeDialog()->GetNoticeLabel();
            std::vector<std::string> lines;
            for (std::size_t from = 0;;) {
                const std::size_t bar = label.find('|', from);
                lines.push_back(label.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                if (bar == std::string::npos)
                    break;
                from = bar + 1;
            }
            EXPECT_GE(lines.size(), 4u) << label;
            EXPECT_NE(std::find(lines.begin(), lines.end(), aside), lines.end()) << "the path on a line: " << label;
            for (const std::string& line : lines)
                EXPECT_LE(line.size(), 70u) << line;
        });
        w.Shoot("notice_in_the_game.png");
        w.Do("ok", [&w] { w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("who plays", [&w] {
            EXPECT_EQ(w.Menu().GetNoticeDialog()->GetOpenState(), AWidget::CLOSED);
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            EXPECT_TRUE(list.HasUser("Kim"));
            EXPECT_TRUE(list.HasUser("Lee"));
            EXPECT_EQ(list.GetSelectedUser(), "");
            list.SetResult(CUserSelectDialog::RESULT_CANCEL);
        });
        w.Wait(30);
        w.Do("Lee", [&w] {
            EXPECT_EQ(w.Menu().GetState(), State::STATE_USER_SELECT) << "no way past the list without a choice";
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            list.SelectUser("Lee");
            list.SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("Lee plays", [&w] {
            EXPECT_EQ(user_profiles->GetCurUser(), "Lee");
            EXPECT_TRUE(IsOpen(w.Menu().GetTopPanel()->GetWidget("ID_WELCOME")));
        });
    }));
}

TEST(MenuFlows, TheProfileListNeverLeavesTheMenuWithoutACurrentPlayer)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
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
        w.Do("deleted", [&w, list] {
            EXPECT_EQ(Profiles(), std::vector<std::string>{"ann"});
            EXPECT_EQ(user_profiles->GetCurUser(), "");
            EXPECT_EQ(list().GetSelectedUser(), "");
            EXPECT_FALSE(IsOpen(w.Menu().GetTopPanel()->GetWidget("ID_WELCOME"))) << "the removed player is not greeted";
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
    }));
}

void EnableModes(CUser& user)
{
    user._trn_is_enabled = user._was_menu_tourney_button_shown = true;
    user._blz_is_enabled = user._was_menu_blitz_button_shown = true;
}

void OpenModeMenu(MenuWatcher& w, int button, int state)
{
    w.Do("mode menu", [&w, button] { w.Menu().GetBottomPanel()->SetResult(button); });
    w.WaitForState(state);
}

// A click on a level button of the tourney page shown.
void ChooseTourneyLevel(MenuWatcher& w, const std::string& button)
{
    w.Do("level " + button, [&w, button] {
        CTourneyDialog& tourney = *w.Menu().GetTourneyDialog();
        const auto page = tourney.GetWidget<velmo::CGuiPageControl>("ID_LEVELS")->GetActivePage();
        tourney.OnControlClick(page->GetWidget<velmo::CGuiControl>(button).get());
    });
}

// Presses `result` in the dialog `dialog` gives once it is open.
void Answer(MenuWatcher& w, const std::string& name, std::function<std::shared_ptr<velmo::CGuiDialogEx>()> dialog,
            int result)
{
    w.Then(name + " open", [dialog] { return IsOpen(dialog()); });
    w.Do(name, [dialog, result] { dialog()->SetResult(result); });
}

// A notice the system cannot show that is kept after the menu opened (a
// player picked from the list whose progress did not read, a notice that
// comes while the menu is on its way out) is shown at the menu's next rest,
// whatever the way back: as the list closes, on the return from the city,
// and from a tourney level into the tourney menu, which stays behind it.
TEST(MenuFlows, ANoticeKeptWhileTheMenuShowsReachesThePlayerOnTheWayBack)
{
    struct Case {
        const char* way;
        std::function<void(MenuWatcher&)> leave; // the notice is kept on the way out
        int entry;
        int state; // where the menu rests behind the notice and after it
    };
    const std::vector<Case> cases = {
        {"the city",
         [](MenuWatcher& w) {
             w.Do("press on the city", [&w] { w.Menu().OnEvent(CCommonCity::event_construction_press, 0, 0); });
         },
         CMenuScene::ENTRY_FROM_CITY, State::STATE_MAIN},
        {"a tourney level",
         [](MenuWatcher& w) {
             w.Do("one level open", [] { user_record->_trn_max_avail_level = 1; });
             OpenModeMenu(w, CBottomMenuPanel::RESULT_TOURNEY, State::STATE_TOURNEY);
             ChooseTourneyLevel(w, "TOURNEY_LEVEL_0_00");
         },
         CMenuScene::ENTRY_FROM_GAME, State::STATE_TOURNEY},
    };
    const std::string notice = "The progress of player \"Kim\" could not be read: the game starts it anew.";
    velmo::test::AlertCapture refused(-1);
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        // Told while the players list shows (the progress of the player
        // picked did not read): the notice follows as the list closes.
        StartAs(w, "Ann", EnableModes);
        w.Do("players", [&w] {
            user_profiles->AddUser("Kim", false);
            w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER);
        });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("Kim, not read", [&] {
            refused.Clear();
            TellPlayer(notice, "Marvanta");
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            list.SelectUser("Kim");
            list.SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_NOTICE);
        w.Do("the notice after the list", [&w, &notice] {
            EXPECT_EQ(user_profiles->GetCurUser(), "Kim");
            EXPECT_EQ(w.Menu().GetUserSelectDialog()->GetOpenState(), AWidget::CLOSED);
            EXPECT_EQ(w.Menu().GetNoticeDialog()->GetNoticeLabel(), NoticeLabelText(notice, 70));
            w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        for (const Case& c : cases) {
            const std::string way = c.way;
            StartAs(w, "Ann", EnableModes);
            c.leave(w);
            w.Then("on the way out", [&w] { return w.Menu().IsFlowRunning(); });
            w.Do("kept on the way to " + way, [&] {
                refused.Clear();
                TellPlayer(notice, "Marvanta");
                ASSERT_EQ(refused.Shown().size(), 1u) << "the system's box was tried first";
            });
            w.WaitForResult([](int) {});
            w.Do("not shown on the way out", [&w, way] {
                EXPECT_TRUE(HasNoticesForTheGame()) << way;
                EXPECT_EQ(w.Menu().GetNoticeDialog()->GetOpenState(), AWidget::CLOSED) << way;
            });
            w.Enter(c.entry);
            w.WaitForState(State::STATE_NOTICE);
            w.Do("the notice after " + way, [&w, &notice, way] {
                EXPECT_TRUE(IsOpen(w.Menu().GetNoticeDialog())) << way;
                EXPECT_FALSE(HasNoticesForTheGame()) << "shown once";
                EXPECT_EQ(w.Menu().GetNoticeDialog()->GetNoticeLabel(), NoticeLabelText(notice, 70)) << way;
                w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
            });
            w.WaitForState(c.state);
            w.Wait(10);
            w.Do("back where it rests after " + way, [&w, c, way] {
                EXPECT_EQ(w.Menu().GetState(), c.state) << way;
                EXPECT_EQ(w.Menu().GetNoticeDialog()->GetOpenState(), AWidget::CLOSED) << way;
                EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), 0) << way;
                if (c.state == State::STATE_TOURNEY) {
                    EXPECT_TRUE(IsOpen(w.Menu().GetTourneyDialog())) << "the tourney menu stayed behind it";
                }
            });
        }
    }));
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
        std::function<void(CUser&)> check = nullptr; // the player as the game gets them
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
        // Blitz: the rules first at a difficulty never played, then a run
        // from its first level.
        {"blitz, its rules shown first",
         [](CUser& user) {
             EnableModes(user);
             user._blz_records[BLITZ_DIFFICULTY_NORMAL].save_point = 5;
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_BLITZ, State::STATE_BLITZ);
             w.Do("normal", [&w] {
                 EXPECT_TRUE(w.Menu().GetBottomPanel()->GetWidget("ID_BLITZ")->IsEnabled());
                 EXPECT_EQ(user_record->_game_mode, GAME_MODE_BLITZ);
                 w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_MEDIUM);
             });
             Answer(w, "rules", [&w] { return w.Menu().GetBlitzHelpDialog(); }, CBlitzHelpDialog::RESULT_PLAY);
             // A save point asks where to start.
             Answer(w, "start", [&w] { return w.Menu().GetBlitzStartDialog(); },
                    CBlitzStartDialog::RESULT_BEGINNING);
         },
         CMenuScene::RESULT_GAME, GAME_MODE_BLITZ,
         [](CUser& user) {
             EXPECT_EQ(user._blz_difficulty, BLITZ_DIFFICULTY_NORMAL);
             EXPECT_TRUE(user._blz_records[BLITZ_DIFFICULTY_NORMAL].was_help_shown);
             EXPECT_EQ(user.GetLevel(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL), 1);
         }},
        {"blitz from the save point",
         [](CUser& user) {
             EnableModes(user);
             user._blz_records[BLITZ_DIFFICULTY_EASY].was_help_shown = true;
             user._blz_records[BLITZ_DIFFICULTY_EASY].save_point = 1;
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_BLITZ, State::STATE_BLITZ);
             w.Do("easy", [&w] { w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_LOW); });
             Answer(w, "start", [&w] { return w.Menu().GetBlitzStartDialog(); },
                    CBlitzStartDialog::RESULT_SAVE_POINT);
         },
         CMenuScene::RESULT_GAME, GAME_MODE_BLITZ,
         [](CUser& user) {
             EXPECT_EQ(user._blz_difficulty, BLITZ_DIFFICULTY_EASY);
             // The first level after the first cup.
             EXPECT_EQ(user.GetLevel(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY), blitz_depot->GetCupStartLevel(1));
             EXPECT_GT(blitz_depot->GetCupStartLevel(1), 1);
         }},
        // A run in play continues where it stopped: nothing is restarted.
        {"blitz continued",
         [](CUser& user) {
             EnableModes(user);
             user.SetBlitzDifficulty(BLITZ_DIFFICULTY_HARD);
             user._blz_records[BLITZ_DIFFICULTY_HARD].was_help_shown = true;
             user.SetLevel(7, GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD);
             user.SetLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD);
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_BLITZ, State::STATE_BLITZ);
             w.Do("hard", [&w] { w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_HIGH); });
             Answer(w, "continue", [&w] { return w.Menu().GetBlitzContinueDialog(); },
                    CBlitzContinueDialog::RESULT_CONTINUE);
         },
         CMenuScene::RESULT_GAME, GAME_MODE_BLITZ,
         [](CUser& user) {
             EXPECT_EQ(user.GetLevel(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD), 7);
             EXPECT_TRUE(user.IsLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD));
         }},
        // The rules' BACK, the continue question's BACK and the start
        // question's BACK all stay in the blitz menu.
        {"blitz questions answered BACK",
         [](CUser& user) {
             EnableModes(user);
             user._blz_records[BLITZ_DIFFICULTY_HARD].was_help_shown = true;
             user._blz_records[BLITZ_DIFFICULTY_HARD].save_point = 3;
             user.SetBlitzDifficulty(BLITZ_DIFFICULTY_HARD);
             user.SetLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD);
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_BLITZ, State::STATE_BLITZ);
             w.Do("easy", [&w] { w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_LOW); });
             Answer(w, "rules", [&w] { return w.Menu().GetBlitzHelpDialog(); }, CBlitzHelpDialog::RESULT_BACK);
             w.WaitForState(State::STATE_BLITZ);
             w.Do("hard", [&w] {
                 EXPECT_FALSE(user_record->_blz_records[BLITZ_DIFFICULTY_EASY].was_help_shown);
                 w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_HIGH);
             });
             Answer(w, "continue", [&w] { return w.Menu().GetBlitzContinueDialog(); },
                    CBlitzContinueDialog::RESULT_BACK);
             w.WaitForState(State::STATE_BLITZ);
             w.Do("hard again", [&w] { w.Menu().GetBlitzDialog()->SetResult(CBlitzDialog::RESULT_PLAY_HIGH); });
             // Starting again asks where, over the continue question.
             Answer(w, "replay", [&w] { return w.Menu().GetBlitzContinueDialog(); },
                    CBlitzContinueDialog::RESULT_REPLAY);
             Answer(w, "start", [&w] { return w.Menu().GetBlitzStartDialog(); }, CBlitzStartDialog::RESULT_BACK);
             w.WaitForState(State::STATE_BLITZ);
             w.Do("questions closed", [&w] {
                 for (const auto& dialog : {std::static_pointer_cast<AWidget>(w.Menu().GetBlitzHelpDialog()),
                                            std::static_pointer_cast<AWidget>(w.Menu().GetBlitzStartDialog()),
                                            std::static_pointer_cast<AWidget>(w.Menu().GetBlitzContinueDialog())})
                     EXPECT_EQ(dialog->GetOpenState(), AWidget::CLOSED);
                 EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), 0);
                 EXPECT_TRUE(user_record->IsLevelPlaying(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD)) << "kept";
             });
         },
         -1, GAME_MODE_BLITZ},
        // Tourney: a level and the bonus taken into it.
        {"tourney level with a bonus",
         [](CUser& user) {
             EnableModes(user);
             user._trn_max_avail_level = 4;
             user._was_resource_avail_levels[GV_BONUS_BOMB] = 1;
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_TOURNEY, State::STATE_TOURNEY);
             ChooseTourneyLevel(w, "TOURNEY_LEVEL_0_01");
             w.Then("chooser open", [&w] { return IsOpen(w.Menu().GetTourneyStartDialog()); });
             w.Do("bomb", [&w] {
                 CTourneyStartLevelDialog& chooser = *w.Menu().GetTourneyStartDialog();
                 EXPECT_FALSE(chooser.GetWidget("ID_HAMMER")->IsEnabled()) << "never had";
                 // A choice button is pressed by the click it reports.
                 const auto bomb = chooser.GetWidget<velmo::AGuiBaseButton>("ID_BOMB");
                 bomb->SetPressed(true, true);
                 chooser.OnControlClick(bomb.get());
                 chooser.SetResult(CTourneyStartLevelDialog::RESULT_OK);
             });
         },
         CMenuScene::RESULT_GAME, GAME_MODE_TOURNEY,
         [](CUser& user) {
             EXPECT_EQ(user.GetLevel(GAME_MODE_TOURNEY, 0), 4) << "the second tourney level";
             EXPECT_EQ(user._trn_level_time, -1.0f) << "never played";
             EXPECT_EQ(user._trn_bonus, GV_BONUS_BOMB);
             EXPECT_TRUE(user._trn_resource_avails[GV_BONUS_BOMB]);
         }},
        // Without a bonus ever had the chooser is skipped.
        {"tourney level without bonuses",
         [](CUser& user) {
             EnableModes(user);
             user._trn_max_avail_level = 1;
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_TOURNEY, State::STATE_TOURNEY);
             w.Do("locked", [&w] {
                 const auto page =
                     w.Menu().GetTourneyDialog()->GetWidget<velmo::CGuiPageControl>("ID_LEVELS")->GetActivePage();
                 EXPECT_FALSE(page->GetWidget("TOURNEY_LEVEL_0_01")->IsEnabled());
             });
             ChooseTourneyLevel(w, "TOURNEY_LEVEL_0_00");
         },
         CMenuScene::RESULT_GAME, GAME_MODE_TOURNEY,
         [](CUser& user) {
             EXPECT_EQ(user.GetLevel(GAME_MODE_TOURNEY, 0), 1);
             EXPECT_EQ(user._trn_bonus, 0);
         }},
        {"the chooser's BACK stays with the tourney levels",
         [](CUser& user) {
             EnableModes(user);
             user._trn_max_avail_level = 1;
             user._was_resource_avail_levels[GV_BONUS_HAMMER] = 1;
         },
         [](MenuWatcher& w) {
             OpenModeMenu(w, CBottomMenuPanel::RESULT_TOURNEY, State::STATE_TOURNEY);
             ChooseTourneyLevel(w, "TOURNEY_LEVEL_0_00");
             Answer(w, "chooser", [&w] { return w.Menu().GetTourneyStartDialog(); },
                    CTourneyStartLevelDialog::RESULT_BACK);
             w.WaitForState(State::STATE_TOURNEY);
             w.Do("closed", [&w] {
                 EXPECT_EQ(w.Menu().GetTourneyStartDialog()->GetOpenState(), AWidget::CLOSED);
                 EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), 0);
             });
         },
         -1, GAME_MODE_TOURNEY},
    };
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        w.Do("every way open", [&w] { w.Menu().SetLeaveCheck(nullptr); });
        for (const Case& c : cases) {
            const std::string name = c.name;
            StartAs(w, "Ann", c.arrange);
            c.press(w);
            if (c.result < 0) {
                w.Wait(120);
                w.Do("stayed", [&w, name] {
                    EXPECT_EQ(w.Menu().GetRunState(), velmo::AScene::RUNNING) << name;
                    EXPECT_FALSE(w.Menu().IsFlowRunning()) << name;
                });
            } else {
                w.WaitForResult([result = c.result, name](int left) { EXPECT_EQ(left, result) << name; });
            }
            w.Do("mode", [mode = c.mode, name, check = c.check] {
                EXPECT_EQ(user_record->_game_mode, mode) << name;
                if (check) {
                    SCOPED_TRACE(name);
                    check(*user_record);
                }
            });
        }
    }));
}

// A game without a game scene (as a build with scenes left out would be):
// the way there stays shut, the way back still works.  The real game has a
// scene for every way out of the menu.
TEST(MenuFlows, AWayToAMissingSceneStaysShut)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        w.Do("every scene there", [&w] {
            for (int result : {CMenuScene::RESULT_GAME, CMenuScene::RESULT_SHOP, CMenuScene::RESULT_CITY,
                               CMenuScene::RESULT_BEST_CITY})
                EXPECT_TRUE(w.Game().HasSceneAfter(SCENE_MENU, result)) << "result " << result;
            w.Menu().SetLeaveCheck([](int result) { return result != CMenuScene::RESULT_GAME; });
        });
        StartAs(w, "Ann", [](CUser& user) {
            EnableModes(user);
            user._adv_is_started = true;
        });
        // The epochs show; their PLAY leads nowhere, BACK still does.
        // The tourney and blitz menus lead only to the game: they stay shut.
        for (int mode : {int(CBottomMenuPanel::RESULT_TOURNEY), int(CBottomMenuPanel::RESULT_BLITZ)}) {
            w.Do("mode " + std::to_string(mode), [&w, mode] {
                for (const char* id : {"ID_TOURNEY", "ID_BLITZ"})
                    EXPECT_FALSE(w.Menu().GetBottomPanel()->GetWidget(id)->IsEnabled()) << id;
                w.Menu().GetBottomPanel()->SetResult(mode);
            });
            w.Wait(30);
            w.Do("stayed", [&w] { EXPECT_EQ(w.Menu().GetState(), State::STATE_MAIN); });
        }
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
    }));
}

// The extras menu: its pages come and go, PLAY is refused before the
// adventure was completed, BACK returns to the main menu and drops the
// extras dialogs; a player still in extras mode comes back to the extras
// menu, which is made again when it was dropped.
TEST(MenuFlows, TheExtrasMenuComesBackWhileThePlayerIsInExtras)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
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
    }));
}

// The extras menu shows again through the fade back from the closed pages:
// a real click on it while it clears is not lost but acted on once the
// fade is over.
TEST(MenuFlows, AClickOnTheExtrasMenuWhileItShowsAgainAfterThePagesIsKept)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        StartAs(w, "Ann");
        w.Do("extras", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_EXTRAS); });
        w.WaitForState(State::STATE_EXTRAS);
        w.Do("diary", [&w] { w.Menu().GetExtrasDialog()->SetResult(CExtrasDialog::RESULT_DEV_DIARY); });
        w.Then("diary open", [&w] { return IsOpen(w.Menu().GetDevDiaryDialog()) && !w.Menu().GetTransitionFader()->IsFading(); });
        w.Do("back", [&w] { w.Menu().GetDevDiaryDialog()->SetResult(CExtrasPagesDialog::RESULT_BACK); });
        w.Then("the extras show through the fade", [&w] {
            const auto& fader = w.Menu().GetTransitionFader();
            return fader->GetState() == CScreenFader::FALLING && fader->GetAlpha() < 170;
        });
        w.Click([&w] { return w.Menu().GetExtrasDialog().get(); }, "ID_TIPS_AND_TRICKS");
        w.Do("clicked while clearing", [&w] {
            EXPECT_TRUE(w.Menu().IsFlowRunning()) << "the click came before the fade was over";
            EXPECT_EQ(w.Menu().GetDevDiaryDialog()->GetOpenState(), AWidget::CLOSED);
        });
        w.Wait(150);
        w.Do("tips", [&w] {
            EXPECT_TRUE(IsOpen(w.Menu().GetTipsDialog())) << "the click was lost";
            w.Menu().GetTipsDialog()->SetResult(CExtrasPagesDialog::RESULT_BACK);
        });
        w.WaitForState(State::STATE_EXTRAS);
    }));
}

// Back from a game in a mode, the menu of that mode fades in from black; a
// tourney level played for a better time shows its new medal coming; BACK
// leads to the main menu, drops the mode's dialogs and leaves the mode.
TEST(MenuFlows, AGameEndsInTheMenuOfItsMode)
{
    struct Case {
        const char* name;
        int mode;
        int state;
        std::function<AWidget*(CMenuScene&)> dialog;
        int back;
    };
    const std::vector<Case> cases = {
        {"tourney", GAME_MODE_TOURNEY, State::STATE_TOURNEY,
         [](CMenuScene& menu) -> AWidget* { return menu.GetTourneyDialog().get(); }, CTourneyDialog::RESULT_BACK},
        {"blitz", GAME_MODE_BLITZ, State::STATE_BLITZ,
         [](CMenuScene& menu) -> AWidget* { return menu.GetBlitzDialog().get(); }, CBlitzDialog::RESULT_BACK},
        {"extras", GAME_MODE_EXTRAS, State::STATE_EXTRAS,
         [](CMenuScene& menu) -> AWidget* { return menu.GetExtrasDialog().get(); }, CExtrasDialog::RESULT_BACK},
    };
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        for (const Case& c : cases) {
            const std::string name = c.name;
            StartAs(w, "Ann", EnableModes);
            // As the menu leaves a tourney level: played before in 100 s,
            // now in 1 s.
            w.Do("played " + name, [mode = c.mode] {
                user_record->_trn_max_avail_level = 1;
                user_record->SetGameMode(mode, 0);
                user_record->SetLevel(1, GAME_MODE_TOURNEY, 0);
                user_record->_trn_level_time = 100.0f;
                hiscores_depot->SetTourneyTime(1, 1.0f);
            });
            w.Enter(CMenuScene::ENTRY_FROM_GAME);
            w.Do("from black", [&w, c, name] {
                EXPECT_GT(w.Menu().GetTransitionFader()->GetAlpha(), 200) << name;
                EXPECT_TRUE(w.Menu().IsFlowRunning()) << name;
                if (c.mode == GAME_MODE_TOURNEY) {
                    EXPECT_TRUE(w.Menu().GetTourneyDialog()->IsMedalUpgradePending()) << "100 s to 1 s";
                    EXPECT_EQ(w.Menu().GetTourneyDialog()->GetWidget("ID_GOLD_00")->GetOpenState(),
                              AWidget::CLOSED) << "the gold medal comes with its effect";
                }
            });
            w.WaitForState(c.state);
            w.Wait(60);
            if (c.mode == GAME_MODE_TOURNEY) // the medal's delay runs on loop time, not on frames
                w.Then("the gold medal", [&w] {
                    return w.Menu().GetTourneyDialog()->GetWidget("ID_GOLD_00")->GetOpenState() == AWidget::OPENED;
                });
            w.Do("back " + name, [&w, c, name] {
                AWidget* dialog = c.dialog(w.Menu());
                ASSERT_NE(dialog, nullptr) << name;
                EXPECT_EQ(dialog->GetOpenState(), AWidget::OPENED) << name;
                EXPECT_EQ(user_record->_game_mode, c.mode) << name;
                EXPECT_EQ(w.Menu().GetBottomPanel()->GetOpenState(), AWidget::CLOSED) << name;
                if (c.mode == GAME_MODE_TOURNEY) {
                    EXPECT_EQ(w.Menu().GetTourneyDialog()->GetWidget("ID_GOLD_00")->GetOpenState(),
                              AWidget::OPENED) << name;
                }
                dynamic_cast<velmo::AResultable*>(dialog)->SetResult(c.back);
            });
            w.WaitForState(State::STATE_MAIN);
            w.Do("main " + name, [&w, c, name] {
                EXPECT_EQ(c.dialog(w.Menu()), nullptr) << name << ": dropped";
                EXPECT_EQ(user_record->_game_mode, GAME_MODE_NONE) << name;
                EXPECT_TRUE(IsOpen(w.Menu().GetBottomPanel())) << name;
            });
        }
    }));
}

TEST(MenuFlows, OptionsHelpAndHintsComeAndGoFromTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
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
    }));
}

// An arrow hint points at the menu itself, which stays undimmed behind it;
// other hints dim it.
TEST(MenuFlows, ArrowHintsLeaveTheMenuUndimmed)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        StartAs(w, "Ann");
        struct Case {
            const char* rule; // of the shipped rules
            int alpha;
            int close;
        };
        for (const Case& c : {Case{"tut_puzzle_ball", 0, CArrowHintDialog::RESULT_CONTINUE},
                              Case{"hint_move", 135, CInfoHintDialog::RESULT_OK}}) {
            w.Do(std::string("queue ") + c.rule, [&w, c] {
                user_event_depot->RestoreHints({SavedHintSlot{true, c.rule, 0}});
                w.Menu().OnEvent(100, 0, std::string());
            });
            w.WaitForState(State::STATE_HINT);
            w.Wait(90);
            w.Do(std::string("shown ") + c.rule, [&w, c] {
                ASSERT_TRUE(IsOpen(w.Menu().GetHintDialog()));
                EXPECT_EQ(w.Menu().GetDimFader()->GetAlpha(), c.alpha) << c.rule;
                std::dynamic_pointer_cast<velmo::AResultable>(w.Menu().GetHintDialog())->SetResult(c.close);
            });
            w.WaitForState(State::STATE_MAIN);
        }
    }));
}

// Deleting a player from the list writes the profiles file at once.
TEST(MenuFlows, ADeletedPlayerLeavesTheProfilesFileAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        auto list = [&w]() -> CUserSelectDialog& { return *w.Menu().GetUserSelectDialog(); };
        const auto stored = [] {
            std::ifstream file(user_profiles->GetFilePath(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        };
        StartAs(w, "Ann");
        w.Do("Zoltan", [stored] {
            ASSERT_TRUE(user_profiles->AddUser("Zoltan", true));
            ASSERT_NE(stored().find("Zoltan"), std::string::npos);
        });
        w.Do("change player", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("delete Zoltan", [list] {
            list().SelectUser("Zoltan");
            list().SetResult(CUserSelectDialog::RESULT_DELETE);
        });
        w.WaitForState(State::STATE_DELETE_USER);
        w.Do("ok", [&w] { w.Menu().GetDeleteUserDialog()->SetResult(CDeleteUserDialog::RESULT_OK); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("written", [stored] {
            EXPECT_EQ(Profiles(), std::vector<std::string>{"Ann"});
            const std::string file = stored();
            EXPECT_EQ(file.find("Zoltan"), std::string::npos);
            EXPECT_NE(file.find("Ann"), std::string::npos);
        });
        w.Do("back", [list] { list().SetResult(CUserSelectDialog::RESULT_CANCEL); });
        w.WaitForState(State::STATE_MAIN);
    }));
}

// The save folder takes nothing (its files stand as folders of their names,
// which no file replaces) and the system shows no box: the save of the exit
// that fails can be neither shown by the system nor kept for the next
// start.  The menu shows it in the game's own window before the game ends:
// each notice, the last too, stands until the player presses OK on it.
TEST(MenuFlows, AnExitSaveThatNothingElseCanCarryIsToldInTheWindow)
{
    velmo::test::AlertCapture refused(-1);
    std::vector<std::string> blocked;
    std::vector<std::string> told;
    bool ok_on_last = false;
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(
        run, watcher,
        [&](MenuWatcher& w) {
            StartAs(w, "Ann");
            w.Do("no file can be written", [&] {
                user_record->_adv_level = 4;
                for (const std::string& path : {user_profiles->GetFilePath(), GetConfigPath(), GetHiscoresPath(),
                                                GetNoticesPath()}) {
                    std::filesystem::remove(path);
                    std::filesystem::create_directories(path + "/in the way");
                    blocked.push_back(path);
                }
                refused.Clear();
            });
            w.Do("exit", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_EXIT); });
            w.Then("exit dialog", [&w] { return IsOpen(w.Menu().GetExitDialog()); });
            w.Do("leave", [&w] { w.Menu().GetExitDialog()->SetResult(CExitDialog::RESULT_OK); });
            w.WaitForState(State::STATE_NOTICE);
            w.Do("told in the window", [&] {
                EXPECT_FALSE(refused.Shown().empty()) << "the system's box was tried first";
                EXPECT_EQ(w.Menu().GetNoticeDialog()->GetTitle(), "About your options");
                EXPECT_TRUE(std::filesystem::is_directory(GetNoticesPath())) << "nothing was kept for later";
            });
            w.Shoot("exit_save_told_in_the_window.png");
            // Each save of the exit that failed, one notice each; each, the
            // last too, stands until OK is pressed on it, however long the
            // player takes to read it.
            w.Then("each notice read, then OK", [&] {
                if (w.Menu().IsFlowRunning() || w.Menu().GetState() != State::STATE_NOTICE)
                    return false;
                const std::string label = w.Menu().GetNoticeDialog()->GetNoticeLabel();
                if (!told.empty() && told.back() == label)
                    return false;
                const bool last = !HasNoticesForTheGame();
                w.First([&, label, last] {
                    w.Wait(30);
                    w.Do("ok", [&, label, last] {
                        EXPECT_EQ(w.Menu().GetState(), State::STATE_NOTICE) << label;
                        EXPECT_TRUE(IsOpen(w.Menu().GetNoticeDialog())) << label;
                        told.push_back(label);
                        ok_on_last = last;
                        w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
                    });
                });
                return false;
            });
        },
        MenuWatcher::Options{1.0f / 60.0f, false}));
    for (const std::string& path : blocked)
        std::filesystem::remove_all(path);
    // The run ends with the game, once OK was pressed on the last notice
    // (a game that went on would fail its step's limit).
    EXPECT_TRUE(ok_on_last) << "the game ended while its last notice stood (" << told.size() << " read)";
    ASSERT_EQ(told.size(), 3u);
    for (const char* file : {"profiles.xml", "config.xml", "hiscores.xml"}) {
        const auto about = std::find_if(told.begin(), told.end(), [file](const std::string& label) {
            return label.find(file) != std::string::npos && label.find("could not be saved") != std::string::npos;
        });
        EXPECT_NE(about, told.end()) << file;
    }
}

// The profiles cannot be written when a new player is added (told), can
// again when the player plays on (saved), and cannot at the exit, where no
// other file can be written either: the exit's failed save of the profiles
// is news after the one written, and the window tells it with the others.
TEST(MenuFlows, AnExitSaveThatFailsAfterAWrittenOneIsToldInTheWindow)
{
    velmo::test::AlertCapture refused(-1);
    std::vector<std::string> blocked;
    std::vector<std::string> told;
    RealGameRun run;
    std::shared_ptr<MenuWatcher> watcher;
    const auto block = [&blocked](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_directories(path + "/in the way");
        blocked.push_back(path);
    };
    const auto about_profiles = [](const std::string& label) {
        return label.find("profiles.xml") != std::string::npos &&
               label.find("could not be saved") != std::string::npos;
    };
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(
        run, watcher,
        [&](MenuWatcher& w) {
            StartAs(w, "Ann");
            w.Do("the profiles cannot be written", [&] {
                block(user_profiles->GetFilePath());
                EXPECT_FALSE(user_profiles->AddUser("Bo", true));
            });
            w.WaitForState(State::STATE_NOTICE);
            w.Do("told", [&] {
                EXPECT_PRED1(about_profiles, w.Menu().GetNoticeDialog()->GetNoticeLabel());
                w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
            });
            w.WaitForState(State::STATE_MAIN);
            w.Do("written again", [&] {
                std::filesystem::remove_all(user_profiles->GetFilePath());
                blocked.clear();
                user_record->_adv_level = 3;
                EXPECT_TRUE(user_profiles->SaveCurProfile());
            });
            w.Do("no file can be written", [&] {
                user_record->_adv_level = 4;
                for (const std::string& path :
                     {user_profiles->GetFilePath(), GetConfigPath(), GetHiscoresPath(), GetNoticesPath()})
                    block(path);
            });
            w.Do("exit", [&w] { w.Menu().GetBottomPanel()->SetResult(CBottomMenuPanel::RESULT_EXIT); });
            w.Then("exit dialog", [&w] { return IsOpen(w.Menu().GetExitDialog()); });
            w.Do("leave", [&w] { w.Menu().GetExitDialog()->SetResult(CExitDialog::RESULT_OK); });
            w.WaitForState(State::STATE_NOTICE);
            w.Then("ok to each", [&] {
                if (w.Menu().IsFlowRunning() || w.Menu().GetState() != State::STATE_NOTICE)
                    return false;
                told.push_back(w.Menu().GetNoticeDialog()->GetNoticeLabel());
                w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
                return !HasNoticesForTheGame();
            });
            w.Then("the game ends", [] { return false; });
        },
        MenuWatcher::Options{1.0f / 60.0f, false}));
    for (const std::string& path : blocked)
        std::filesystem::remove_all(path);
    EXPECT_EQ(std::count_if(told.begin(), told.end(), about_profiles), 1)
        << "the exit's failed save of the profiles, told in the window";
    EXPECT_NE(std::find_if(told.begin(), told.end(),
                           [](const std::string& label) { return label.find("config.xml") != std::string::npos; }),
              told.end())
        << "with the options'";
}

// A notice the game shows is titled by what it is about, and a long text
// without a space (a path of wide letters) stands inside the frame, in
// lines of fewer characters where they are wide and at most the lines the
// frame holds.
TEST(MenuFlows, ANoticeIsTitledByItsSubjectAndItsTextStandsInsideTheFrame)
{
    const std::string wide(400, 'W');
    velmo::test::AlertCapture refused(-1);
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        w.Do("two notices", [&] {
            OnlyProfile("Ann");
            TellPlayer("The options could not be saved: the file\n/home/" + wide + "\ncould not be written.",
                       "Marvanta", NoticeAbout::options);
            TellPlayer("The file of high scores was damaged.", "Marvanta", NoticeAbout::scores);
        });
        w.Enter(CMenuScene::ENTRY_START);
        w.WaitForState(State::STATE_NOTICE);
        w.Do("the options' notice", [&w] {
            CNoticeDialog& notice = *w.Menu().GetNoticeDialog();
            EXPECT_EQ(notice.GetTitle(), "About your options");
            const std::string label = notice.GetNoticeLabel();
            EXPECT_LE(std::count(label.begin(), label.end(), '|'), 7) << "eight lines at most: " << label;
            EXPECT_NE(label.find("..."), std::string::npos) << "the cut is marked: " << label;
            EXPECT_LT(notice.GetColumnsUsed(), 70u) << "wide letters take fewer a line";
            const auto text = std::dynamic_pointer_cast<velmo::CGuiLabel>(notice.FindWidget("ID_NOTICE_TEXT"));
            const auto frame = notice.FindWidget("frame");
            const auto ok = notice.FindWidget("ID_OK");
            ASSERT_TRUE(text && frame && ok);
            text->GetLabel().UpdateBoundRect();
            const velmo::core::rect2f bounds = text->GetLabel().GetBoundRect();
            EXPECT_LE(bounds.right, frame->GetRect().right) << label;
            EXPECT_LE(bounds.bottom, ok->GetRect().top) << label;
        });
        w.Shoot("notice_wide_text.png");
        w.Do("ok", [&w] { w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK); });
        w.WaitForState(State::STATE_NOTICE);
        w.Do("the scores' notice", [&w] {
            EXPECT_EQ(w.Menu().GetNoticeDialog()->GetTitle(), "About your high scores");
            w.Menu().GetNoticeDialog()->SetResult(CNoticeDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
    }));
}

// Mended names in the players list, the longest the field makes and with a
// number after "?": each stands on one line inside its button, right of the
// box the button draws at its left (x 10 to 30 of its 176).
TEST(MenuFlows, EachNameOfThePlayersListStandsOnOneLineInItsButton)
{
    const std::vector<std::string> names = {"Ann? 2", std::string(14, 'b') + " 2", "WWWWWWWWWWWWWW 2",
                                            "L?e", "Mm Mm Mm Mm Mm 2"};
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([&](MenuWatcher& w) {
        StartAs(w, "L?e");
        w.Do("players", [&w, &names] {
            for (const std::string& name : names)
                user_profiles->AddUser(name, false);
            w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER);
        });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("one line each", [&w, &names] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            const auto group = list.GetContent().GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
            ASSERT_EQ(group->GetItems().size(), names.size());
            float line_height = 0.0f;
            for (const auto& item : group->GetItems()) {
                SCOPED_TRACE(item.caption);
                auto* button = dynamic_cast<velmo::CGuiButton*>(item.control.get());
                ASSERT_NE(button, nullptr);
                const auto caption = button->GetCaption();
                ASSERT_TRUE(caption);
                caption->UpdateBoundRect();
                const velmo::core::rect2f text = caption->GetBoundRect();
                const velmo::core::rect2f box = button->GetRect();
                EXPECT_EQ(caption->GetText().find('|'), std::string::npos) << caption->GetText();
                EXPECT_GE(text.left, box.left + 30.0f) << "right of the box: " << caption->GetText();
                EXPECT_LE(text.right, box.right) << caption->GetText();
                if (line_height == 0.0f)
                    line_height = text.bottom - text.top;
                EXPECT_LE(text.bottom - text.top, line_height * 1.2f) << "one line";
            }
        });
        w.Shoot("players_list_mended_names.png");
        w.Do("back", [&w] { w.Menu().GetUserSelectDialog()->SetResult(CUserSelectDialog::RESULT_CANCEL); });
        w.WaitForState(State::STATE_MAIN);
    }));
}

// A file made elsewhere holds ten players, more than the game makes: each
// can be chosen in the list, in two columns inside the list's panel; a new
// player is offered only while there are fewer than six.
TEST(MenuFlows, EveryStoredPlayerCanBeChosenInTheList)
{
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        StartAs(w, "Player 1");
        w.Do("ten players", [&w] {
            for (int i = 2; i <= 10; ++i)
                user_profiles->AddUser("Player " + std::to_string(i), false);
            w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER);
        });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("all ten", [&w] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            const auto group = list.GetContent().GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
            const velmo::core::rect2f panel = list.GetContent().GetWidget("list_back")->GetRect();
            ASSERT_EQ(group->GetItems().size(), 10u);
            std::vector<velmo::core::rect2f> places;
            for (const auto& item : group->GetItems()) {
                SCOPED_TRACE(item.caption);
                const velmo::core::rect2f r = item.control->GetRect();
                ExpectPlacedApart(r, panel, places, "on no other name");
            }
            EXPECT_FALSE(list.GetContent().GetWidget("ID_NEW")->IsEnabled()) << "six players the game makes";
        });
        w.Shoot("players_list_ten.png");
        w.Do("the tenth", [&w] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            list.SelectUser("Player 10");
            list.SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("chosen", [] { EXPECT_EQ(user_profiles->GetCurUser(), "Player 10"); });
    }));
}

// A file made elsewhere holds fourteen players, more than the list's two
// columns show: the list shows a page at a time, inside its panel, and the
// arrows beside it turn the pages, so that each player is on one page and
// can be chosen.
TEST(MenuFlows, PlayersOfMoreThanAPageAreEachOnAPageTheArrowsTurnTo)
{
    constexpr int players = 14;
    ASSERT_NO_FATAL_FAILURE(RunHeldMenuSteps([](MenuWatcher& w) {
        StartAs(w, "Player 1");
        w.Do("fourteen players", [&w] {
            for (int i = 2; i <= players; ++i)
                user_profiles->AddUser("Player " + std::to_string(i), false);
            w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER);
        });
        w.WaitForState(State::STATE_USER_SELECT);
        auto seen = std::make_shared<std::vector<std::string>>();
        auto arrow = [&w](const char* id) {
            return std::dynamic_pointer_cast<velmo::CGuiControl>(
                w.Menu().GetUserSelectDialog()->GetContent().FindWidget(id));
        };
        // The names a page shows, each inside the panel and on no other
        // name or arrow.
        auto page = [&w, seen, arrow] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            const auto group = list.GetContent().GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
            const velmo::core::rect2f panel = list.GetContent().GetWidget("list_back")->GetRect();
            std::vector<velmo::core::rect2f> places;
            for (const char* id : {"ID_PREV_PAGE", "ID_NEXT_PAGE"}) {
                ASSERT_TRUE(arrow(id)) << id;
                EXPECT_TRUE(IsOpen(arrow(id))) << id << ": more than a page";
                places.push_back(arrow(id)->GetRect());
            }
            ASSERT_EQ(group->GetItems().size(), std::size_t(players)) << "every stored player is in the list";
            std::size_t shown = 0;
            for (const auto& item : group->GetItems()) {
                if (item.control->GetOpenState() != AWidget::OPENED)
                    continue;
                SCOPED_TRACE(item.caption);
                ++shown;
                seen->push_back(item.caption);
                const velmo::core::rect2f r = item.control->GetRect();
                ExpectPlacedApart(r, panel, places, "on no other name or arrow");
            }
            EXPECT_LE(shown, 12u) << "two columns of six";
        };
        w.Do("the first page", [&w, page, arrow] {
            page();
            EXPECT_FALSE(arrow("ID_PREV_PAGE")->IsEnabled()) << "no page before the first";
            EXPECT_EQ(w.Menu().GetUserSelectDialog()->GetSelectedUser(), "Player 1");
        });
        w.Shoot("players_list_first_page.png");
        w.Do("next page", [&w, arrow] { w.Menu().GetUserSelectDialog()->OnControlClick(arrow("ID_NEXT_PAGE").get()); });
        w.Do("the second page", [page, arrow] {
            page();
            EXPECT_FALSE(arrow("ID_NEXT_PAGE")->IsEnabled()) << "no page after the last";
        });
        w.Shoot("players_list_second_page.png");
        w.Do("each player once", [seen] {
            std::vector<std::string> expected;
            for (int i = 1; i <= players; ++i)
                expected.push_back("Player " + std::to_string(i));
            std::vector<std::string> names = *seen;
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
        });
        w.Do("the last", [&w] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            list.SelectUser("Player " + std::to_string(players));
            list.SetResult(CUserSelectDialog::RESULT_OK);
        });
        w.WaitForState(State::STATE_MAIN);
        w.Do("chosen", [] { EXPECT_EQ(user_profiles->GetCurUser(), "Player " + std::to_string(players)); });
        w.Do("the list again", [&w] { w.Menu().GetTopPanel()->SetResult(CTopMenuPanel::RESULT_CHANGE_USER); });
        w.WaitForState(State::STATE_USER_SELECT);
        w.Do("opens on the page of the current player", [&w] {
            CUserSelectDialog& list = *w.Menu().GetUserSelectDialog();
            const auto group = list.GetContent().GetWidget<velmo::CGuiButtonGroup>("ID_USERS");
            const std::string current = "Player " + std::to_string(players);
            EXPECT_EQ(list.GetSelectedUser(), current);
            for (const auto& item : group->GetItems())
                EXPECT_EQ(item.control->GetOpenState() == AWidget::OPENED,
                          item.caption == "Player 13" || item.caption == current)
                    << item.caption;
            list.SetResult(CUserSelectDialog::RESULT_CANCEL);
        });
        w.WaitForState(State::STATE_MAIN);
    }));
}

} // namespace
