// The blitz in the real game's window under Xvfb, from the built package:
// the developers' start goes from the splash into a level of the mode
// chosen for a fresh player.  A blitz level is won with the
// developer key F9 and the next level of the run opens on the same clock;
// F8 then empties the clock, the run's game over shows and its menu button
// leaves.  Afterwards hiscores.xml holds the blitz run.  Screenshots go to
// screenshots/game_blitz_*.png.
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "core/param.h"
#include "game.h"
#include "game_types.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/play_timer.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/splash/splash_scene.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::PushButton;

// Reads the whole file as raw bytes; a file that cannot be opened leaves the stream failed, so the
// result is an empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Centre of a widget's box, e.g. left 100, width 200, top 50, height 40 gives (200, 70).
velmo::core::point2f Centre(const AWidget& widget)
{
    return {widget.GetLeft() + widget.GetWidth() / 2.0f, widget.GetTop() + widget.GetHeight() / 2.0f};
}

// Drives the real game frame by frame: Update advances pending key and mouse releases, then Script
// picks the next input, and Render saves any screenshot that a step asked for.
class ModeWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit ModeWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        // The run begins at the game scene; cheats are switched on only when the engine values
        // exist and hold a use_cheats entry.
        game_->SetFirstScene(SCENE_GAME);
        if (velmo::engine_values.is_available())
            if (velmo::CGameValue* cheats = velmo::engine_values->Find("use_cheats"))
                cheats->SetValue(velmo::core::param(1));
    }

    // The loop ends when the forwarded game stops, when the game scene has left RUNNING with a
    // result, or after 20000 frames as a guard against a stuck script.
    bool Update(float dt) override
    {
        ++frames;
        // Each countdown releases its press on the frame it reaches zero, so a press set to 3 is
        // let go on the third following Update.
        if (release_in > 0 && --release_in == 0)
            PushButton(false, int(release_at.x), int(release_at.y));
        if (key_up_in > 0 && --key_up_in == 0)
            velmo::test::PushKey(key_down, false);
        Script();
        const bool going = ForwardingRunnable::Update(dt);
        // Only counted once step is above 0, so a scene that stops before the blitz has started
        // does not count as the run's exit.
        if (CGameScene* scene = Scene(); scene != nullptr && scene->GetRunState() != velmo::AScene::RUNNING &&
                                         step > 0)
            left_with = scene->GetResult();
        return going && left_with == -1 && frames < 20000;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (!shot.empty()) {
            // Pending batched draws are flushed first so that the saved PNG holds this frame's
            // picture; the name is then cleared so each request gives exactly one file.
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot);
            shots.push_back(shot);
            shot.clear();
        }
    }

    CGameScene* Scene() const { return dynamic_cast<CGameScene*>(game_->GetCurrentScene().get()); }

    void Click(const velmo::core::point2f& p)
    {
        // The cursor is moved before the press so the button sees the pointer over it; release_in
        // schedules the matching release.
        SDL_WarpMouseInWindow(velmo::test::GameWindow(), int(p.x), int(p.y));
        PushButton(true, int(p.x), int(p.y));
        release_at = p;
        release_in = 3;
    }

    // A developer key, pressed for three frames.
    void Key(SDL_Scancode key)
    {
        key_down = key;
        velmo::test::PushKey(key, true);
        key_up_in = 3;
    }

    // The player and the mode, before the splash hands over.
    void ChooseMode()
    {
        // Runs once, and only after both user services exist, so the blitz mode is set before the
        // splash hands over to the game scene.
        if (mode_chosen || !user_profiles.exists() || !user_record.exists())
            return;
        user_profiles->AddUser("Player", true);
        user_profiles->SetCurUser("Player");
        user_record->SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
        user_record->StartBlitz(false, BLITZ_DIFFICULTY_EASY);
        mode_chosen = true;
    }

    bool Playing(CGameScene& scene) const
    {
        // The field must be idle, no press may still be held, and the time panel must be fully
        // open before the next scripted input counts as landing in play.
        return scene.GetState() == GAME_STATE_PLAYING && scene.GetField()->IsIdle() && release_in == 0 &&
               key_up_in == 0 && scene.GetTimePanel()->GetOpenState() == AWidget::OPENED;
    }

    bool DialogOpen(CGameScene& scene, const char* name) const
    {
        const auto dialog = scene.GetModeDialog(name);
        return dialog && dialog->GetOpenState() == AWidget::OPENED;
    }

    void Script()
    {
        // After a screenshot step, wait holds the script back for 10 frames so the shot is taken
        // and the scene settles.
        if (wait > 0) {
            --wait;
            return;
        }
        if (const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get())) {
            ChooseMode();
            // Clicks the screen centre every 30 frames to page through the splash.
            if (splash->GetPhase() == CSplashScene::PHASE_PAGES && frames % 30 == 0)
                Click({512.0f, 384.0f});
            return;
        }
        CGameScene* scene = Scene();
        if (scene == nullptr)
            return;
        Blitz(*scene);
    }

    void Blitz(CGameScene& scene)
    {
        switch (step) {
        case 0:
            if (!Playing(scene))
                return;
            // Kept so step 2 can tell that exactly one level was gained.
            level_before = user_record->GetLevel(0, 0);
            shot = "game_blitz_level.png";
            wait = 10;
            step = 1;
            return;
        case 1: // a win: the next level follows in place
            // The clock is read just before the win so it can be compared with the next level's
            // clock.
            time_before = scene.GetCurrentLevel()->play_timer._time_left;
            Key(SDL_SCANCODE_F9);
            step = 2;
            return;
        case 2:
            // Waits for the level counter to go from, e.g., 3 to 4 and for play to be ready again.
            if (user_record->GetLevel(0, 0) != level_before + 1 || !Playing(scene))
                return;
            time_after = scene.GetCurrentLevel()->play_timer._time_left;
            shot = "game_blitz_next_level.png";
            wait = 10;
            step = 3;
            return;
        case 3: // the clock runs out: the run is over
            Key(SDL_SCANCODE_F8);
            step = 4;
            return;
        case 4:
            if (!DialogOpen(scene, "BlitzGameOverDialog"))
                return;
            result_seen = true;
            shot = "game_blitz_result.png";
            wait = 10;
            step = 5;
            return;
        case 5:
            // Presses the game over dialog's menu button at its centre; the scene's result then
            // ends the loop in Update.
            Click(Centre(*scene.GetModeDialog("BlitzGameOverDialog")->GetWidget("ID_MENU")));
            step = 6;
            return;
        default:
            return;
        }
    }

    bool mode_chosen = false;
    int frames = 0;
    int step = 0;
    int wait = 0;
    velmo::core::point2f release_at;
    int release_in = 0;
    int key_up_in = 0;
    SDL_Scancode key_down = SDL_SCANCODE_F9;
    std::string shot;
    std::vector<std::string> shots;
    std::int64_t level_before = 0;
    float time_before = 0.0f, time_after = 0.0f;
    bool result_seen = false;
    // -1 means the game scene has not yet left with a result.
    int left_with = -1;

private:
    std::shared_ptr<CGame> game_;
};

// The high scores file the run wrote in the save folder.
std::string FindHiscores(const std::string& home)
{
    // Returns the first hiscores.xml found anywhere under the folder, or an empty string when
    // there is none.
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "hiscores.xml")
            return FileBytes(entry.path().string());
    return {};
}

TEST(ModeFlowsWindow, ABlitzRunGoesOnOneClockAndEndsInTheHighScores)
{
    RealGameRun run;
    std::shared_ptr<ModeWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));
    EXPECT_EQ(watcher->step, 6) << "the script ran to its end";
    // A 5 second tolerance allows for the frames between reading the clock and the next level
    // opening.
    EXPECT_NEAR(watcher->time_after, watcher->time_before, 5.0f) << "the next level kept the run's clock";
    EXPECT_TRUE(watcher->result_seen) << "the game over showed";
    EXPECT_EQ(watcher->left_with, CGameScene::RESULT_MENU);
    const std::string hiscores = FindHiscores(run.Home());
    // The table counts the single win from F9.
    EXPECT_NE(hiscores.find("n_wins=\"1\""), std::string::npos) << "the run's win is in the table:\n" << hiscores;
    const std::vector<std::string> expected = {"game_blitz_level.png", "game_blitz_next_level.png",
                                               "game_blitz_result.png"};
    // The order of the names also checks the order in which the steps ran.
    EXPECT_EQ(watcher->shots, expected);
}

} // namespace
