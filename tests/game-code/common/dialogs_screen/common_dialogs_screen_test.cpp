// The shared dialogs from the built package, in the real game's window under
// Xvfb: the game runs its stages to their end (building the dialogs at
// stages 11 and 12); once the menu shows, a watcher moves
// the dialogs into a stage of its own and opens each one, leaves a
// screenshot of it in screenshots/, clicks its way out by the control's id
// with the real mouse, and closes it.
#include "../../shell/real_game_run.h"
#include "../../text_legibility.h"
#include "step_queue.h"
#include "window_pixels.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_button.h"
#include "gui/gui_dialog_ex.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "resources/texture_cache.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/epoch_selector_dialog.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Brightness;

// Runs the game until its menu shows, then plays its own script of steps
// on the shared dialogs, moved onto the stage.
class DialogsWatcher final : public velmo::test::StageWatcher {
public:
    explicit DialogsWatcher(std::shared_ptr<CGame> game)
        : StageWatcher(game, VELMO_SCREENSHOT_DIR, 10000), game_(std::move(game))
    {
        Script();
    }

    std::map<std::string, int> results;
    std::vector<std::string> opened;
    std::map<std::string, bool> help_pages_held;
    // The caption of the pause's one shown way out (menu, tourney or blitz),
    // by the name of the pause's showing.
    std::map<std::string, std::string> way_out_captions;
    // The heading of each help page turned to, by its number from 1.
    std::map<int, std::string> help_headings;
    // Each showing's texts as shot, its frame and its OK button (empty
    // without one).
    std::map<std::string, std::vector<velmo::test::TextBox>> texts;
    std::map<std::string, velmo::core::rect2f> frames;
    std::map<std::string, velmo::core::rect2f> ok_buttons;

private:
    bool GameDone() const override { return game_->GetCurrentSceneId() == SCENE_MENU; }
    bool Begin() override
    {
        dialogs_ = game_->GetCommonDialogs();
        if (!dialogs_)
            return false;
        dialogs_->SetScene(stage_.get());
        return true;
    }
    void End() override { dialogs_->SetScene(nullptr); }

    // Opens the dialog, waits for it to stand open, shoots it, clicks the
    // control `exit_id` and records the result under `name`, then closes
    // it.  `before` prepares the dialog, `probes` are pixels to read back.
    void Show(const std::string& name, std::function<std::shared_ptr<velmo::CGuiDialogEx>()> dialog,
              const std::string& exit_id, std::function<void(velmo::CGuiDialogEx&)> before = {},
              std::map<std::string, std::pair<int, int>> probes = {})
    {
        auto current = std::make_shared<std::shared_ptr<velmo::CGuiDialogEx>>();
        Do([=] {
            *current = dialog();
            if (!*current) {
                ADD_FAILURE() << name << " was not built";
                return;
            }
            if (before)
                before(**current);
            (*current)->Open();
        });
        WaitFor([current] { return (*current) && (*current)->GetOpenState() == AWidget::OPENED; }, name + " opens");
        Wait(3);
        Do([=] {
            if (*current) {
                opened.push_back(name);
                texts[name] = velmo::test::TextBoxes(**current);
                if (const auto frame = (*current)->FindWidget("frame"))
                    frames[name] = frame->GetRect();
                if (const auto ok = (*current)->FindWidget("ID_OK"))
                    ok_buttons[name] = ok->GetRect();
            }
            TakeShot("common_" + name + ".png", probes);
        });
        Wait(2);
        ClickOn([current] { return std::shared_ptr<velmo::CGuiDialog>(*current); }, exit_id);
        Do([=] {
            if (!*current)
                return;
            results[name] = (*current)->GetResult();
            (*current)->ClearResult();
            (*current)->Close();
        });
        WaitFor([current] { return !(*current) || (*current)->GetOpenState() == AWidget::CLOSED; }, name + " closes");
    }

    // The help turned to its third and fourth pages (the gold plates, the
    // city), each shot, with the heading its page shows recorded.
    void ShowHelpPages()
    {
        const auto help = [this] { return std::shared_ptr<velmo::CGuiDialog>(dialogs_->GetHelpDialog()); };
        Do([this] { dialogs_->GetHelpDialog()->Open(); });
        WaitFor([this] { return dialogs_->GetHelpDialog()->GetOpenState() == AWidget::OPENED; }, "the help opens");
        ClickOn(help, "ID_NEXT_PAGE");
        for (int page = 3; page <= 4; ++page) {
            ClickOn(help, "ID_NEXT_PAGE");
            Wait(12);
            Do([this, page] {
                const auto pages = dialogs_->GetHelpDialog()->GetWidget<velmo::CGuiPageControl>("ID_PAGES");
                const auto heading = pages && pages->GetActivePage()
                                         ? std::dynamic_pointer_cast<velmo::CGuiLabel>(
                                               pages->GetActivePage()->FindWidget("heading"))
                                         : nullptr;
                help_headings[page] = heading ? heading->GetLabel().GetText() : std::string();
                TakeShot("common_help_" + std::to_string(page) + ".png", {});
            });
        }
        ClickOn(help, "ID_BACK");
        Do([this] {
            dialogs_->GetHelpDialog()->ClearResult();
            dialogs_->GetHelpDialog()->Close();
        });
        WaitFor([this] { return dialogs_->GetHelpDialog()->GetOpenState() == AWidget::CLOSED; }, "the help closes");
    }

    static bool HelpPagesHeld() { return velmo::rm_texture_cache->IsLoaded("gui_help_pages", 0); }

    void Script()
    {
        Do([] {
            CUser& user = *user_record;
            user.SetGameMode(GAME_MODE_ADVENTURE, 0);
            user.AddValue(GV_RESOURCE_1, 1250);
            user.AddValue(GV_RESOURCE_2, 380);
            user.AddValue(GV_RESOURCE_3, 75);
            user.AddValue(GV_SCORE, 48200);
            user.AddValue(GV_LIVES, 3);
            user._i_epoch = 2;
        });
        Show("top_panel", [this] { return dialogs_->GetTopPanel(); }, "ID_MENU",
             [](velmo::CGuiDialogEx& d) { static_cast<CAdventureTopPanel&>(d).SetupForShopScene(); },
             {{"frame", {10, 36}}});
        // The pause in each mode, the adventure again last (the one pause
        // serves every mode in turn).
        const std::pair<const char*, int> pauses[] = {{"pause", GAME_MODE_ADVENTURE},
                                                      {"pause_tourney", GAME_MODE_TOURNEY},
                                                      {"pause_blitz", GAME_MODE_BLITZ},
                                                      {"pause_extras", GAME_MODE_EXTRAS},
                                                      {"pause_adventure", GAME_MODE_ADVENTURE}};
        for (const auto& [name, mode] : pauses)
            Show(
                name, [this] { return dialogs_->GetPauseDialog(); }, "ID_BACK",
                [this, name = std::string(name), mode = mode](velmo::CGuiDialogEx& d) {
                    static_cast<CPauseDialog&>(d).SetGameMode(mode);
                    for (const char* id : {"ID_MENU", "ID_TOURNEY", "ID_BLITZ"}) {
                        const auto button = d.GetWidget<velmo::CGuiButton>(id);
                        if (button->GetOpenState() == AWidget::OPENED && button->GetCaption())
                            way_out_captions[name] += button->GetCaption()->GetText();
                    }
                },
                {{std::string(name) + " frame", {290, 384}}});
        // The pages' pictures are held only while the help shows (its
        // "picture" probe sees one drawn).
        Do([this] { help_pages_held["before"] = HelpPagesHeld(); });
        Show("help", [this] { return dialogs_->GetHelpDialog(); }, "ID_NEXT_PAGE", {}, {{"picture", {512, 290}}});
        Show("help_back", [this] { return dialogs_->GetHelpDialog(); }, "ID_BACK");
        ShowHelpPages();
        Do([this] { help_pages_held["after"] = HelpPagesHeld(); });
        Show("epochs", [this] { return dialogs_->GetEpochSelector(); }, "ID_EPOCH_2_B",
             [](velmo::CGuiDialogEx& d) { static_cast<CEpochSelectorDialog&>(d).SetMode(0); },
             {{"passed", {128, 290}}, {"current", {384, 290}}, {"to_come", {640, 340}}});
        Show("info_hint", [this] { return dialogs_->GetHintDialog(HINT_INFO, 2, {}); }, "ID_OK", {},
             {{"scroll", {300, 300}}});
        Show("city_hint", [this] { return dialogs_->GetHintDialog(HINT_CITY, 1, {}); }, "ID_OK");
        // The hint at a purchase, and those that name the rules' gifts.
        Show("city_hint_3", [this] { return dialogs_->GetHintDialog(HINT_CITY, 3, {}); }, "ID_OK");
        for (const int page : {16, 17, 18})
            Show("info_hint_" + std::to_string(page),
                 [this, page] { return dialogs_->GetHintDialog(HINT_INFO, page, {}); }, "ID_OK");
        Show("game_mode_hint", [this] { return dialogs_->GetHintDialog(HINT_GAMEMODE, 1, {}); }, "ID_OK");
        // Aimed at a point low in the middle: the panel stands above it with
        // the bottom-left arrow on it.
        Show("arrow_hint", [this] { return dialogs_->GetHintDialog(HINT_ARROW, 1, {512, 600, 512, 640}); },
             "ID_CONTINUE", {}, {{"arrow", {512, 590}}});
    }

    std::shared_ptr<CGame> game_;
    std::shared_ptr<CCommonDialogs> dialogs_;
};

TEST(CommonDialogsScreen, EachDialogOpensShowsAndClosesByItsIds)
{
    RealGameRun run;
    std::shared_ptr<DialogsWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    ASSERT_TRUE(watcher->reached_end) << "the game ran its stages to their end";
    const std::vector<std::string> all = {"top_panel",    "pause",           "pause_tourney", "pause_blitz",
                                          "pause_extras", "pause_adventure", "help",          "help_back",
                                          "epochs",       "info_hint",       "city_hint",     "city_hint_3",
                                          "info_hint_16", "info_hint_17",    "info_hint_18",  "game_mode_hint",
                                          "arrow_hint"};
    EXPECT_EQ(watcher->opened, all);
    struct Case {
        const char* dialog;
        int result;
    };
    const Case cases[] = {
        {"top_panel", CAdventureTopPanel::RESULT_MENU},
        {"pause", CPauseDialog::RESULT_BACK},
        {"pause_tourney", CPauseDialog::RESULT_BACK},
        {"pause_blitz", CPauseDialog::RESULT_BACK},
        {"pause_extras", CPauseDialog::RESULT_BACK},
        {"pause_adventure", CPauseDialog::RESULT_BACK},
        {"help", 0}, // the next page turns, it does not leave
        {"help_back", CHelpDialog::RESULT_BACK},
        {"epochs", CEpochSelectorDialog::RESULT_PLAY},
        {"info_hint", CInfoHintDialog::RESULT_OK},
        {"city_hint", CInfoHintDialog::RESULT_OK},
        {"city_hint_3", CInfoHintDialog::RESULT_OK},
        {"info_hint_16", CInfoHintDialog::RESULT_OK},
        {"info_hint_17", CInfoHintDialog::RESULT_OK},
        {"info_hint_18", CInfoHintDialog::RESULT_OK},
        {"game_mode_hint", CInfoHintDialog::RESULT_OK},
        {"arrow_hint", CArrowHintDialog::RESULT_CONTINUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watcher->results[c.dialog], c.result) << "Verify the result of " << c.dialog;
    for (const char* when : {"before", "after"}) {
        ASSERT_EQ(watcher->help_pages_held.count(when), 1u) << when;
        EXPECT_FALSE(watcher->help_pages_held[when]) << "Verify the help's pages are not held " << when << " it shows";
    }
    for (const auto& [probe, pixel] : watcher->pixels)
        EXPECT_GT(Brightness(pixel), 60) << probe << " is drawn: " << velmo::test::Text(pixel);
    for (const auto& name : all)
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / ("common_" + name + ".png"))) << name;
    // The pause's one way out names where it leads: the main menu from the
    // adventure, the mode's menu from the extras, the tourney and the blitz
    // (the menu returns a player from a game of those modes to it).
    const std::pair<const char*, const char*> leads[] = {{"pause", "main menu"},
                                                         {"pause_tourney", "tourney menu"},
                                                         {"pause_blitz", "blitz menu"},
                                                         {"pause_extras", "extras menu"},
                                                         {"pause_adventure", "main menu"}};
    for (const auto& [name, where] : leads) {
        std::string caption = watcher->way_out_captions[name];
        std::transform(caption.begin(), caption.end(), caption.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(caption.find(where), std::string::npos)
            << name << ": \"" << watcher->way_out_captions[name] << "\" leads to " << where;
    }
    // The hints' words lie whole on their scroll, clear of its button.
    for (const char* name : {"info_hint", "city_hint", "city_hint_3", "info_hint_16", "info_hint_17", "info_hint_18"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(watcher->frames.count(name), 1u);
        ASSERT_EQ(watcher->ok_buttons.count(name), 1u);
        int words = 0;
        for (const velmo::test::TextBox& text : watcher->texts[name]) {
            EXPECT_TRUE(velmo::test::Inside(text.letters, watcher->frames[name]))
                << text.id << " " << velmo::test::Text(text.letters) << " is cut by its frame";
            if (text.id == "ID_OK")
                continue;
            ++words;
            const velmo::core::rect2f& ok = watcher->ok_buttons[name];
            EXPECT_TRUE(text.letters.bottom <= ok.top || text.letters.top >= ok.bottom || text.letters.right <= ok.left ||
                        text.letters.left >= ok.right)
                << text.id << " " << velmo::test::Text(text.letters) << " runs into the button";
        }
        EXPECT_GT(words, 0) << "the hint says something";
    }
    // The page on obstacles is named after what the game shows and says.
    EXPECT_EQ(watcher->help_headings[3], "Gold plates, ice and chains");
    EXPECT_EQ(watcher->help_headings[4], "Build the city");
    for (const int page : {3, 4})
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / ("common_help_" + std::to_string(page) + ".png")));
}

} // namespace
