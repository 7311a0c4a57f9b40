// The game scene on layouts the test writes as loose files, over the
// result dialogs' set-up: the test writes its files and rules, then opens
// the scene, and plays it frame by frame on a fixed step of the loop clock.
#pragma once

#include "dialogs/result_dialogs_fixture.h"

#include "core/timers.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/gamefield/level_desc.h"
#include "user/saved_game.h"
#include "user/user_profiles.h"

#include <cstdint>
#include <memory>

namespace result_dialogs_test {

// The pause dialog's layout: its buttons in a column in the middle.
inline const char* const pause_layout = R"(
    <PauseDialog id="pause" left="0" top="0" width="1024" height="768" order="40">
        <Control type="AREA" id="ID_MENU" left="400" top="200" width="100" height="40"/>
        <Control type="AREA" id="ID_TOURNEY" left="400" top="200" width="100" height="40"/>
        <Control type="AREA" id="ID_BLITZ" left="400" top="200" width="100" height="40"/>
        <Control type="AREA" id="ID_HELP" left="400" top="260" width="100" height="40"/>
        <Control type="AREA" id="ID_RESTART" left="400" top="260" width="100" height="40"/>
        <Control type="AREA" id="ID_BACK" left="400" top="320" width="100" height="40"/>
    </PauseDialog>
)";

// The adventure's top panel: its resources, the menu, city and trophy buttons
// and the life warning, each where a click in the tests can reach it.
inline const char* const top_panel_layout = R"(
    <GameTopPanel id="top" left="0" top="0" width="1024" height="72">
        <Settings><Danger start_time="10" end_time="2" start_period="1" end_period="0.2"/></Settings>
        <Control type="AREA" id="ID_BACK_IMG_GAME" left="0" top="0" width="1024" height="72"/>
        <Control type="AREA" id="ID_BACK_IMG_SHOP" left="0" top="0" width="1024" height="72"/>
        <Control type="IMAGE" id="ID_LIFE_DANGER" left="0" top="0"/>
        <Control type="EMITTER" id="ID_ADD_LIFE" emitter="glow" left="50" top="30"/>
        <Control type="INDICATOR" id="ID_RESOURCE_1" kind="res" value="GV_RESOURCE_1" left="100" top="20"/>
        <Control type="INDICATOR" id="ID_RESOURCE_2" kind="res" value="GV_RESOURCE_2" left="200" top="20"/>
        <Control type="INDICATOR" id="ID_RESOURCE_3" kind="res" value="GV_RESOURCE_3" left="300" top="20"/>
        <Control type="INDICATOR" id="ID_RESOURCE_4" kind="res" value="GV_RESOURCE_4" left="400" top="20"/>
        <Control type="AREA" id="ID_MENU" left="800" top="10" width="100" height="40"/>
        <Control type="AREA" id="ID_SHOW_CITY" left="800" top="10" width="100" height="40"/>
        <Control type="AREA" id="ID_TROPHY_ROOM" left="700" top="10" width="50" height="50"/>
        <Control type="AREA" id="ID_TROPHY_ROOM_NA" left="700" top="10" width="50" height="50"/>
        <Control type="EMITTER" id="ID_TROPHY_ROOM_GLARE" emitter="glow" left="720" top="30"/>
    </GameTopPanel>
)";

// A square level of `side` cells at (400, 200) with a hundred seconds to
// play, a chip on every tile, the top row feeding, and one puzzle tile at
// (2, 2) to clear: the level does not end by itself.
inline LevelDesc PuzzleLevel(int side)
{
    LevelDesc level;
    level.width = side;
    level.height = side;
    level.pos_x = 400.0f;
    level.pos_y = 200.0f;
    level.settings.play_time = 100.0f;
    level.puzzles = {{2, 0.0f}};
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
            CellDesc cell;
            cell.x = x;
            cell.y = y;
            cell.tile.type = 1;
            cell.tile.puzzle_count = x == 2 && y == 2 ? 1 : 0;
            cell.ball.active = true;
            cell.ball.generator = y == 0;
            level.cells.push_back(cell);
        }
    return level;
}

class GameSceneFixture : public ResultDialogs {
protected:
    void TearDown() override
    {
        scene_.reset();
        dialogs_.reset();
        CGameField::GetSettings() = GameFieldSettings{};
        ResultDialogs::TearDown();
    }

    // The shared dialogs and the scene from the files written, the scene
    // opened; the profile keeps the game's saved state, this scene's levels
    // in play with it.
    void OpenScene()
    {
        dialogs_ = std::make_shared<CCommonDialogs>();
        dialogs_->Load(CCommonDialogs::PASS_BOTH);
        scene_ = std::make_shared<CGameScene>(dialogs_);
        scene_->Reset();
        scene_->Open();
        InstallSavedGame(*user_profiles);
    }

    // One frame of the game loop: input, then the update.
    void Frame(float seconds = frame_seconds)
    {
        velmo::core::loop_time::advance(static_cast<std::uint64_t>(seconds * 1000.0f + 0.5f));
        scene_->ProcessInput(seconds);
        scene_->Update(seconds);
        input_.NextFrame();
    }
    CPlayTimer& Timer() { return scene_->GetCurrentLevel()->play_timer; }
    // Runs the clock out: the board stops once idle and reports time over.
    void TimeOver()
    {
        Timer()._time_left = 0.001f;
        for (int i = 0; i < 3600 && !scene_->GetFlow().IsRunning(); ++i)
            Frame();
    }

    std::shared_ptr<CCommonDialogs> dialogs_;
    std::shared_ptr<CGameScene> scene_;
};

} // namespace result_dialogs_test
