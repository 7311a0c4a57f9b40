// The first start as a new player makes it, in the real game's window under
// Xvfb on the built package, from an empty save folder: the splash and the
// loading give way to the menu, which asks for a name; the name is typed
// with real key events and confirmed with Enter; PLAY (a real click) shows
// the intro, Escape skips it, the epoch selector opens; its PLAY leads to
// the first level's board, whose pause menu leads back to the menu; the
// options come and go, EXIT and OK end the game.  A second start lands in
// the menu with that player.  Each step leaves a screenshot (menu_*.png) in
// screenshots/.
#include "../menu_watcher.h"
#include "temp_folder.h"
#include "window_pixels.h"

#include "controls/screen_fader.h"
#include "game_options.h"
#include "game_types.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/intro_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/chips_field.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Rgb;
using State = CMenuScene::MenuState;

// Mean of r + g + b over a grid of the window's pixels inside the rectangle.
int Brightness(int left, int top, int right, int bottom)
{
    // Samples every 8th pixel along both axes, so the full 1024 by 768 window gives 128 by 96, or
    // 12288 reads, instead of every pixel.
    long sum = 0, count = 0;
    for (int y = top; y < bottom; y += 8)
        for (int x = left; x < right; x += 8) {
            const Rgb p = velmo::test::WindowPixel(x, y);
            sum += p.r + p.g + p.b;
            ++count;
        }
    // Integer division truncates the mean, so a result of 90 covers any mean from 90 up to just
    // under 91.
    return static_cast<int>(sum / count);
}

// Walks the whole tree under root and returns the first match in iteration order, or an empty path
// if none; callers treat empty as not found.
fs::path FindFile(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

// A null pointer counts as not open, so a wait on a dialog the game has not created yet keeps
// waiting and does not dereference null.
bool IsOpen(const std::shared_ptr<AWidget>& widget)
{
    return widget && widget->GetOpenState() == AWidget::OPENED;
}

// EXIT, a look at the question, OK; the game then ends by itself.
void ExitSteps(MenuWatcher& w, std::map<std::string, int>& looks)
{
    // The panel is handed over as a lambda that looks it up through Menu() when called, not as a
    // pointer taken now.
    w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_EXIT");
    w.Then("exit dialog", [&w] { return IsOpen(w.Menu().GetExitDialog()); });
    w.Wait(20);
    // Records under the shot's name in the caller's map, so both starts add their exit brightness
    // to the same looks.
    w.Shoot("menu_exit.png", [&looks](const std::string& name) { looks[name] = Brightness(0, 0, 1024, 768); });
    w.Click([&w] { return w.Menu().GetExitDialog().get(); }, "ID_OK");
    // The condition is never true, so this step stays waiting until the game closes itself after
    // OK.
    w.Then("the game ends", [] { return false; });
}

TEST(MenuScreen, AFirstStartNamesThePlayerPlaysAndExitsAndTheSecondStartKnowsThem)
{
    // Both starts share this run, so the second sees the profiles.xml, config.xml and log.html
    // that the first wrote under Home().
    RealGameRun run;
    std::map<std::string, int> looks; // brightness of each screenshot
    auto look = [&looks](const std::string& name) { looks[name] = Brightness(0, 0, 1024, 768); };
    std::string player_after_enter;
    // The defaults -1, 0 and false cannot pass the checks, so a step that never ran shows up as a
    // failed expectation.
    int mode_in_epochs = -1;
    int name_row_lit = 0;
    bool level_in_play = false;
    GameOptions options_at_exit;
    std::uint64_t board_cells = 0;
    std::shared_ptr<MenuWatcher> first;
    // Stops the test here if a step failed fatally, before the checks below read values the steps
    // never filled.
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, first, [&](MenuWatcher& w) {
        w.WaitForState(State::STATE_FIRST_USER);
        // Waits for the dim fader to finish so the shot shows the fully dimmed menu; the later
        // check that menu_main.png is brighter depends on it.
        w.Then("dimmed", [&w] { return !w.Menu().GetDimFader()->IsFading(); });
        w.Wait(20);
        w.Shoot("menu_first_player.png", look);
        w.Type("Zoe");
        w.Wait(10);
        // Besides the whole window, measures the name edit's own rectangle, which holds the typed
        // text at this point.
        w.Shoot("menu_name_typed.png", [&](const std::string& name) {
            look(name);
            const auto edit = w.Menu().GetNewUserDialog()->GetContent().GetWidget("ID_USER_NAME");
            const velmo::core::rect2f r = edit->GetRect();
            // The rect2f edges are floats and are truncated toward zero to whole pixel
            // coordinates.
            name_row_lit = Brightness(static_cast<int>(r.left), static_cast<int>(r.top),
                                      static_cast<int>(r.right), static_cast<int>(r.bottom));
        });
        // Enter confirms the name; the menu should then reach STATE_MAIN with the new player as
        // the current user.
        w.Key(SDL_SCANCODE_RETURN);
        w.WaitForState(State::STATE_MAIN);
        w.Do("player", [&] { player_after_enter = user_profiles->GetCurUser(); });
        w.Wait(30);
        w.Shoot("menu_main.png", look);
        w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_PLAY");
        w.Then("intro", [&w] { return IsOpen(w.Game().GetCommonDialogs()->GetIntroDialog()); });
        w.Wait(240);
        w.Shoot("menu_intro.png", look);
        // Escape skips the intro; the wait then expects the epoch selector's state.
        w.Key(SDL_SCANCODE_ESCAPE);
        w.WaitForState(State::STATE_EPOCHS);
        w.Wait(60);
        // Read while the epoch selector is open; the check after the run expects adventure mode.
        w.Do("mode", [&] { mode_in_epochs = user_record->_game_mode; });
        w.Shoot("menu_epochs.png", look);
        w.Click([&w] { return w.Game().GetCommonDialogs()->GetEpochSelector().get(); }, "ID_PLAY");
        w.In(SCENE_GAME);
        // The level counts as ready only when playing, no flow is running and the time panel is
        // open.
        w.Then("the level", [&w] {
            const CGameScene& scene = w.Scene<CGameScene>();
            return scene.GetState() == GAME_STATE_PLAYING && !scene.GetFlow().IsRunning() &&
                   IsOpen(scene.GetTimePanel());
        });
        // Hints are closed before the board is read and shot, so the screenshot shows the board.
        w.CloseLevelHints();
        w.Do("board", [&] {
            const CGameScene& scene = w.Scene<CGameScene>();
            // Asks whether level 0 of adventure mode is in play, the level this PLAY should start.
            level_in_play = user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0);
            board_cells = scene.GetField()->GetModel().Chips().GetCellCount();
        });
        w.Wait(30);
        w.Shoot("menu_level.png", look);
        w.Click([&w] { return w.Scene<CGameScene>().GetTimePanel().get(); }, "ID_MENU");
        w.Then("pause", [&w] {
            const CGameScene& scene = w.Scene<CGameScene>();
            return scene.GetState() == GAME_STATE_PAUSE && !scene.GetFlow().IsRunning() &&
                   IsOpen(w.Game().GetCommonDialogs()->GetPauseDialog());
        });
        w.Wait(10);
        w.Shoot("menu_level_pause.png", look);
        // The pause dialog's ID_MENU leaves the game scene; the next two steps wait for the menu
        // scene and its main state.
        w.Click([&w] { return w.Game().GetCommonDialogs()->GetPauseDialog().get(); }, "ID_MENU");
        w.In(SCENE_MENU);
        w.WaitForState(State::STATE_MAIN);
        w.Wait(30);
        w.Shoot("menu_back_from_level.png", look);
        w.Click([&w] { return w.Menu().GetBottomPanel().get(); }, "ID_OPTIONS");
        w.WaitForState(State::STATE_OPTIONS);
        w.Wait(20);
        // This copy of the options is checked after the run against the config.xml written at
        // exit.
        w.Do("options", [&] { options_at_exit = w.Game().GetOptionsHost().GetOptions(); });
        w.Shoot("menu_options.png", look);
        w.Click([&w] { return w.Menu().GetOptionsDialog().get(); }, "ID_BACK");
        w.WaitForState(State::STATE_MAIN);
        ExitSteps(w, looks);
    }));

    EXPECT_EQ(player_after_enter, "Zoe") << "the name typed, confirmed with Enter";
    EXPECT_EQ(mode_in_epochs, GAME_MODE_ADVENTURE);
    EXPECT_TRUE(level_in_play) << "PLAY in the epoch selector starts the first level";
    EXPECT_GT(board_cells, 0u);
    for (const char* name : {"menu_first_player.png", "menu_name_typed.png", "menu_main.png", "menu_intro.png",
                             "menu_epochs.png", "menu_level.png", "menu_level_pause.png", "menu_back_from_level.png",
                             "menu_options.png", "menu_exit.png"})
        EXPECT_EQ(looks.count(name), 1u) << name;
    // The thresholds apply to Brightness's mean of r + g + b, not to a single channel.
    EXPECT_GT(looks["menu_level.png"], 60) << "the board, lit";
    EXPECT_GT(looks["menu_main.png"], 90) << "the city at dusk behind the panels";
    EXPECT_GT(looks["menu_main.png"], looks["menu_first_player.png"]) << "the name is asked over a dimmed menu";
    EXPECT_GT(name_row_lit, 0);

    const fs::path log = FindFile(run.Home(), "log.html");
    ASSERT_FALSE(log.empty());
    const std::string text = velmo::test::ReadWholeFile(log.string());
    EXPECT_NE(text.find("Switch to scene Menu"), std::string::npos);
    EXPECT_NE(text.find("Switch to scene Game"), std::string::npos);
    // rfind takes the last goodbye, which the row checks below must find at the end of the log.
    const auto bye = text.rfind("All seems ok. Bye.");
    ASSERT_NE(bye, std::string::npos);
    // The goodbye is the game's last line; only the log's own closing line follows.
    const auto last_row = text.rfind("<Table");
    // The last "<Table" starts the final row, and that row must hold "Log off.".
    EXPECT_NE(text.find("Log off.", last_row), std::string::npos);
    // If any game row followed the goodbye, its "<Table" would lie between bye and the last row,
    // and the previous "<Table" found from last_row - 1 would come after bye.
    EXPECT_LT(text.rfind("<Table", last_row - 1), bye) << text.substr(bye);
    EXPECT_NE(text.find("Scene 2 stopped with result 0"), std::string::npos) << "EXIT and OK end the game";
    const fs::path profiles = FindFile(run.Home(), "profiles.xml");
    ASSERT_FALSE(profiles.empty());
    EXPECT_NE(velmo::test::ReadWholeFile(profiles.string()).find("Zoe"), std::string::npos)
        << "the new player is saved at the exit";
    const fs::path config = FindFile(run.Home(), "config.xml");
    ASSERT_FALSE(config.empty());
    const std::string options = velmo::test::ReadWholeFile(config.string());
    // Each option becomes an attribute string, for example music_volume 70 gives mus_vol="70" and
    // a true custom_cursor gives custom_cursor="1".
    for (const std::string& option :
         {"mus_vol=\"" + std::to_string(options_at_exit.music_volume) + "\"",
          "snd_vol=\"" + std::to_string(options_at_exit.sound_volume) + "\"",
          std::string("custom_cursor=\"") + (options_at_exit.custom_cursor ? "1" : "0") + "\""})
        EXPECT_NE(options.find(option), std::string::npos) << "the options the game had: " << options;

    // The second start: straight into the menu, with the player of the first.
    std::string player_second;
    // Latched: once any poll sees STATE_FIRST_USER it stays true, even if the menu moves on to
    // STATE_MAIN afterwards.
    bool asked_again = false;
    std::shared_ptr<MenuWatcher> second;
    ASSERT_NO_FATAL_FAILURE(RunMenuSteps(run, second, [&](MenuWatcher& w) {
        w.Then("main menu", [&] {
            // The condition is polled repeatedly, so the latch catches a name prompt shown only
            // briefly before the main menu.
            asked_again = asked_again || w.Menu().GetState() == State::STATE_FIRST_USER;
            // Besides STATE_MAIN, a running menu flow must have finished.
            return !w.Menu().IsFlowRunning() && w.Menu().GetState() == State::STATE_MAIN;
        });
        w.Do("player", [&] { player_second = user_profiles->GetCurUser(); });
        w.Wait(30);
        w.Shoot("menu_second_start.png", look);
        // Runs the exit again; the new menu_exit.png value replaces the first start's in looks.
        ExitSteps(w, looks);
    }));
    EXPECT_FALSE(asked_again);
    // The player comes back from the profile saved at the first exit.
    EXPECT_EQ(player_second, "Zoe");
    EXPECT_EQ(looks.count("menu_second_start.png"), 1u);
}

} // namespace
