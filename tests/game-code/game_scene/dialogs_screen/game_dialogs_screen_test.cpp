// The game scene's mode panels and result dialogs from the built package, in
// the real game's window under Xvfb: the game runs its stages to their end;
// once the menu shows, a watcher builds every panel and
// dialog from "Settings/Scenes/Game/game_dialogs.xml" on a stage of its own,
// gives each the player data it shows, opens it, waits for what it plays
// (the level complete count, the cup and the medal), leaves a screenshot of
// it in screenshots/ (game_dialog_*.png), clicks its way out with the real
// mouse and closes it.
#include "../../shell/real_game_run.h"
#include "../../text_legibility.h"
#include "step_queue.h"
#include "window_pixels.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "objects/xml.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "scenes/game/game_scene/adventure_dialogs.h"
#include "scenes/game/game_scene/blitz_dialogs.h"
#include "scenes/game/game_scene/extras_dialogs.h"
#include "scenes/game/game_scene/mode_top_panels.h"
#include "scenes/game/game_scene/tourney_dialogs.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Brightness;
using velmo::test::Contrast;
using velmo::test::Luminance;
using velmo::test::PushClick;
using velmo::test::ScreenPoint;
using velmo::test::TextBox;
using velmo::test::TextBoxes;

using DialogPtr = std::shared_ptr<velmo::CGuiDialogEx>;

// How one panel or dialog is shown.
struct Showing {
    std::string name;
    const char* element;
    std::function<DialogPtr(const velmo::CXmlNode&)> make;
    // Gives the player data and opens it.
    std::function<void(velmo::CGuiDialogEx&)> open;
    // What it plays before the screenshot; empty: nothing.
    std::function<bool(velmo::CGuiDialogEx&)> ready;
    // The control clicked to leave; empty: a click beside the frame; "-": none.
    std::string exit_id;
    // Frames between what it plays and the shot, for its effects to fade.
    int settle_frames = 40;
};

std::string ShotOf(const std::string& name)
{
    return "game_dialog_" + name + ".png";
}

template <class Dialog>
std::function<DialogPtr(const velmo::CXmlNode&)> Maker()
{
    return [](const velmo::CXmlNode& node) { return std::make_shared<Dialog>(node); };
}

void Opened(velmo::CGuiDialogEx& dialog)
{
    dialog.Open();
}

void PlayMode(int mode, std::int64_t level, int difficulty = BLITZ_DIFFICULTY_NONE)
{
    CUser& user = *user_record;
    user.SetGameMode(mode, difficulty);
    if (difficulty != BLITZ_DIFFICULTY_NONE)
        user.SetBlitzDifficulty(difficulty);
    user.SetLevel(level, mode, 0);
}

// Runs the game until its menu shows, then builds, shows and leaves each
// panel and dialog on the stage.
class DialogsWatcher final : public velmo::test::StageWatcher {
public:
    explicit DialogsWatcher(std::shared_ptr<CGame> game)
        : StageWatcher(game, VELMO_SCREENSHOT_DIR, 15000), game_(std::move(game))
    {
        Script();
    }

    // How long the level-complete dialog's time bar takes to drain.
    float level_complete_drain = 0.0f;
    // The pace of its count, as the player sees it: the bar when the
    // dialog has opened, when the drain starts (the count's step 4), and
    // the loop time from that start until the bar is empty.
    float bar_full = -1.0f;
    float bar_when_opened = -1.0f;
    float bar_when_draining = -1.0f;
    std::int64_t drain_ms = -1;
    std::map<std::string, int> results;
    std::vector<std::string> shown;
    // Each dialog's texts and its frame, as shot.
    std::map<std::string, std::vector<TextBox>> texts;
    std::map<std::string, velmo::core::rect2f> frames;

    static std::string TextProbe(const std::string& dialog, const std::string& id, int n)
    {
        return "text " + dialog + " " + id + " " + std::to_string(n);
    }
    // The luminances of a text's probes in its dialog's shot.
    std::vector<double> TextLuminances(const std::string& dialog, const std::string& id)
    {
        std::vector<double> out;
        for (int n = 0;; ++n) {
            const auto found = pixels.find(ShotOf(dialog) + " " + TextProbe(dialog, id, n));
            if (found == pixels.end())
                return out;
            out.push_back(Luminance(found->second));
        }
    }

private:
    bool GameDone() const override { return game_->GetCurrentSceneId() == SCENE_MENU; }
    // The player, the level and the values the panels read, as the game
    // scene keeps them.
    bool Begin() override
    {
        layout_ = std::make_unique<velmo::CXmlFile>("Settings/Scenes/Game/game_dialogs.xml", false);
        for (const char* value : {"GV_LEVEL_TIME", "GV_LEVEL_TIME_LEFT"})
            if (velmo::engine_values->Find(value) == nullptr)
                velmo::engine_values->Create(value, velmo::core::param(0.0f));
        user_profiles->AddUser("Mira", false);
        user_profiles->SetCurUser("Mira");
        level_ = std::make_unique<velmo::CXmlFile>(
            R"(<Level><Settings play_time="120"/><Field width="8" height="8"/></Level>)", true);
        CreateLevelDepot(level_->SelectNode("/Level"));
        statistics_.time = 71.6f;
        statistics_.time_left = 48.4f;
        statistics_.resources[GV_RESOURCE_1] = 120;
        statistics_.resources[GV_RESOURCE_2] = 85;
        statistics_.resources[GV_RESOURCE_3] = 40;
        // The yield of a city past the level-50 milestone: the widest figures.
        statistics_.prize_resources[GV_RESOURCE_1] = 2580;
        statistics_.prize_resources[GV_RESOURCE_2] = 1835;
        statistics_.prize_resources[GV_RESOURCE_3] = 1715;
        statistics_.bonus_res_type = 3;
        statistics_.bonus_res_amount = 48;
        return true;
    }
    void End() override { DestroyLevelDepot(); }

    // Builds it, opens it on the stage, waits for it and for what it plays,
    // shoots it with a pixel of its frame (of the panel's strip), leaves it
    // and records the result, then closes it.
    void Show(const Showing& showing)
    {
        auto current = std::make_shared<DialogPtr>();
        Do([=] {
            const velmo::CXmlNode node = layout_->SelectNode(std::string("/Dialogs/") + showing.element);
            if (!node.IsValid()) {
                ADD_FAILURE() << "no layout element " << showing.element;
                return;
            }
            *current = showing.make(node);
            (*current)->AttachToContainer(stage_.get());
            showing.open(**current);
        });
        WaitFor([current] { return *current && (*current)->GetOpenState() == AWidget::OPENED; },
                showing.name + " opens");
        if (showing.ready)
            WaitFor([current, ready = showing.ready] { return *current && ready(**current); },
                    showing.name + " plays");
        // What plays has its effect fade before the picture.
        Wait(showing.ready ? showing.settle_frames : 8);
        Do([=] {
            if (!*current)
                return;
            shown.push_back(showing.name);
            const auto frame = (*current)->FindWidget("frame");
            const velmo::core::rect2f r = frame ? frame->GetRect() : velmo::core::rect2f(0, 0, 1024, 72);
            Probes probes{{"frame", {static_cast<int>(r.left) + 6, static_cast<int>((r.top + r.bottom) / 2)}}};
            // Every third pixel of each text's box, for its contrast.
            const std::vector<TextBox> boxes = TextBoxes(**current);
            for (const TextBox& text : boxes) {
                int n = 0;
                for (const auto& point : velmo::test::ProbePoints(text.box, 1024, 768))
                    probes[TextProbe(showing.name, text.id, n++)] = point;
            }
            texts[showing.name] = boxes;
            frames[showing.name] = r;
            TakeShot(ShotOf(showing.name), probes);
        });
        Wait(2);
        if (showing.exit_id != "-")
            Click(current, showing.exit_id);
        Do([=] {
            if (!*current)
                return;
            results[showing.name] = (*current)->GetResult();
            (*current)->ClearResult();
            (*current)->Close();
        });
        WaitFor([current] { return !*current || (*current)->GetOpenState() == AWidget::CLOSED; },
                showing.name + " closes");
        Do([=] {
            if (*current)
                (*current)->DetachFromContainer();
            current->reset();
        });
    }

    // The real mouse moved over the control (or beside the frame, for no
    // id) and clicked.
    void Click(std::shared_ptr<DialogPtr> dialog, const std::string& id)
    {
        if (!id.empty()) {
            ClickOn([dialog] { return std::shared_ptr<velmo::CGuiDialog>(*dialog); }, id);
            return;
        }
        PushClick(
            steps_,
            [dialog]() -> std::optional<ScreenPoint> {
                if (!*dialog)
                    return std::nullopt;
                return ScreenPoint{60, 700};
            },
            id);
    }

    void Script()
    {
        LevelPlayStatistics* statistics = &statistics_;
        const auto value = [](int variable, int amount) { (*user_record->_resources)[variable] = amount; };
        const auto set_time = [](float seconds) {
            velmo::engine_values->Find("GV_LEVEL_TIME")->SetValue(velmo::core::param(seconds));
            velmo::engine_values->Find("GV_LEVEL_TIME_LEFT")->SetValue(velmo::core::param(90.0f - seconds));
        };
        const std::vector<Showing> all = {
            {"blitz_top_panel", "BlitzTopPanel", Maker<CBlitzTopPanel>(),
             [value](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_BLITZ, 13, BLITZ_DIFFICULTY_NORMAL);
                 user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].n_wins = 12;
                 value(GV_SCORE, 18250);
                 auto& panel = static_cast<CBlitzTopPanel&>(d);
                 panel.UpdateDifficultyAndCup();
                 panel.Open();
             },
             {}, "-"},
            {"tourney_top_panel", "TourneyTopPanel", Maker<CTourneyTopPanel>(),
             [set_time](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_TOURNEY, 1);
                 set_time(52.0f);
                 d.Open();
             },
             {}, "-"},
            {"extras_top_panel", "ExtrasTopPanel", Maker<CExtrasTopPanel>(),
             [](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_EXTRAS, 4);
                 d.Open();
             },
             {}, "-"},
            {"adventure_level_complete", "AdventureLevelCompleteDialog", Maker<CAdventureLevelCompleteDialog>(),
             [this, statistics](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_ADVENTURE, 3);
                 auto& dialog = static_cast<CAdventureLevelCompleteDialog&>(d);
                 dialog.Show(statistics);
                 level_complete_drain = dialog.GetDrainTime();
                 bar_full = Bar(dialog);
             },
             [this](velmo::CGuiDialogEx& d) {
                 auto& dialog = static_cast<CAdventureLevelCompleteDialog&>(d);
                 WatchTheDrain(dialog);
                 return dialog.IsFinished();
             },
             "ID_OK"},
            // The same count shot while the bar drains into the bonus.
            {"adventure_level_complete_draining", "AdventureLevelCompleteDialog",
             Maker<CAdventureLevelCompleteDialog>(),
             [statistics](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_ADVENTURE, 3);
                 static_cast<CAdventureLevelCompleteDialog&>(d).Show(statistics);
             },
             [this](velmo::CGuiDialogEx& d) {
                 auto& dialog = static_cast<CAdventureLevelCompleteDialog&>(d);
                 return dialog.GetStep() == 4 && Bar(dialog) < 0.6f * bar_full;
             },
             "-", 0},
            {"adventure_lives_left", "AdventureLivesLeftDialog", Maker<CAdventureLivesLeftDialog>(),
             [value](velmo::CGuiDialogEx& d) {
                 value(GV_LIVES, 3);
                 d.Open();
             },
             {}, ""},
            {"adventure_last_life", "AdventureLivesLeftDialog", Maker<CAdventureLivesLeftDialog>(),
             [value](velmo::CGuiDialogEx& d) {
                 value(GV_LIVES, 1);
                 d.Open();
             },
             {}, ""},
            {"adventure_buy_extra_time", "AdventureBuyExtraTimeDialog", Maker<CAdventureBuyExtraTimeDialog>(),
             [](velmo::CGuiDialogEx& d) {
                 static_cast<CAdventureBuyExtraTimeDialog&>(d).SetOffer(450, 2, 60.0f);
                 d.Open();
             },
             {}, "ID_OK"},
            {"adventure_misericorde", "AdventureMisericordeDialog", Maker<CAdventureMisericordeDialog>(), Opened, {},
             "ID_CANCEL"},
            {"adventure_game_over", "AdventureGameOverDialog", Maker<CAdventureGameOverDialog>(),
             [](velmo::CGuiDialogEx& d) {
                 user_record->_i_epoch = 2;
                 d.Open();
             },
             {}, "ID_OK"},
            {"blitz_restart", "BlitzRestartDialog", Maker<CBlitzRestartDialog>(),
             [](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_BLITZ, 13, BLITZ_DIFFICULTY_NORMAL);
                 user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].start_level = 11;
                 d.Open();
             },
             {}, "ID_CONTINUE"},
            {"blitz_game_over", "BlitzGameOverDialog", Maker<CBlitzGameOverDialog>(),
             [value](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_BLITZ, 28, BLITZ_DIFFICULTY_NORMAL);
                 user_record->_blz_records[BLITZ_DIFFICULTY_NORMAL].n_wins = 27;
                 value(GV_SCORE, 41300);
                 static_cast<CBlitzGameOverDialog&>(d).ShowResult();
                 d.Open();
             },
             {}, "ID_PLAY"},
            {"blitz_cup_gain", "BlitzCupGainDialog", Maker<CBlitzCupGainDialog>(),
             [](velmo::CGuiDialogEx& d) { static_cast<CBlitzCupGainDialog&>(d).Show("GOLD"); },
             [](velmo::CGuiDialogEx& d) {
                 const auto cups = d.GetWidget<velmo::CGuiPageControl>("ID_CUPS");
                 return cups->GetActivePage()->GetWidget("ID_CUP")->GetOpenState() == AWidget::OPENED;
             },
             "ID_OK"},
            {"tourney_level_complete", "TourneyLevelCompleteDialog", Maker<CTourneyLevelCompleteDialog>(),
             [statistics](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_TOURNEY, 1);
                 statistics->time = 52.3f;
                 hiscores_depot->SetTourneyTime(1, 52.3f);
                 static_cast<CTourneyLevelCompleteDialog&>(d).Show(statistics);
             },
             [](velmo::CGuiDialogEx& d) {
                 const auto page = d.GetWidget<velmo::CGuiPageControl>("ID_MEDAL")->GetActivePage();
                 const auto medal = page ? page->FindWidget("ID_MEDAL") : nullptr;
                 return !medal || medal->GetOpenState() == AWidget::OPENED;
             },
             "ID_REPLAY"},
            {"tourney_level_fail", "TourneyLevelFailDialog", Maker<CTourneyLevelFailDialog>(), Opened, {}, "ID_MENU"},
            {"extras_level_complete", "ExtrasLevelCompleteDialog", Maker<CExtrasLevelCompleteDialog>(),
             [statistics](velmo::CGuiDialogEx& d) {
                 PlayMode(GAME_MODE_EXTRAS, 4);
                 statistics->time = 64.2f;
                 statistics->time_left = 35.8f;
                 static_cast<CExtrasLevelCompleteDialog&>(d).Show(statistics);
             },
             {}, "ID_OK"},
            {"extras_game_complete", "ExtrasGameCompleteDialog", Maker<CExtrasGameCompleteDialog>(), Opened, {},
             "ID_OK"},
            {"extras_try_again", "ExtrasTryAgainDialog", Maker<CExtrasTryAgainDialog>(), Opened, {}, ""},
        };
        for (const Showing& showing : all)
            Show(showing);
    }

    std::shared_ptr<CGame> game_;
    std::unique_ptr<velmo::CXmlFile> layout_;
    std::unique_ptr<velmo::CXmlFile> level_;
    static float Bar(CAdventureLevelCompleteDialog& dialog)
    {
        return dialog.GetWidget<velmo::CGuiProgressBar>("ID_TIME_LEFT")->GetShownValue();
    }

    // Called every frame from the dialog's opening to the end of its count.
    void WatchTheDrain(CAdventureLevelCompleteDialog& dialog)
    {
        if (bar_when_opened < 0.0f)
            bar_when_opened = Bar(dialog);
        if (dialog.GetStep() == 4 && bar_when_draining < 0.0f) {
            bar_when_draining = Bar(dialog);
            drain_clock_.start();
        }
        if (bar_when_draining >= 0.0f && drain_ms < 0 && Bar(dialog) == 0.0f)
            drain_ms = drain_clock_.time();
    }

    LevelPlayStatistics statistics_;
    velmo::core::loop_timer drain_clock_;
};

TEST(GameDialogsScreen, EachPanelAndDialogOpensShowsAndLeavesByItsControls)
{
    RealGameRun run;
    std::shared_ptr<DialogsWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    ASSERT_TRUE(watcher->reached_end) << "the game ran its stages to their end";
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"blitz_top_panel", 0},
        {"tourney_top_panel", 0},
        {"extras_top_panel", 0},
        {"adventure_level_complete", CAdventureLevelCompleteDialog::RESULT_OK},
        {"adventure_level_complete_draining", 0},
        {"adventure_lives_left", CAdventureLivesLeftDialog::RESULT_OK},
        {"adventure_last_life", CAdventureLivesLeftDialog::RESULT_OK},
        {"adventure_buy_extra_time", CAdventureBuyExtraTimeDialog::RESULT_OK},
        {"adventure_misericorde", CAdventureMisericordeDialog::RESULT_CANCEL},
        {"adventure_game_over", CAdventureGameOverDialog::RESULT_OK},
        {"blitz_restart", CBlitzRestartDialog::RESULT_CONTINUE},
        {"blitz_game_over", CBlitzGameOverDialog::RESULT_PLAY},
        {"blitz_cup_gain", CBlitzCupGainDialog::RESULT_OK},
        {"tourney_level_complete", CTourneyLevelCompleteDialog::RESULT_REPLAY},
        {"tourney_level_fail", CTourneyLevelFailDialog::RESULT_MENU},
        {"extras_level_complete", CExtrasLevelCompleteDialog::RESULT_OK},
        {"extras_game_complete", CExtrasGameCompleteDialog::RESULT_OK},
        {"extras_try_again", CExtrasTryAgainDialog::RESULT_OK},
    };
    std::vector<std::string> all;
    for (const Case& c : cases)
        all.push_back(c.name);
    EXPECT_EQ(watcher->shown, all);
    // 48.4 s left of 120 fill 40 % of the bar, which its kind drains at 25 % a second.
    EXPECT_NEAR(watcher->level_complete_drain, 40.33f / 25.0f, 0.01f)
        << "the level complete's time bar drains into the bonus at its kind's speed";
    // The count's pace: the bar still holds the time left once the dialog
    // has opened and is read, and until its drain starts; the drain then
    // lasts long enough to be seen (more than a second for 40 %).
    EXPECT_NEAR(watcher->bar_full, 40.33f, 0.01f);
    EXPECT_FLOAT_EQ(watcher->bar_when_opened, watcher->bar_full) << "full when the dialog has opened";
    EXPECT_GT(watcher->bar_when_draining, watcher->bar_full - 2.0f) << "full until its drain (a frame's move at most)";
    EXPECT_GE(watcher->drain_ms, 1000) << "the drain is seen";
    for (const Case& c : cases) {
        EXPECT_EQ(watcher->results[c.name], c.result) << "Verify the result of " << c.name;
        const velmo::test::Rgb frame = watcher->pixels[ShotOf(c.name) + " frame"];
        EXPECT_GT(Brightness(frame), 60) << c.name << "'s frame is drawn: " << velmo::test::Text(frame);
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / ShotOf(c.name))) << c.name;
    }
    // Every text a player reads stands out from its ground (4.5 : 1, the
    // body text's measure) and lies whole inside its dialog's frame.
    for (const Case& c : cases) {
        const velmo::core::rect2f frame = watcher->frames[c.name];
        EXPECT_FALSE(watcher->texts[c.name].empty()) << c.name << " shows texts";
        for (const TextBox& text : watcher->texts[c.name]) {
            const double contrast = Contrast(watcher->TextLuminances(c.name, text.id));
            EXPECT_GE(contrast, velmo::test::body_text_contrast)
                << c.name << ": " << text.id << " stands out from its ground";
            EXPECT_TRUE(velmo::test::Inside(text.box, frame))
                << c.name << ": " << text.id << " " << velmo::test::Text(text.box) << " is cut by its frame";
        }
    }
}

} // namespace
