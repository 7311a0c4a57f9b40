// The blitz, the tourney and the extras in the real game's window under
// Xvfb, from the built package: the developers' start goes from the splash
// into a level of the mode chosen for a fresh player, the developer keys
// end the level (F9 wins it, F8 empties the clock) and the mouse answers
// the result dialog.
//
//   blitz:   a won level goes on to the next of the run, F8 ends the run and
//            its game over leaves for the menu; the run's win is in the
//            high scores.
//   tourney: the won level shows its result with the medal, whose menu
//            button leaves; the level's time is in the high scores.
//   extras:  the won level shows its result, whose OK opens the next level.
//   adventure: the clock run out with nothing to buy time with loses a
//            life: the notice stands beside the left panels, over the
//            run-out clock, and its click replays the level on a full clock.
//
// Hints of the levels' rules are closed with their buttons as they come.
// Every wait is on a state of the game; the whole script is bounded by
// loop time.  Screenshots of each mode's panels in play and of its result
// go to screenshots/game_<mode>_panel.png and game_<mode>_result.png.
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "window_screenshot.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "core/timers.h"
#include "game.h"
#include "game_types.h"
#include "gui/gui_page_control.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/play_timer.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/game_scene/tourney_dialogs.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/splash/splash_scene.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Step;

constexpr std::int64_t script_limit_ms = 240 * 1000;
// Frames a developer key's press is given to be taken before it is made again.
constexpr int key_retry_frames = 10;

struct ModeCase {
    const char* name;
    int mode;
    const char* top_panel; // null: the common top panel
    const char* result_dialog;
};

const ModeCase mode_cases[] = {
    {"blitz", GAME_MODE_BLITZ, "BlitzTopPanel", "BlitzGameOverDialog"},
    {"tourney", GAME_MODE_TOURNEY, "TourneyTopPanel", "TourneyLevelCompleteDialog"},
    {"extras", GAME_MODE_EXTRAS, "ExtrasTopPanel", "ExtrasLevelCompleteDialog"},
    {"adventure", GAME_MODE_ADVENTURE, nullptr, "AdventureLivesLeftDialog"},
};

void PrintTo(const ModeCase& mode, std::ostream* out)
{
    *out << mode.name;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The high scores file the run wrote in its save folder.
std::string FindHiscores(const std::string& home)
{
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "hiscores.xml")
            return FileBytes(entry.path());
    return {};
}

// The mode the next run plays (the run makes its watcher from the game alone).
const ModeCase* next_mode = nullptr;

// The player's row in the file's section `section` ("Blitz", "Tourney"), or
// nothing.
std::string PlayerRow(const std::string& hiscores, const std::string& section)
{
    const std::size_t begin = hiscores.find("<" + section + ">");
    const std::size_t end = hiscores.find("</" + section + ">");
    const std::size_t row = hiscores.find("name=\"Player\"", begin);
    if (begin == std::string::npos || end == std::string::npos || row == std::string::npos || row > end)
        return {};
    const std::size_t from = hiscores.rfind('<', row);
    return hiscores.substr(from, hiscores.find('>', row) + 1 - from);
}

class ModeWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit ModeWatcher(std::shared_ptr<CGame> game)
        : ForwardingRunnable(game), game_(std::move(game)), mode_(*next_mode)
    {
        // The developers' start: the game scene after the splash.
        game_->SetFirstScene(SCENE_GAME);
        Script();
    }

    // Cheats on (the developer keys) before the game reads the option in
    // its first frame; the start-up options exist once the game has started.
    void ProcessInput(float dt) override
    {
        if (!cheats_on_)
            cheats_on_ = SwitchCheatsOn();
        ForwardingRunnable::ProcessInput(dt);
    }

    bool Update(float dt) override
    {
        // Bounded by loop time and frames both (see WaitLimit): an idle
        // machine runs several hundred frames a second through the same
        // waits, a loaded one a few.
        if (script_limit_.Passed()) {
            ADD_FAILURE() << mode_.name << ": the script did not end (" << script_limit_.Spent()
                          << "); waiting for " << waiting_for_ << "\n"
                          << (Scene() != nullptr ? Describe(*Scene()) : std::string("not in the game scene"));
            return false;
        }
        if (const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get()))
            InSplash(*splash);
        else if (Scene() != nullptr && TakeHint(*Scene()))
            ++hints_taken;
        else if (!steps_.empty() && Scene() != nullptr && steps_.front()())
            steps_.pop_front();
        const bool in_game = Scene() != nullptr;
        const bool going = ForwardingRunnable::Update(dt);
        if (in_game && Scene() == nullptr)
            left_for = game_->GetCurrentSceneId();
        return going && !steps_.empty();
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (!shot_.empty()) {
            if (!velmo::test::DrawnForReading())
                return;
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot_);
            shots.push_back(shot_);
            shot_.clear();
        }
    }

    std::vector<std::string> shots;
    // The scene that followed the game scene, if it was left.
    int left_for = -1;
    bool panel_seen = false, next_level_seen = false, result_seen = false, medal_shown = false;
    float time_before_win = 0.0f, time_after_win = 0.0f;
    std::int64_t level_after = -1;
    int hints_taken = 0;
    // The adventure's lost level: the clock's share of its time while the
    // notice was up and after the replay began, and whether the notice's
    // frame lay over a left panel.
    bool notice_seen = false, notice_over_panels = true;
    float clock_under_notice = -1.0f, clock_at_replay = -1.0f;
    int lives_after = -1;

private:
    CGameScene* Scene() const { return dynamic_cast<CGameScene*>(game_->GetCurrentScene().get()); }

    // The player and the mode, chosen before the splash hands over as the
    // menu chooses them.  Only once the profiles' state is installed (the
    // high scores open last): the profile loaded then would otherwise
    // replace the record, and the direct start would play the adventure.
    void InSplash(const CSplashScene& splash)
    {
        if (!mode_chosen_ && hiscores_depot.exists()) {
            user_profiles->AddUser("Player", true);
            user_profiles->SetCurUser("Player");
            switch (mode_.mode) {
            case GAME_MODE_BLITZ:
                user_record->SetGameMode(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
                user_record->StartBlitz(false, BLITZ_DIFFICULTY_EASY);
                break;
            case GAME_MODE_TOURNEY:
                user_record->SetGameMode(GAME_MODE_TOURNEY, 0);
                user_record->ResetTourney(1);
                break;
            case GAME_MODE_ADVENTURE:
                user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
                user_record->StartAdventure();
                break;
            default:
                user_record->SetGameMode(GAME_MODE_EXTRAS, 0);
                user_record->StartExtras();
                break;
            }
            mode_chosen_ = true;
        }
        // The pages are skipped by clicks, twice a second of loop time.
        if (button_down_) {
            velmo::test::PushButton(false, 512, 384);
            button_down_ = false;
        } else if (splash.GetPhase() == CSplashScene::PHASE_PAGES &&
                   (!skip_clock_.is_running() || skip_clock_.time() > 500)) {
            skip_clock_.restart();
            velmo::test::PushButton(true, 512, 384);
            button_down_ = true;
        }
    }

    // A hint on show is closed with its button: pressed once it stands
    // open, released in the next frame.  True while a hint is handled.
    bool TakeHint(CGameScene& scene)
    {
        if (hint_button_down_) {
            velmo::test::PushButton(false, int(hint_click_.x), int(hint_click_.y));
            hint_button_down_ = false;
            return true;
        }
        const auto& hint = scene.GetHintDialog();
        if (scene.GetState() != GAME_STATE_HINT || !hint || !Open(hint))
            return false;
        const auto button = hint->FindWidget("ID_CONTINUE") ? hint->GetWidget("ID_CONTINUE") : hint->GetWidget("ID_OK");
        if (!button)
            return false;
        hint_click_ = {button->GetLeft() + button->GetWidth() / 2.0f, button->GetTop() + button->GetHeight() / 2.0f};
        SDL_WarpMouseInWindow(velmo::test::GameWindow(), int(hint_click_.x), int(hint_click_.y));
        velmo::test::PushButton(true, int(hint_click_.x), int(hint_click_.y));
        hint_button_down_ = true;
        return false;
    }

    // ---- steps ----

    void WaitUntil(std::function<bool(CGameScene&)> done, std::string what)
    {
        steps_.push_back([this, done = std::move(done), what = std::move(what)] {
            waiting_for_ = what;
            return done(*Scene());
        });
    }

    void Do(std::function<void(CGameScene&)> action)
    {
        steps_.push_back([this, action = std::move(action)] {
            action(*Scene());
            return true;
        });
    }

    void Shoot(const std::string& name)
    {
        steps_.push_back([this, name] {
            shot_ = name;
            return true;
        });
        // The picture is taken in the frame's drawing.
        steps_.push_back([this] { return shot_.empty(); });
    }

    // A developer key pressed while the level plays and let go in the next
    // frame, until the scene took it: the keys work in play only, and a
    // press while a hint stands (the board's reminders come after a while
    // without a move, which slow steps reach sooner) is not seen.  A press
    // not taken within a few frames is made again.
    void Key(SDL_Scancode key, std::function<bool(CGameScene&)> taken, std::string what)
    {
        auto frames_since_press = std::make_shared<int>(-1);
        steps_.push_back([this, key, frames_since_press, taken = std::move(taken), what = std::move(what)] {
            waiting_for_ = what;
            CGameScene& scene = *Scene();
            if (*frames_since_press == 0)
                velmo::test::PushKey(key, false);
            if (*frames_since_press >= 0)
                ++*frames_since_press;
            if (*frames_since_press > 0 && taken(scene))
                return true;
            if ((*frames_since_press < 0 || *frames_since_press > key_retry_frames) &&
                scene.GetState() == GAME_STATE_PLAYING && !scene.GetFlow().IsRunning()) {
                velmo::test::PushKey(key, true);
                *frames_since_press = 0;
            }
            return false;
        });
    }

    void ClickOn(const char* dialog, const std::string& id)
    {
        velmo::test::PushClickOn(
            steps_, [this, dialog]() -> std::shared_ptr<velmo::CGuiDialog> {
                return Scene() != nullptr ? Scene()->GetModeDialog(dialog) : nullptr;
            },
            id);
    }

    static bool Open(const std::shared_ptr<AWidget>& widget)
    {
        return widget && widget->GetOpenState() == AWidget::OPENED;
    }

    // In play with the board and every panel open and no fader at work.
    static bool Playing(CGameScene& scene)
    {
        return scene.GetState() == GAME_STATE_PLAYING && !scene.GetFlow().IsRunning() && scene.GetField()->IsIdle() &&
               Open(scene.GetField()) && Open(scene.GetTimePanel()) && Open(scene.GetBonusPanel()) &&
               Open(scene.GetTopPanel()) && !scene.GetBlackFader()->IsFading() && !scene.GetDimFader()->IsFading();
    }

    static std::string Describe(CGameScene& scene)
    {
        const auto state = [](const std::shared_ptr<AWidget>& widget) {
            return widget ? std::to_string(static_cast<int>(widget->GetOpenState())) : std::string("none");
        };
        return "mode " + std::to_string(user_record->_game_mode) + ", state " + std::to_string(scene.GetState()) + ", flow " +
               std::to_string(scene.GetFlow().IsRunning() ? scene.GetFlow().stage : -1) + ", board idle " +
               std::to_string(scene.GetField()->IsIdle()) + ", board " + state(scene.GetField()) + ", time panel " +
               state(scene.GetTimePanel()) + ", bonus panel " + state(scene.GetBonusPanel()) + ", top panel " +
               state(scene.GetTopPanel()) + ", faders " + std::to_string(scene.GetBlackFader()->IsFading()) +
               std::to_string(scene.GetDimFader()->IsFading());
    }

    bool ResultShown(CGameScene& scene) const
    {
        const auto dialog = scene.GetModeDialog(mode_.result_dialog);
        if (!Open(dialog) || scene.GetDimFader()->IsFading())
            return false;
        if (const auto tourney = std::dynamic_pointer_cast<CTourneyLevelCompleteDialog>(dialog)) {
            // The medal appears a moment after the dialog.
            const auto medals = std::dynamic_pointer_cast<velmo::CGuiPageControl>(tourney->FindWidget("ID_MEDAL"));
            const auto medal = medals && medals->GetActivePage() ? medals->GetActivePage()->FindWidget("ID_MEDAL")
                                                                 : nullptr;
            return tourney->IsMedalStarted() && (!medal || Open(medal));
        }
        return true;
    }

    void Script()
    {
        const std::string mode = mode_.name;
        WaitUntil(
            [this](CGameScene& scene) {
                return Playing(scene) && (mode_.top_panel == nullptr ||
                                          scene.GetModeDialog(mode_.top_panel) == scene.GetTopPanel());
            },
                  "the level in play with the mode's panel");
        Do([this](CGameScene&) { panel_seen = true; });
        Shoot("game_" + mode + "_panel.png");
        if (mode_.mode == GAME_MODE_ADVENTURE) {
            ScriptLostLevel();
            return;
        }
        if (mode_.mode == GAME_MODE_BLITZ) {
            // A win: the next level of the run opens on the same clock.
            auto level = std::make_shared<std::int64_t>();
            Do([this, level](CGameScene& scene) {
                *level = user_record->GetLevel(0, 0);
                time_before_win = scene.GetCurrentLevel()->play_timer._time_left;
            });
            Key(SDL_SCANCODE_F9, [](CGameScene& scene) { return scene.GetField()->GetStopReason() != FIELD_PLAYING; },
                "the win taken");
            WaitUntil([level](CGameScene& scene) { return user_record->GetLevel(0, 0) == *level + 1 && Playing(scene); },
                      "the run's next level in play");
            // The run is to end on this level's clock: the last chance,
            // which the emptied clock would fire, is spent (its strikes
            // may win the level, which would make the run's length luck).
            Do([this](CGameScene& scene) {
                next_level_seen = true;
                time_after_win = scene.GetCurrentLevel()->play_timer._time_left;
                user_record->AddValue(GV_BONUS_LASTCHANCE, -user_record->GetValue(GV_BONUS_LASTCHANCE));
            });
            Key(
                SDL_SCANCODE_F8,
                [](CGameScene& scene) { return scene.GetCurrentLevel()->play_timer._time_left <= 0.0f; },
                "the clock emptied");
        } else {
            Key(SDL_SCANCODE_F9, [](CGameScene& scene) { return scene.GetField()->GetStopReason() != FIELD_PLAYING; },
                "the win taken");
        }
        WaitUntil([this](CGameScene& scene) { return ResultShown(scene); }, std::string(mode_.result_dialog) + " shown");
        Do([this](CGameScene& scene) {
            result_seen = true;
            if (const auto tourney =
                    std::dynamic_pointer_cast<CTourneyLevelCompleteDialog>(scene.GetModeDialog(mode_.result_dialog)))
                medal_shown = tourney->IsMedalStarted();
        });
        Shoot("game_" + mode + "_result.png");
        if (mode_.mode == GAME_MODE_EXTRAS) {
            ClickOn(mode_.result_dialog, "ID_OK");
            WaitUntil([](CGameScene& scene) { return user_record->GetLevel(0, 0) == 2 && Playing(scene); },
                      "the next extras level in play");
            Do([this](CGameScene&) { level_after = user_record->GetLevel(0, 0); });
        } else {
            ClickOn(mode_.result_dialog, "ID_MENU");
            // The run ends as the menu shows.
            WaitUntil([](CGameScene&) { return false; }, "the menu");
        }
    }

    // The adventure's clock runs out with no resource to buy time: a life is
    // lost, the notice says so over the run-out clock, its click replays.
    void ScriptLostLevel()
    {
        Do([](CGameScene& scene) { scene.GetCurrentLevel()->play_timer._time_left = 0.0f; });
        WaitUntil([this](CGameScene& scene) { return ResultShown(scene); }, "the notice of the life lost");
        Do([this](CGameScene& scene) {
            notice_seen = result_seen = true;
            clock_under_notice = scene.GetCurrentLevel()->play_timer.GetFraction();
            const auto frame = scene.GetModeDialog(mode_.result_dialog)->FindWidget("frame");
            const velmo::core::rect2f r = frame ? frame->GetRect() : velmo::core::rect2f();
            notice_over_panels = !frame;
            // What shows of a panel is its frame (the panel's own rectangle is empty).
            const auto over = [&r](const std::shared_ptr<AWidget>& panel_frame) {
                const velmo::core::rect2f p = panel_frame ? panel_frame->GetRect() : velmo::core::rect2f();
                return !panel_frame ||
                       (r.left < p.right && p.left < r.right && r.top < p.bottom && p.top < r.bottom);
            };
            notice_over_panels = notice_over_panels || over(scene.GetTimePanel()->FindWidget("frame")) ||
                                 over(scene.GetBonusPanel()->FindWidget("frame"));
        });
        Shoot("game_adventure_lost.png");
        ClickOn(mode_.result_dialog, "click");
        WaitUntil([](CGameScene& scene) { return Playing(scene); }, "the level replayed");
        Do([this](CGameScene& scene) {
            clock_at_replay = scene.GetCurrentLevel()->play_timer.GetFraction();
            lives_after = user_record->GetValue(GV_LIVES);
        });
    }

    std::shared_ptr<CGame> game_;
    const ModeCase& mode_;
    bool cheats_on_ = false;
    bool mode_chosen_ = false;
    bool button_down_ = false;
    velmo::test::WaitLimit script_limit_{script_limit_ms};
    velmo::core::loop_timer skip_clock_;
    std::deque<Step> steps_;
    std::string waiting_for_ = "the game scene";
    std::string shot_;
    bool hint_button_down_ = false;
    velmo::core::point2f hint_click_;
};

class ModeLevelsWindow : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeLevelsWindow, OneLevelIsPlayedIntoItsResult)
{
    const ModeCase& mode = GetParam();
    next_mode = &mode;
    RealGameRun run;
    std::shared_ptr<ModeWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));

    EXPECT_TRUE(watcher->panel_seen) << "the level opened with the mode's panel";
    EXPECT_TRUE(watcher->result_seen) << mode.result_dialog << " showed";
    const std::vector<std::string> expected = {
        std::string("game_") + mode.name + "_panel.png",
        std::string("game_") + mode.name + (mode.mode == GAME_MODE_ADVENTURE ? "_lost.png" : "_result.png")};
    EXPECT_EQ(watcher->shots, expected);
    const std::string hiscores = FindHiscores(run.Home());
    switch (mode.mode) {
    case GAME_MODE_BLITZ:
        EXPECT_TRUE(watcher->next_level_seen) << "a win opened the run's next level";
        EXPECT_NEAR(watcher->time_after_win, watcher->time_before_win, 5.0f) << "the next level kept the run's clock";
        EXPECT_EQ(watcher->left_for, SCENE_MENU);
        EXPECT_NE(PlayerRow(hiscores, "Blitz").find("n_wins=\"1\""), std::string::npos)
            << "the run's win is in the table:\n"
            << hiscores;
        break;
    case GAME_MODE_TOURNEY:
        EXPECT_TRUE(watcher->medal_shown) << "the result showed its medal";
        EXPECT_EQ(watcher->left_for, SCENE_MENU);
        EXPECT_NE(PlayerRow(hiscores, "Tourney").find("time="), std::string::npos)
            << "the level's time is in the table:\n"
            << hiscores;
        break;
    case GAME_MODE_ADVENTURE:
        EXPECT_TRUE(watcher->notice_seen) << "the notice of the life lost showed";
        EXPECT_FALSE(watcher->notice_over_panels) << "the notice lies beside the time and bonus panels";
        EXPECT_EQ(watcher->clock_under_notice, 0.0f) << "the clock stays run out while the notice is up";
        EXPECT_GT(watcher->clock_at_replay, 0.9f) << "the replay starts on a full clock";
        EXPECT_EQ(watcher->lives_after, 4) << "one of the five lives lost";
        EXPECT_GE(watcher->hints_taken, 1) << "the first level's tutorial came and was closed";
        EXPECT_EQ(watcher->left_for, -1) << "the scene played on";
        break;
    default:
        EXPECT_EQ(watcher->level_after, 2) << "OK opened the next extras level";
        EXPECT_EQ(watcher->left_for, -1) << "the scene played on";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeLevelsWindow, testing::ValuesIn(mode_cases),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace
