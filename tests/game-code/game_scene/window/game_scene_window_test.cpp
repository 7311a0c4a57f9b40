// The game scene in the real game's window under Xvfb, from the built
// package: the game goes from the splash straight into an adventure level
// (the developers' start), and the mouse plays it through SDL events: two
// swaps, a bonus taken from the bonus panel and used on the board, the
// pause opened from the time panel, the help opened from the pause and
// closed again; then the developer key F9 completes the level, the result
// dialog counts, ID_OK hurries and closes it, and (the first epoch is far
// from built) the game goes on to the shop, which writes the profile with
// the shop as the adventure's place.  Screenshots of the scene, the held
// bonus, the pause, the help, the counting result and the shop go to
// screenshots/.
#include "../../gamefield/board_fixture.h"
#include "../../shell/real_game_run.h"
#include "forwarding_runnable.h"
#include "sdl_input.h"
#include "wait_limit.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "core/timers.h"
#include "gui/gui_page_control.h"
#include "game.h"
#include "game_types.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/shop/shop_scene.h"
#include "scenes/splash/splash_scene.h"
#include "systems/values.h"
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
using gamefield_test::ValidMove;
using velmo::test::PushButton;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

velmo::core::point2f Centre(const AWidget& widget)
{
    return {widget.GetLeft() + widget.GetWidth() / 2.0f, widget.GetTop() + widget.GetHeight() / 2.0f};
}

class SceneWatcher : public velmo::test::ForwardingRunnable {
public:
    explicit SceneWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        // The developers' start: the game scene after the splash.
        game_->SetFirstScene(SCENE_GAME);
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
        // The script steps at most sixty times a second, as on a 60 Hz
        // display: its waits count those steps however fast frames come
        // (a screen that changes little draws hundreds a second).
        since_step_ += dt;
        if (since_step_ >= step_seconds) {
            since_step_ = 0.0f;
            ++frames;
            if (release_in > 0 && --release_in == 0)
                PushButton(false, int(release_at.x), int(release_at.y));
            if (key_up_in > 0 && --key_up_in == 0)
                velmo::test::PushKey(SDL_SCANCODE_F9, false);
            Script();
        }
        const bool going = ForwardingRunnable::Update(dt);
        if (!going)
            ended_in_scene = game_->GetCurrentSceneId();
        // Bounded by loop time and frames both (see WaitLimit): an idle
        // machine runs hundreds of frames a second, a loaded one a few.
        if (script_limit_.Passed()) {
            ADD_FAILURE() << "the script did not end (step " << step << "; " << script_limit_.Spent() << ")";
            return false;
        }
        return going && !done;
    }

    void Render() override
    {
        ForwardingRunnable::Render();
        if (!shot.empty()) {
            if (!velmo::test::DrawnForReading())
                return;
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot);
            shots.push_back(shot);
            shot.clear();
        }
    }

    CGameScene* Scene() const { return dynamic_cast<CGameScene*>(game_->GetCurrentScene().get()); }

    void Click(const velmo::core::point2f& p)
    {
        SDL_WarpMouseInWindow(velmo::test::GameWindow(), int(p.x), int(p.y));
        PushButton(true, int(p.x), int(p.y));
        release_at = p;
        release_in = 3;
    }

    void Script()
    {
        if (wait > 0) {
            --wait;
            return;
        }
        if (const auto* splash = dynamic_cast<const CSplashScene*>(game_->GetCurrentScene().get())) {
            // Skip the splash pages.
            if (splash->GetPhase() == CSplashScene::PHASE_PAGES && frames % 30 == 0)
                Click({512.0f, 384.0f});
            return;
        }
        if (game_->GetCurrentSceneId() == SCENE_SHOP) {
            ScriptInShop();
            return;
        }
        CGameScene* scene = Scene();
        if (scene == nullptr)
            return;
        if (scene->GetState() == GAME_STATE_HINT) {
            TakeHint(*scene);
            return;
        }
        CGameField& field = *scene->GetField();
        const bool playing = scene->GetState() == GAME_STATE_PLAYING && field.IsIdle() &&
                             field.GetPendingSwap(0).IsEmpty() && release_in == 0;
        CCommonDialogs& dialogs = *scene->GetCommonDialogs();
        switch (step) {
        case 0: // the level is open
            if (!playing || !scene->GetBonusPanel() || scene->GetBonusPanel()->GetOpenState() != AWidget::OPENED)
                return;
            entered = true;
            profile_before = FileBytes(GetProfilesPath());
            shot = "game_scene_level.png";
            wait = 5;
            step = 1;
            return;
        case 1:
        case 3: { // a swap by two clicks
            if (!playing)
                return;
            std::tie(a, b) = ValidMove(field.GetModel());
            if (a < 0)
                return;
            moves_before = field.GetStatistics().n_matches;
            Click(field.GetModel().GetGrid().Center(a));
            wait = 8;
            ++step;
            return;
        }
        case 2:
        case 4:
            Click(field.GetModel().GetGrid().Center(b));
            wait = 10;
            ++step;
            return;
        case 5: // both swaps matched; a full hammer comes into play
            if (!playing)
                return;
            swaps_matched = field.GetStatistics().n_matches >= moves_before + 1;
            user_record->SetValueAvailable(GV_BONUS_HAMMER);
            user_record->AddValue(GV_BONUS_HAMMER, 1000);
            wait = 20;
            step = 6;
            return;
        case 6: { // the ready button is taken
            const auto button = scene->GetBonusPanel()->GetWidget("ID_BTN_01");
            if (button->GetOpenState() != AWidget::OPENED)
                return;
            bonus_ready_seen = true;
            Click(Centre(*button));
            hints_at_click = hints_taken;
            wait = 12;
            step = 7;
            return;
        }
        case 7: // and held over the board
            if (field.GetHeldBonus() != 0) {
                // A tutorial that came up with the click took it: click again.
                if (hints_taken != hints_at_click)
                    step = 6;
                return;
            }
            bonus_held = true;
            SDL_WarpMouseInWindow(velmo::test::GameWindow(), int(field.GetModel().GetGrid().Center(0).x),
                                  int(field.GetModel().GetGrid().Center(0).y));
            wait = 20;
            step = 8;
            return;
        case 8:
            shot = "game_scene_bonus.png";
            uses_before = field.GetStatistics().bonus_uses.size();
            Click(field.GetModel().GetGrid().Center(field.GetModel().GetGrid().Index(2, 2)));
            wait = 10;
            step = 9;
            return;
        case 9: // the hammer struck; the pause opens from the time panel
            if (!playing)
                return;
            bonus_used = field.GetStatistics().bonus_uses.size() > uses_before;
            Click(Centre(*scene->GetTimePanel()->GetWidget("ID_MENU")));
            step = 10;
            return;
        case 10:
            if (scene->GetState() != GAME_STATE_PAUSE)
                return;
            pause_seen = true;
            shot = "game_scene_pause.png";
            wait = 5;
            step = 11;
            return;
        case 11:
            Click(Centre(*dialogs.GetPauseDialog()->GetWidget("ID_HELP")));
            step = 12;
            return;
        case 12:
            if (scene->GetState() != GAME_STATE_HELP)
                return;
            help_seen = true;
            shot = "game_scene_help.png";
            wait = 5;
            step = 13;
            return;
        case 13:
            Click(Centre(*dialogs.GetHelpDialog()->GetWidget("ID_BACK")));
            step = 14;
            return;
        case 14: // back in play: the developer key ends the level
            if (!playing)
                return;
            back_in_play = true;
            velmo::test::PushKey(SDL_SCANCODE_F9, true);
            key_up_in = 3;
            step = 15;
            return;
        case 15: { // the result dialog counts
            const auto dialog = std::dynamic_pointer_cast<CAdventureLevelCompleteDialog>(
                scene->GetModeDialog("AdventureLevelCompleteDialog"));
            if (!dialog || dialog->GetOpenState() != AWidget::OPENED || !dialog->IsStarted() || dialog->GetStep() < 2)
                return;
            counting_seen = true;
            shot = "game_scene_result.png";
            wait = 5;
            step = 16;
            return;
        }
        case 16: { // ID_OK hurries the count and closes the dialog after it
            const auto dialog = scene->GetModeDialog("AdventureLevelCompleteDialog");
            Click(Centre(*dialog->GetWidget("ID_OK")));
            step = 17;
            return;
        }
        case 17: // the scene fades out to the shop
            return;
        default:
            done = true;
            return;
        }
    }

    // A hint of the level: the first one is pictured and its page and the
    // clock then noted; each is closed with its button.
    void TakeHint(CGameScene& scene)
    {
        const auto hint = scene.GetHintDialog();
        if (!hint || hint->GetOpenState() != AWidget::OPENED || release_in > 0)
            return;
        if (first_hint_page < 0) {
            const auto pages = hint->GetWidget<velmo::CGuiPageControl>("ID_HINTS");
            first_hint_page = pages ? static_cast<long>(pages->GetActiveIndex()) : -2;
            time_left_at_first_hint = scene.GetField()->GetStatistics().time_left;
            level_time = level_depot.exists() ? level_depot->GetPlayTime() : 0.0f;
            shot = "game_scene_tutorial.png";
            wait = 5;
            return;
        }
        ++hints_taken;
        const auto button = hint->FindWidget("ID_CONTINUE") ? hint->GetWidget("ID_CONTINUE") : hint->GetWidget("ID_OK");
        if (button)
            Click(Centre(*button));
        wait = 20;
    }

    // After the level the scene gives way to the shop: the epoch's city is not built yet.
    void ScriptInShop()
    {
        const auto* in_shop = dynamic_cast<const CShopScene*>(game_->GetCurrentScene().get());
        if (in_shop != nullptr && in_shop->GetState() == CShopScene::STATE_HINT && release_in == 0) {
            const auto& hint = in_shop->GetHintDialog();
            if (hint && hint->GetOpenState() == AWidget::OPENED && hint->GetWidget("ID_OK")) {
                Click(Centre(*hint->GetWidget("ID_OK")));
                wait = 20;
            }
            return;
        }
        if (step == 18 && shot.empty())
            done = true; // the shop's picture is taken
        if (step != 17)
            return;
        if (!shop_entered_) {
            shop_entered_ = true;
            went_to_shop = user_record->_adv_cur_scene == 1 && !user_record->IsLevelPlaying(GAME_MODE_ADVENTURE, 0);
            profile_after = FileBytes(GetProfilesPath());
        }
        // The shop's entry ends idle, once its fade from black is over and its panels stand open.
        const auto* shop = dynamic_cast<const CShopScene*>(game_->GetCurrentScene().get());
        if (shop != nullptr && shop->GetState() == CShopScene::STATE_IDLE) {
            shot = "game_scene_shop.png";
            step = 18;
        } else if (shop_entry_limit_.Passed()) {
            ADD_FAILURE() << "the shop never stood idle after its fade-in (state "
                          << (shop != nullptr ? shop->GetState() : -1) << "; " << shop_entry_limit_.Spent() << ")";
            done = true;
        }
    }

    static constexpr float step_seconds = 1.0f / 60.0f;
    float since_step_ = 0.0f;
    int frames = 0; // script steps
    int step = 0;
    int wait = 0;
    std::int64_t a = -1, b = -1;
    std::int64_t moves_before = 0;
    std::size_t uses_before = 0;
    velmo::core::point2f release_at;
    int release_in = 0;
    int key_up_in = 0;
    std::string shot;
    std::vector<std::string> shots;
    bool entered = false, swaps_matched = false, bonus_ready_seen = false, bonus_held = false, bonus_used = false;
    bool pause_seen = false, help_seen = false, back_in_play = false, counting_seen = false;
    bool went_to_shop = false, done = false;
    long first_hint_page = -1;
    float time_left_at_first_hint = 0.0f, level_time = 0.0f;
    int hints_taken = 0;
    int hints_at_click = 0;
    std::string profile_before, profile_after;
    int ended_in_scene = -1;

private:
    std::shared_ptr<CGame> game_;
    bool cheats_on_ = false;
    velmo::test::WaitLimit script_limit_{240 * 1000};
    // From the shop's first frame.
    bool shop_entered_ = false;
    velmo::test::WaitLimit shop_entry_limit_{30 * 1000};
};

TEST(GameSceneWindow, PlaysALevelWithTheMouseAndGoesOnToTheNext)
{
    RealGameRun run;
    std::shared_ptr<SceneWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher));

    EXPECT_TRUE(watcher->entered) << "the game scene opened its level (step " << watcher->step << ")";
    EXPECT_TRUE(watcher->swaps_matched) << "two swaps by the mouse made lines";
    EXPECT_TRUE(watcher->bonus_ready_seen) << "the full hammer showed its button";
    EXPECT_TRUE(watcher->bonus_held) << "a click on the button took the bonus";
    EXPECT_TRUE(watcher->bonus_used) << "a click on the board used it";
    EXPECT_TRUE(watcher->pause_seen);
    EXPECT_TRUE(watcher->help_seen);
    EXPECT_TRUE(watcher->back_in_play) << "the help's back button resumed play";
    EXPECT_TRUE(watcher->counting_seen) << "the result dialog counted";
    EXPECT_TRUE(watcher->went_to_shop) << "the shop follows the level (step " << watcher->step << ")";
    EXPECT_FALSE(watcher->profile_after.empty()) << "the profile was written";
    EXPECT_NE(watcher->profile_after, watcher->profile_before) << "the profile holds the progress";
    EXPECT_EQ(watcher->ended_in_scene, -1) << "the game ran until the test ended it";
    // The first level starts with its tutorial: the goal first, before the clock has run.
    EXPECT_EQ(watcher->first_hint_page, 3) << "the goal's page (the plates to break)";
    EXPECT_GT(watcher->level_time, 0.0f);
    EXPECT_GE(watcher->time_left_at_first_hint, watcher->level_time - 2.0f) << "the clock ran before the goal showed";
    EXPECT_GE(watcher->hints_taken, 2) << "the goal and then how to swap";
    const std::vector<std::string> expected = {"game_scene_level.png", "game_scene_tutorial.png", "game_scene_bonus.png", "game_scene_pause.png",
                                               "game_scene_help.png", "game_scene_result.png",
                                               "game_scene_shop.png"};
    EXPECT_EQ(watcher->shots, expected);
}

} // namespace
