// The menu's panels and dialogs from the built package, in the real game's
// window under Xvfb: the game runs until its splash is over; then a watcher
// builds the panels and dialogs from their layouts on a stage of its own,
// opens each one, leaves a screenshot of it in screenshots/ (the panels
// also while the trophy flies and a lock fades), types a name with the
// real keyboard, clicks its way out by the control's id with the real
// mouse, and closes it.
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "window_pixels.h"

#include "core/handles.h"
#include "game.h"
#include "core/timers.h"
#include "gui/gui_dialog_ex.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "scene_table.h"
#include "scenes/menu/extras_dialogs.h"
#include "scenes/menu/menu_panels.h"
#include "scenes/menu/options_dialogs.h"
#include "scenes/menu/user_dialogs.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Brightness;
using velmo::test::GameWindow;

// Pushes one SDL_TEXTINPUT event per byte of `text`, tagged with the game window's id, so the
// game's own event loop receives them as typed characters.
void PushText(const std::string& text)
{
    for (const char c : text) {
        // Value-initialising the event zeroes `text.text`, so writing only the first byte leaves a
        // one-character, zero-terminated string.
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(GameWindow());
        event.text.text[0] = c;
        SDL_PushEvent(&event);
    }
}

using DialogPtr = std::shared_ptr<velmo::CGuiDialog>;

// Runs the game until its splash is over, then plays its own script of
// steps on the panels and dialogs, built on the stage.
class MenuDialogsWatcher final : public velmo::test::StageWatcher {
public:
    // Script() runs here, so the whole sequence of steps is queued before the run starts; the
    // steps act only when the watcher's loop reaches them.
    explicit MenuDialogsWatcher(std::shared_ptr<CGame> game)
        : StageWatcher(game, VELMO_SCREENSHOT_DIR, 10000), game_(std::move(game))
    {
        Script();
    }

    // Keyed by dialog name, plus "bottom_panel", "top_panel", "first_player_enter" and
    // "extras_wallpapers"; the test reads these after the run.
    std::map<std::string, int> results;
    std::string typed_name;
    // Three words built once the unlock animations end; the test expects "enabled unlocked
    // trophy".
    std::string unlocked_look;
    // The kernel log's error count, read at the start of Begin and again in the last scripted
    // step; the test requires the two to be equal.
    std::uint64_t errors_before = 0;
    std::uint64_t errors_after = 0;
    // Starts at CLOSED, so if the step that reads the notice never runs, the test's EXPECT_NE
    // still fails.
    int no_desktop_notice = velmo::AWidget::CLOSED;

private:
    // The splash is over once the scene is neither SCENE_SPLASH nor SCENE_NONE.
    bool GameDone() const override
    {
        const int scene = game_->GetCurrentSceneId();
        return scene != SCENE_SPLASH && scene != SCENE_NONE;
    }

    // Builds widget T from one element of a layout and attaches it to the stage. A missing element
    // is a non-fatal failure that returns null, so the remaining widgets are still built.
    template <class T, class... Args>
    std::shared_ptr<T> Add(const velmo::CXmlNode& root, const char* element, Args&&... args)
    {
        const velmo::CXmlNode node = root.SelectNode(element);
        if (!node.IsValid()) {
            ADD_FAILURE() << "no element " << element;
            return {};
        }
        auto widget = std::make_shared<T>(node, std::forward<Args>(args)...);
        widget->AttachToContainer(stage_.get());
        return widget;
    }

    // The panels and dialogs from the package, on the stage.
    bool Begin() override
    {
        // Read before either layout is opened, so errors logged while building the panels and
        // dialogs count against the run.
        errors_before = velmo::kernel_log->GetCount(velmo::ILog::kind_error);
        velmo::CXmlFile menu;
        velmo::CXmlFile extras;
        // Both layout files must be in the package; without either one nothing is built.
        if (!menu.TryOpen("Settings/Scenes/Menu/menu.xml") ||
            !extras.TryOpen("Settings/Scenes/Menu/menu_extras_gui.xml")) {
            ADD_FAILURE() << "the layouts are not in the package";
            return false;
        }
        const velmo::CXmlNode dialogs = menu.SelectNode("/Menu/Dialogs");
        link_ = Add<CPRManMenuPanel>(dialogs, "PRManMenuPanel");
        top_ = Add<CTopMenuPanel>(dialogs, "TopMenuPanel");
        bottom_ = Add<CBottomMenuPanel>(dialogs, "BottomMenuPanel");
        dialogs_["options"] = Add<COptionsDialog>(dialogs, "OptionsDialog", game_->GetOptionsHost());
        dialogs_["restart_fail"] = Add<CAdventureRestartDialog>(dialogs, "AdventureRestartFailDialog");
        dialogs_["restart_complete"] = Add<CAdventureRestartDialog>(dialogs, "AdventureRestartCompleteDialog");
        dialogs_["exit"] = Add<CExitDialog>(dialogs, "ExitDialog");
        dialogs_["players"] = Add<CUserSelectDialog>(dialogs, "UserSelectDialog");
        dialogs_["add_player"] = Add<CAddUserDialog>(dialogs, "AddUserDialog");
        // "first_player" and "add_player" share the CAddUserDialog class but come from different
        // elements, just as the two restart dialogs do.
        dialogs_["first_player"] = Add<CAddUserDialog>(dialogs, "NewUserDialog");
        dialogs_["name_taken"] = Add<CUserExistsDialog>(dialogs, "UserExistsDialog");
        dialogs_["delete_player"] = Add<CDeleteUserDialog>(dialogs, "DeleteUserDialog");
        const velmo::CXmlNode more = extras.SelectNode("/ExtrasDialogs");
        dialogs_["extras"] = Add<CExtrasDialog>(more, "ExtrasDialog");
        dialogs_["extras_denied"] = Add<CExtrasPlayDeniedDialog>(more, "ExtrasPlayDeniedDialog");
        dialogs_["extras_tips"] = Add<CExtrasPagesDialog>(more, "ExtrasTipsTricksDialog");
        dialogs_["extras_diary"] = Add<CExtrasPagesDialog>(more, "ExtrasDevDiaryDialog");
        // Only the three panels decide success. A missing dialog has already been reported and
        // stays null in dialogs_, and Show reports it again as "was not built".
        return top_ && bottom_ && link_;
    }

    template <class T>
    std::shared_ptr<T> Dialog(const std::string& name) const
    {
        const auto found = dialogs_.find(name);
        // Returns null both for an unknown name and for a dialog that is not a T.
        return found != dialogs_.end() ? std::dynamic_pointer_cast<T>(found->second) : nullptr;
    }

    void Shoot(const std::string& name, Probes probes = {})
    {
        // "players" becomes "menu_dialog_players.png". That file name also prefixes the probe
        // keys, such as "menu_dialog_extras_diary.png diary picture".
        StageWatcher::Shoot("menu_dialog_" + name + ".png", std::move(probes));
    }

    // Opens the dialog, waits for it to stand open, shoots it, runs
    // `inside`, clicks the control `exit_id` and records the result under
    // `name`, then closes it.
    void Show(const std::string& name, const std::string& exit_id, std::function<void(velmo::CGuiDialog&)> before = {},
              std::function<void()> inside = {}, Probes probes = {})
    {
        // Each queued lambda copies name, exit_id and the callbacks with [=], because the step
        // runs long after Show has returned.
        Do([=] {
            const DialogPtr dialog = Dialog<velmo::CGuiDialog>(name);
            if (!dialog) {
                ADD_FAILURE() << name << " was not built";
                return;
            }
            if (before)
                before(*dialog);
            // Clears any earlier result so the value recorded below can only come from this
            // opening.
            dialog->ClearResult();
            dialog->Open();
        });
        WaitFor([=] { return Opened(name); }, name + " opens");
        Wait(3);
        Shoot(name, probes);
        if (inside)
            inside();
        // The dialog is fetched through a getter, so the click step looks it up when it runs
        // rather than when it is queued.
        ClickOn([=] { return Dialog<velmo::CGuiDialog>(name); }, exit_id);
        Do([=] {
            if (const DialogPtr dialog = Dialog<velmo::CGuiDialog>(name)) {
                // The result is read right after the click, then cleared and the dialog closed
                // explicitly.
                results[name] = dialog->GetResult();
                dialog->ClearResult();
                dialog->Close();
            }
        });
        // A dialog still closing is neither OPENED nor CLOSED, so this waits for the fully closed
        // state.
        WaitFor([=] { return !Opened(name) && Closed(name); }, name + " closes");
    }
    bool Opened(const std::string& name) const
    {
        const DialogPtr dialog = Dialog<velmo::CGuiDialog>(name);
        // A dialog that was never built counts as not open.
        return dialog && dialog->GetOpenState() == AWidget::OPENED;
    }
    bool Closed(const std::string& name) const
    {
        const DialogPtr dialog = Dialog<velmo::CGuiDialog>(name);
        // A dialog that was never built counts as closed, so Show does not wait forever on it.
        return !dialog || dialog->GetOpenState() == AWidget::CLOSED;
    }

    // Waits about `ms` milliseconds of loop time.
    void WaitMs(std::uint64_t ms)
    {
        // The deadline is shared by the queued copy of the lambda. It is set when the step first
        // runs, not when it is queued: first run at loop time 5000 with ms 1100 means waiting
        // until 6100.
        auto until = std::make_shared<std::uint64_t>(0);
        into_->push_back([=] {
            if (*until == 0)
                *until = velmo::core::loop_time::now() + ms;
            return velmo::core::loop_time::now() >= *until;
        });
    }
    void Type(const std::string& text)
    {
        // All characters are pushed in one step; the three waits give the game frames to handle
        // them.
        Do([=] { PushText(text); });
        Wait(3);
    }
    void PressEnter()
    {
        // Queues a key-down step and then a key-up step, like a real press and release.
        for (bool down : {true, false})
            Do([=] { velmo::test::PushKey(SDL_SCANCODE_RETURN, down); });
        Wait(3);
    }

    void ScriptPanels()
    {
        // Three players with "Mara" current. Clearing the three shown flags makes the trophy,
        // tourney and blitz buttons count as not yet revealed, and Refresh applies that state to
        // both panels.
        Do([this] {
            CUserProfiles& profiles = *user_profiles;
            for (const char* name : {"Ann", "Bob", "Mara"})
                profiles.AddUser(name, false);
            profiles.SetCurUser("Mara");
            CUser& user = *user_record;
            user._was_menu_trophy_button_shown = false;
            user._was_menu_tourney_button_shown = false;
            user._was_menu_blitz_button_shown = false;
            user._best_city.constructions["harbour"] = {};
            top_->Refresh();
            bottom_->Refresh();
        });
        Wait(5);
        // Named pixel points per shot; the test requires each one to have brightness above 60.
        Shoot("panels", {{"top", {200, 8}}, {"bottom", {500, 760}}, {"lock", {230, 700}}});
        Do([this] {
            top_->StartTrophyButtonAppear();
            bottom_->StartTourneyButtonAppear();
        });
        // The shot 1100 ms after the animations start captures the trophy in flight and the lock
        // fading.
        WaitMs(1100);
        Shoot("panels_unlocking");
        WaitFor([this] { return !bottom_->IsTourneyLockFading() && !top_->GetFlyingSprite(); }, "the unlock ends");
        // The bursts die down.
        WaitFor([this] { return !top_->GetFirstEmitter() && !top_->GetSecondEmitter(); }, "the bursts end");
        Do([this] {
            // Sets the shown flags to true, then reads the tourney button, its lock image and the
            // trophy button.
            user_record->_was_menu_trophy_button_shown = true;
            user_record->_was_menu_tourney_button_shown = true;
            const auto button = bottom_->GetWidget("ID_TOURNEY");
            unlocked_look = std::string(button->IsEnabled() ? "enabled" : "disabled") +
                            (bottom_->GetWidget("ID_TOURNEY_LOCK_IMG")->GetOpenState() == AWidget::CLOSED ? " unlocked"
                                                                                                          : " locked") +
                            (top_->GetWidget("ID_TROPHY_ROOM")->GetOpenState() == AWidget::OPENED ? " trophy" : "");
        });
        Shoot("panels_unlocked");
        // ClickOn takes a CGuiDialog, so the panel is upcast. Panels stay open, and their result
        // is only read and cleared.
        ClickOn([this] { return std::static_pointer_cast<velmo::CGuiDialog>(bottom_); }, "ID_PLAY");
        Do([this] {
            results["bottom_panel"] = bottom_->GetResult();
            bottom_->ClearResult();
        });
        ClickOn([this] { return std::static_pointer_cast<velmo::CGuiDialog>(top_); }, "ID_CHANGE_USER");
        Do([this] {
            results["top_panel"] = top_->GetResult();
            top_->ClearResult();
        });
    }

    void Script()
    {
        ScriptPanels();
        // Refills the list, selects Bob and allows cancel before the list opens.
        Show("players", "ID_OK", [](velmo::CGuiDialog& d) {
            auto& list = static_cast<CUserSelectDialog&>(d);
            list.ClearUsers();
            for (const char* name : {"Ann", "Bob", "Mara"})
                list.AddUser(name);
            list.SelectUser("Bob");
            list.SetCancelAllowed(true);
        });
        // The first player types "Li", a refused "|", then "na " and Enter.
        Show("first_player", "ID_OK", {}, [this] {
            // The test expects "Lina": the "|" is refused, which the warning shot captures, and
            // the trailing space is not kept.
            Type("Li|");
            Shoot("first_player_warning");
            Type("na ");
            PressEnter();
            Do([this] {
                const auto dialog = Dialog<CAddUserDialog>("first_player");
                // Read after Enter and before ID_OK is clicked, so this result comes from the key
                // alone.
                results["first_player_enter"] = dialog->GetResult();
                typed_name = dialog->GetUserName();
            });
        });
        Show("add_player", "ID_CANCEL");
        Show("name_taken", "ID_OK");
        Show("delete_player", "ID_CANCEL",
             [](velmo::CGuiDialog& d) { static_cast<CDeleteUserDialog&>(d).SetUserName("Bob"); });
        Show("options", "ID_BACK");
        Show("exit", "ID_BACK");
        Show("restart_fail", "ID_NEWGAME");
        Show("restart_complete", "ID_RESTART");
        Show("extras", "ID_BACK", {}, [this] {
            // The test expects result 0 here, meaning the extras dialog stays open; ID_NO_DESKTOP
            // is read to show the notice opened.
            ClickOn([this] { return Dialog<velmo::CGuiDialog>("extras"); }, "ID_WALLPAPERS");
            Do([this] {
                results["extras_wallpapers"] = Dialog<velmo::CGuiDialog>("extras")->GetResult();
                no_desktop_notice = Dialog<velmo::CGuiDialog>("extras")->GetWidget("ID_NO_DESKTOP")->GetOpenState();
            });
            Shoot("extras_no_desktop");
        });
        Show("extras_denied", "ID_BACK");
        // Each page of tips shows its picture under the text, its cloth at
        // the top left.
        Show(
            "extras_tips", "ID_BACK", {},
            [this] {
                // Page 2 is probed at the same point as page 1; the test checks both for the
                // picture's blue.
                ClickOn([this] { return Dialog<velmo::CGuiDialog>("extras_tips"); }, "ID_NEXT");
                Shoot("extras_tips_page_2", {{"tips picture", {322, 395}}});
            },
            {{"tips picture", {322, 395}}});
        // The diary's first page: its picture (the huts on the coast) under
        // the text, the sky at its top.
        Show("extras_diary", "ID_BACK", {}, {}, {{"diary picture", {512, 398}}});
        Do([this] {
            // The last queued step, so errors from every dialog above are counted.
            errors_after = velmo::kernel_log->GetCount(velmo::ILog::kind_error);
        });
    }

    std::shared_ptr<CGame> game_;
    std::shared_ptr<CTopMenuPanel> top_;
    std::shared_ptr<CBottomMenuPanel> bottom_;
    std::shared_ptr<CPRManMenuPanel> link_;
    // One entry per dialog name; entries whose element is missing hold null.
    std::map<std::string, DialogPtr> dialogs_;
};

TEST(MenuDialogsScreen, EachPanelAndDialogOpensShowsAndAnswersItsButtons)
{
    RealGameRun run;
    std::shared_ptr<MenuDialogsWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    // Checks that the watcher's script ran to its end.
    ASSERT_TRUE(watcher->reached_end) << "the game ran its splash to its end";
    struct Case {
        const char* dialog;
        int result;
    };
    const Case cases[] = {
        {"bottom_panel", CBottomMenuPanel::RESULT_PLAY},
        {"top_panel", CTopMenuPanel::RESULT_CHANGE_USER},
        {"players", CUserSelectDialog::RESULT_OK},
        {"first_player_enter", CAddUserDialog::RESULT_OK},
        {"add_player", CAddUserDialog::RESULT_CANCEL},
        {"name_taken", CUserExistsDialog::RESULT_OK},
        {"delete_player", CDeleteUserDialog::RESULT_CANCEL},
        {"options", COptionsDialog::RESULT_BACK},
        {"exit", CExitDialog::RESULT_BACK},
        {"restart_fail", CAdventureRestartDialog::RESULT_NEWGAME},
        {"restart_complete", CAdventureRestartDialog::RESULT_RESTART},
        {"extras_wallpapers", 0}, // shows the folder, stays
        {"extras", CExtrasDialog::RESULT_BACK},
        {"extras_denied", CExtrasPlayDeniedDialog::RESULT_BACK},
        {"extras_tips", CExtrasPagesDialog::RESULT_BACK},
        {"extras_diary", CExtrasPagesDialog::RESULT_BACK},
    };
    for (const Case& c : cases) {
        // Checked before operator[], which would insert 0 for a missing key and so fake the
        // expected 0 of "extras_wallpapers".
        ASSERT_TRUE(watcher->results.count(c.dialog)) << c.dialog << " was never answered";
        EXPECT_EQ(watcher->results[c.dialog], c.result) << "Verify the result of " << c.dialog;
    }
    EXPECT_EQ(watcher->typed_name, "Lina") << "typed \"Li|na \" and Enter: the refused sign and the space are out";
    EXPECT_EQ(watcher->unlocked_look, "enabled unlocked trophy");
    EXPECT_NE(watcher->no_desktop_notice, velmo::AWidget::CLOSED)
        << "the run has no desktop: the extras say where the wallpapers are";
    EXPECT_EQ(watcher->errors_after, watcher->errors_before) << "the layouts name only what the package has";
    for (const auto& [probe, pixel] : watcher->pixels)
        EXPECT_GT(Brightness(pixel), 60) << probe << " is drawn: " << velmo::test::Text(pixel);
    // Blue must exceed red by more than 20. For example (100, 110, 130) passes, while a reddish
    // parchment such as (200, 180, 150) fails.
    const velmo::test::Rgb sky = watcher->pixels["menu_dialog_extras_diary.png diary picture"];
    EXPECT_GT(sky.b, sky.r + 20) << "the diary's page shows its picture below the text, not bare parchment: "
                                 << velmo::test::Text(sky);
    for (const char* shot : {"menu_dialog_extras_tips.png", "menu_dialog_extras_tips_page_2.png"}) {
        const velmo::test::Rgb cloth = watcher->pixels[std::string(shot) + " tips picture"];
        EXPECT_GT(cloth.b, cloth.r + 20) << shot << ": the page shows its picture below the text, not bare parchment: "
                                         << velmo::test::Text(cloth);
    }
    for (const std::string& shot : watcher->shots)
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / shot)) << shot;
    // Three panel shots plus 16 dialog shots, which include the first-player warning, the
    // no-desktop notice and tips page 2.
    EXPECT_EQ(watcher->shots.size(), 19u);

}

} // namespace
