// The trophy room from the built package, in the real game's window under
// Xvfb: the game runs its stages to their end (building the room with the
// other shared dialogs); a watcher then gives the player some trophies and
// an epoch, opens the holder's room (submission off, as the shipped ini
// has it), lets the new trophies appear, rests the real mouse on an earned
// trophy for its hint and leaves by the back button; the room's pictures are
// held from its opening to its closing only.  Then it turns
// submission on, builds a room of its own from the same layout, opens the
// login dialog with the real mouse, types a login and sends it to the
// layout's server on this machine (nothing listens there: the error
// dialog).  Every step leaves a trophy_room_*.png in screenshots/.
#include "../../shell/real_game_run.h"
#include "sdl_input.h"
#include "step_queue.h"
#include "window_pixels.h"

#include "controls/gui_trophy.h"
#include "controls/info_dialog.h"
#include "core/handles.h"
#include "core/param.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "resources/texture_cache.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/trophy_room_dialog.h"
#include "systems/values.h"
#include "user/saved_game.h"
#include "user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using velmo::AWidget;
using velmo::test::Brightness;
using velmo::test::CentreOf;
using velmo::test::GameWindow;
using velmo::test::PushClick;
using velmo::test::PushMove;
using velmo::test::PushText;
using velmo::test::ScreenPoint;

// The player's trophies: the first two shelves' left halves.
const char* const owned[] = {"FIRST_MATCH", "FIRST_SPECIAL", "FIRST_BONUS",   "FIRST_COMBO", "CHAIN_REACTION",
                             "CAREFUL",     "PURIST",        "LEVELS_10",     "LEVELS_25",   "FIRST_PLAN",
                             "FIRST_BUILDING"};

// Runs the game until its menu shows, then plays its own script of steps
// on the trophy rooms, on the stage with the other shared dialogs.
class RoomWatcher final : public velmo::test::StageWatcher {
public:
    explicit RoomWatcher(std::shared_ptr<CGame> game)
        : StageWatcher(game, VELMO_SCREENSHOT_DIR, 20000), game_(std::move(game))
    {
        Script();
    }

    std::map<std::string, bool> seen;
    std::string error_title;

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
    void End() override
    {
        if (room_) {
            room_->DetachFromContainer();
            room_.reset();
            // The holder's room is the one the saved game keeps.
            GetSavedGame().SetTrophyRoom(HolderRoom());
        }
        dialogs_->SetScene(nullptr);
    }

    CTrophyRoomDialog* HolderRoom() const { return dynamic_cast<CTrophyRoomDialog*>(dialogs_->GetTrophyRoom().get()); }

    // How many of the room's own pictures (its background, trophies and
    // parts: nothing else draws them) the texture cache holds.
    static int RoomPicturesHeld()
    {
        int held = 0;
        for (const char* alias : {"trophy_room_back", "trophy_room_trophies", "trophy_room_parts"})
            held += velmo::rm_texture_cache->IsLoaded(alias, 0) ? 1 : 0;
        return held;
    }

    void Shoot(const std::string& name, Probes probes = {})
    {
        StageWatcher::Shoot("trophy_room_" + name + ".png", std::move(probes));
    }
    // The centre of the control `widget` gives when the step runs.
    static std::function<std::optional<ScreenPoint>()> At(std::function<std::shared_ptr<AWidget>()> widget)
    {
        return [widget]() -> std::optional<ScreenPoint> {
            const auto target = widget();
            if (!target) {
                ADD_FAILURE() << "no control to point at";
                return std::nullopt;
            }
            return CentreOf(target->GetRect());
        };
    }
    void Click(std::function<std::shared_ptr<AWidget>()> widget, const std::string& what)
    {
        PushClick(steps_, At(std::move(widget)), what);
    }
    static std::shared_ptr<AWidget> OnPage(velmo::CGuiDialog& dialog, const char* pages, const char* id)
    {
        return dialog.GetWidget<velmo::CGuiPageControl>(pages)->GetActivePage()->FindWidget(id);
    }

    void Script()
    {
        Do([this] { seen["pictures wait"] = RoomPicturesHeld() == 0; });
        Do([] {
            CUser& user = *user_record;
            for (const char* id : owned)
                user.AddTrophy(id, TrophyData{10, 1330592707});
            user._i_epoch = 2;
            // The mouse rests below the shelves until the hint's turn.
            SDL_WarpMouseInWindow(GameWindow(), 512, 740);
        });
        // The holder's room, submission off: the trophies, beams and status appear.
        Do([this] { HolderRoom()->Open(); });
        WaitFor([this] { return HolderRoom()->GetOpenState() == AWidget::OPENED; }, "the room opens");
        Do([this] { seen["pictures held"] = RoomPicturesHeld() == 3; });
        WaitFor([this] {
            for (const char* id : owned)
                if (HolderRoom()->GetWidget<CGuiTrophy>(id)->IsAppearing())
                    return false;
            return true;
        }, "the new trophies appear");
        // The old status fades out last, over two seconds.
        WaitFor([this] { return HolderRoom()->GetWidget("STATUS_I_00")->GetOpenState() == AWidget::CLOSED; },
                "the old status fades out");
        Wait(30);
        Do([this] {
            seen["earned"] = HolderRoom()->GetWidget<CGuiTrophy>("FIRST_MATCH")->IsTrophyEnabled();
            seen["not earned"] = !HolderRoom()->GetWidget<CGuiTrophy>("SCORE_MILLION")->IsTrophyEnabled();
            seen["beam lit"] = HolderRoom()->GetWidget("BEAM_10")->GetOpenState() == AWidget::OPENED;
            seen["beam dark"] = HolderRoom()->GetWidget("BEAM_11")->GetOpenState() == AWidget::CLOSED;
            seen["status"] = HolderRoom()->GetWidget("STATUS_I_02")->GetOpenState() == AWidget::OPENED;
            seen["no submit"] = !HolderRoom()->IsSendingOn();
        });
        // FIRST_MATCH stands at (64, 116), SCORE_MILLION at (896, 116), both 80 x 80.
        Shoot("earned", {{"earned", {104, 150}}, {"not earned", {936, 150}}, {"status", {300, 592}}});

        PushMove(steps_, At([this] { return HolderRoom()->GetWidget("FIRST_COMBO"); }), "FIRST_COMBO");
        WaitFor([this] { return HolderRoom()->GetTrophyHint()->GetOpenState() == AWidget::OPENED; }, "the hint");
        Wait(30);
        Do([this] {
            seen["hint page"] = HolderRoom()->GetTrophyHint()->GetPages()->GetActivePage()->GetId() == "FIRST_COMBO_1";
        });
        Shoot("hint");
        Click([this] { return HolderRoom()->GetWidget("ID_BACK"); }, "ID_BACK");
        Do([this] {
            seen["back"] = HolderRoom()->GetResult() == CTrophyRoomDialog::RESULT_BACK;
            HolderRoom()->ClearResult();
            HolderRoom()->Close();
        });
        WaitFor([this] { return HolderRoom()->GetOpenState() == AWidget::CLOSED; }, "the room closes");
        Do([this] { seen["pictures released"] = RoomPicturesHeld() == 0; });

        // A room with submission on, from the same layout.
        Do([this] {
            velmo::engine_values->Find("send_trophies")->SetValue(velmo::core::param(1));
            room_ = CTrophyRoomDialog::Load();
            room_->AttachToContainer(stage_.get());
            room_->OnEvent(CTrophyRoomDialog::trophies_reset_event, velmo::core::param(), velmo::core::param());
            room_->Open();
        });
        WaitFor([this] { return room_->GetOpenState() == AWidget::OPENED; }, "the second room opens");
        Wait(60);
        Shoot("submit");
        Click([this] { return OnPage(*room_, "ID_BUTTONS", "ID_SUBMIT"); }, "ID_SUBMIT");
        WaitFor([this] { return room_->GetLoginDialog()->GetOpenState() == AWidget::OPENED; }, "the login");
        Do([] { PushText("player"); });
        Wait(3);
        Do([] { velmo::test::PushKey(SDL_SCANCODE_RETURN, true); });
        Do([] { velmo::test::PushKey(SDL_SCANCODE_RETURN, false); });
        Wait(3);
        Do([] { PushText("secret"); });
        Wait(30);
        Do([this] {
            seen["login typed"] = room_->GetLoginDialog()->GetLogin() == "player";
            seen["password typed"] = room_->GetLoginDialog()->GetPassword() == "secret";
            seen["send enabled"] = room_->GetLoginDialog()->GetWidget("ID_SEND")->IsEnabled();
        });
        Shoot("login", {{"panel", {512, 200}}});
        Click([this] { return room_->GetLoginDialog()->GetWidget("ID_SEND"); }, "ID_SEND");
        WaitFor([this] { return room_->GetErrorDialog()->GetOpenState() == AWidget::OPENED; }, "the error");
        Wait(30);
        Do([this] {
            error_title = room_->GetErrorDialog()->GetWidget<velmo::CGuiLabel>("ID_ERROR")->GetLabel().GetText();
        });
        Shoot("error");
        Click([this] { return room_->GetErrorDialog()->GetWidget("ID_BACK"); }, "ID_BACK");
        WaitFor([this] { return room_->GetErrorDialog()->GetOpenState() == AWidget::CLOSED; }, "the error closes");
        Do([] { velmo::test::PushKey(SDL_SCANCODE_ESCAPE, true); });
        Do([] { velmo::test::PushKey(SDL_SCANCODE_ESCAPE, false); });
        WaitFor([this] { return room_->GetLoginDialog()->GetOpenState() == AWidget::CLOSED; }, "Escape leaves");
    }

    std::shared_ptr<CGame> game_;
    std::shared_ptr<CCommonDialogs> dialogs_;
    std::shared_ptr<CTrophyRoomDialog> room_;
};

TEST(TrophyRoomScreen, EarnedAndUnearnedTrophiesTheHintTheLoginAndAnError)
{
    RealGameRun run;
    std::shared_ptr<RoomWatcher> watcher;
    ASSERT_NO_FATAL_FAILURE(run.Run(watcher, true));

    ASSERT_TRUE(watcher->reached_end) << "the game ran its stages to their end";
    for (const char* what : {"pictures wait", "pictures held", "earned", "not earned", "beam lit", "beam dark",
                             "status", "no submit", "hint page", "back", "pictures released", "login typed",
                             "password typed", "send enabled"})
        EXPECT_TRUE(watcher->seen[what]) << "Verify " << what;
    EXPECT_EQ("No connection", watcher->error_title) << "nothing listens on the layout's server here";
    const auto earned = watcher->pixels["trophy_room_earned.png earned"];
    const auto not_earned = watcher->pixels["trophy_room_earned.png not earned"];
    EXPECT_GT(Brightness(earned), 200) << "a lit metal trophy: " << velmo::test::Text(earned);
    EXPECT_GT(earned.r, earned.b) << "gold, warmer than slate: " << velmo::test::Text(earned);
    EXPECT_GT(Brightness(not_earned), 60) << "the dim trophy is drawn: " << velmo::test::Text(not_earned);
    EXPECT_GT(Brightness(watcher->pixels["trophy_room_earned.png status"]), 100) << "the status medallion";
    for (const char* shot : {"earned", "hint", "submit", "login", "error"})
        EXPECT_TRUE(fs::exists(fs::path(VELMO_SCREENSHOT_DIR) / ("trophy_room_" + std::string(shot) + ".png")))
            << shot;
}

} // namespace
