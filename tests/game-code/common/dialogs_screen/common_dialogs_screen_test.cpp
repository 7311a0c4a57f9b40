// The shared dialogs from the built package, in the real game's window under
// Xvfb: the game runs its stages to their end (building the dialogs at
// stages 11 and 12); once the menu shows, a watcher moves
// the dialogs into a stage of its own and opens each one, leaves a
// screenshot of it in screenshots/, clicks its way out by the control's id
// with the real mouse, and closes it.
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "forwarding_runnable.h"
#include "window_pixels.h"
#include "window_screenshot.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_page_control.h"
#include "gui/widget_container.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "kernel/input.h"
#include "kernel/window.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::test::PushClickOn;
using velmo::test::PushWait;
using velmo::test::PushWaitFor;
using velmo::AWidget;

// Where the dialogs live while the watcher shows them.
class Stage final : public velmo::AWidgetContainer {
public:
    Stage() : AWidgetContainer(velmo::KEYBOARD_KEYS, velmo::MOUSE_TAKES, OPENED) { SetSize(1024.0f, 768.0f); }

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}
};

// Runs the game until it has no scene left, then plays its own script of
// steps on the shared dialogs, one step a frame until the step says done.
class DialogsWatcher final : public velmo::test::ForwardingRunnable {
public:
    using Step = std::function<bool()>;

    explicit DialogsWatcher(std::shared_ptr<CGame> game) : ForwardingRunnable(game), game_(std::move(game))
    {
        Script();
    }

    void ProcessInput(float dt) override
    {
        if (showing_)
            stage_->ProcessInput(dt);
        else
            ForwardingRunnable::ProcessInput(dt);
    }
    bool Update(float dt) override
    {
        if (!showing_) {
            if (ForwardingRunnable::Update(dt) && game_->GetCurrentSceneId() != SCENE_MENU)
                return true;
            // The stages are over and the menu shows: the dialogs' turn.
            reached_end = true;
            dialogs_ = game_->GetCommonDialogs();
            if (!dialogs_)
                return false;
            stage_ = std::make_shared<Stage>();
            dialogs_->SetScene(stage_.get());
            showing_ = true;
        }
        stage_->Update(dt);
        if (steps_.empty()) {
            dialogs_->SetScene(nullptr);
            return false;
        }
        if (steps_.front()())
            steps_.pop_front();
        return true;
    }
    void Render() override
    {
        if (!showing_) {
            ForwardingRunnable::Render();
            return;
        }
        stage_->Render();
        if (!shot_.empty()) {
            velmo::kernel_impl::COglGraphics::Instance()->FlushBatch();
            velmo::test::SaveWindowPng(fs::path(VELMO_SCREENSHOT_DIR) / shot_);
            for (const auto& [name, point] : probes_)
                pixels[shot_ + " " + name] = velmo::test::WindowPixel(point.first, point.second);
            probes_.clear();
            shot_.clear();
        }
    }

    bool reached_end = false;
    std::map<std::string, int> results;
    std::map<std::string, velmo::test::Rgb> pixels;
    std::vector<std::string> opened;

private:
    // Opens the dialog, waits for it to stand open, shoots it, clicks the
    // control `exit_id` and records the result under `name`, then closes
    // it.  `before` prepares the dialog, `probes` are pixels to read back.
    void Show(const std::string& name, std::function<std::shared_ptr<velmo::CGuiDialogEx>()> dialog,
              const std::string& exit_id, std::function<void(velmo::CGuiDialogEx&)> before = {},
              std::map<std::string, std::pair<int, int>> probes = {})
    {
        auto current = std::make_shared<std::shared_ptr<velmo::CGuiDialogEx>>();
        steps_.push_back([=] {
            *current = dialog();
            if (!*current) {
                ADD_FAILURE() << name << " was not built";
                return true;
            }
            if (before)
                before(**current);
            (*current)->Open();
            return true;
        });
        WaitFor([current] { return (*current) && (*current)->GetOpenState() == AWidget::OPENED; }, name + " opens");
        Wait(3);
        steps_.push_back([=] {
            if (*current)
                opened.push_back(name);
            shot_ = "common_" + name + ".png";
            probes_ = probes;
            return true;
        });
        Wait(2);
        Click(current, exit_id);
        steps_.push_back([=] {
            if (!*current)
                return true;
            results[name] = (*current)->GetResult();
            (*current)->ClearResult();
            (*current)->Close();
            return true;
        });
        WaitFor([current] { return !(*current) || (*current)->GetOpenState() == AWidget::CLOSED; }, name + " closes");
    }

    // The real mouse moved over the control and clicked.
    void Click(std::shared_ptr<std::shared_ptr<velmo::CGuiDialogEx>> dialog, const std::string& id)
    {
        PushClickOn(steps_, [dialog] { return std::shared_ptr<velmo::CGuiDialog>(*dialog); }, id);
    }
    void Wait(int frames) { PushWait(steps_, frames); }
    void WaitFor(std::function<bool()> done, std::string what)
    {
        PushWaitFor(steps_, std::move(done), std::move(what), 600);
    }

    void Script()
    {
        steps_.push_back([] {
            CUser& user = *user_record;
            user.SetGameMode(GAME_MODE_ADVENTURE, 0);
            user.AddValue(GV_RESOURCE_1, 1250);
            user.AddValue(GV_RESOURCE_2, 380);
            user.AddValue(GV_RESOURCE_3, 75);
            user.AddValue(GV_SCORE, 48200);
            user.AddValue(GV_LIVES, 3);
            user._i_epoch = 2;
            return true;
        });
        Show("top_panel", [this] { return dialogs_->GetTopPanel(); }, "ID_MENU",
             [](velmo::CGuiDialogEx& d) { static_cast<CAdventureTopPanel&>(d).SetupForShopScene(); },
             {{"frame", {10, 36}}});
        Show("pause", [this] { return dialogs_->GetPauseDialog(); }, "ID_BACK",
             [](velmo::CGuiDialogEx& d) { static_cast<CPauseDialog&>(d).SetGameMode(GAME_MODE_ADVENTURE); },
             {{"frame", {290, 384}}});
        Show("help", [this] { return dialogs_->GetHelpDialog(); }, "ID_NEXT_PAGE", {}, {{"picture", {512, 290}}});
        Show("help_back", [this] { return dialogs_->GetHelpDialog(); }, "ID_BACK");
        Show("epochs", [this] { return dialogs_->GetEpochSelector(); }, "ID_EPOCH_2_B",
             [](velmo::CGuiDialogEx& d) { static_cast<CEpochSelectorDialog&>(d).SetMode(0); },
             {{"passed", {128, 290}}, {"current", {384, 290}}, {"to_come", {640, 340}}});
        Show("info_hint", [this] { return dialogs_->GetHintDialog(HINT_INFO, 2, {}); }, "ID_OK", {},
             {{"scroll", {300, 300}}});
        Show("city_hint", [this] { return dialogs_->GetHintDialog(HINT_CITY, 1, {}); }, "ID_OK");
        Show("game_mode_hint", [this] { return dialogs_->GetHintDialog(HINT_GAMEMODE, 1, {}); }, "ID_OK");
        // Aimed at a point low in the middle: the panel stands above it with
        // the bottom-left arrow on it.
        Show("arrow_hint", [this] { return dialogs_->GetHintDialog(HINT_ARROW, 1, {512, 600, 512, 640}); },
             "ID_CONTINUE", {}, {{"arrow", {512, 590}}});
    }

    std::shared_ptr<CGame> game_;
    std::shared_ptr<CCommonDialogs> dialogs_;
    std::shared_ptr<Stage> stage_;
    bool showing_ = false;
    std::deque<Step> steps_;
    std::string shot_;
    std::map<std::string, std::pair<int, int>> probes_;
};

int Brightness(const velmo::test::Rgb& p)
{
    return p.r + p.g + p.b;
}

TEST(CommonDialogsScreen, EachDialogOpensShowsAndClosesByItsIds)
{
    RealGameRun run;
    std::shared_ptr<DialogsWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    ASSERT_TRUE(watcher->reached_end) << "the game ran its stages to their end";
    const std::vector<std::string> all = {"top_panel", "pause", "help", "help_back", "epochs", "info_hint",
                                          "city_hint", "game_mode_hint", "arrow_hint"};
    EXPECT_EQ(watcher->opened, all);
    struct Case {
        const char* dialog;
        int result;
    };
    const Case cases[] = {
        {"top_panel", CAdventureTopPanel::RESULT_MENU},
        {"pause", CPauseDialog::RESULT_BACK},
        {"help", 0}, // the next page turns, it does not leave
        {"help_back", CHelpDialog::RESULT_BACK},
        {"epochs", CEpochSelectorDialog::RESULT_PLAY},
        {"info_hint", CInfoHintDialog::RESULT_OK},
        {"city_hint", CInfoHintDialog::RESULT_OK},
        {"game_mode_hint", CInfoHintDialog::RESULT_OK},
        {"arrow_hint", CArrowHintDialog::RESULT_CONTINUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watcher->results[c.dialog], c.result) << "Verify the result of " << c.dialog;
    for (const auto& [probe, pixel] : watcher->pixels)
        EXPECT_GT(Brightness(pixel), 60) << probe << " is drawn: " << velmo::test::Text(pixel);
    for (const auto& name : all)
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / ("common_" + name + ".png"))) << name;
}

} // namespace
