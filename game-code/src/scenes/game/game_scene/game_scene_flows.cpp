// The game scene's state machine: the per-frame polling that starts the
// flows, the keyboard, mouse and observer handlers, and the flows every
// mode shares (opening, pause, help, trophy room, city, quit, hints, level
// complete).  A flow waits by returning and trying again the next frame.
#include "scenes/game/game_scene/game_scene.h"

#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/flow_widgets.h"
#include "scenes/game/game_scene/time_game_panel.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "kernel/input.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/help_dialog.h"
#include "scenes/common/hint_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/gamefield/game_field.h"
#include "user/user.h"
#include "user_event_depot.h"

using game_flow::Closing;
using game_flow::CurrentMode;
using game_flow::Opening;
using game_flow::TakeResult;

namespace {

constexpr int cheat_keys_event = 1;
constexpr int hint_event = 100;

enum EngineKey : int {
    KEY_ESCAPE = 1,
    KEY_1 = 2,
    KEY_9 = 10,
    KEY_F8 = 66,
    KEY_F9 = 67,
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
    KEY_SHIFT = 256,
    KEY_ALT = 257,
    KEY_CONTROL = 258,
};

constexpr int dim_alpha = 135;
constexpr float developer_seconds = 20.0f;

enum PauseResult : int {
    PAUSE_MENU = 4,
    PAUSE_TOURNEY = 5,
    PAUSE_BLITZ = 6,
    PAUSE_HELP = 7,
    PAUSE_RESTART = 8,
    PAUSE_BACK = 9
};
enum TopPanelResult : int { TOP_MENU = 4, TOP_SHOW_CITY = 5, TOP_TROPHY_ROOM = 6 };
enum HintResult : int { HINT_CONTINUE = 2, HINT_SKIP_TUTORIAL = 3 };
constexpr int help_back = 4;
constexpr int trophy_room_closed = 1;

bool KeyPressed(int key)
{
    return velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsPressed(key);
}

bool KeyHeld(int key)
{
    return velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsHeld(key);
}

} // namespace

// ---- flow helpers ----

void CGameScene::Advance(int stage)
{
    if (flow_.IsRunning())
        flow_.stage = stage;
}

void CGameScene::FinishScene(int result)
{
    EndFlow();
    SetRunState(STOPPING);
    SetResult(result);
}

void CGameScene::OpenPanels()
{
    if (top_panel_)
        top_panel_->Open();
    time_panel_->Open();
    bonus_panel_->Open();
}

void CGameScene::ClosePanels()
{
    if (top_panel_)
        top_panel_->Close();
    bonus_panel_->Close();
    time_panel_->Close();
}

void CGameScene::ClosePanelsImmediately()
{
    if (top_panel_)
        top_panel_->CloseImmediately();
    bonus_panel_->CloseImmediately();
    time_panel_->CloseImmediately();
}

bool CGameScene::AnyPanelOpening() const
{
    return Opening(top_panel_.get()) || Opening(time_panel_.get()) || Opening(bonus_panel_.get());
}

bool CGameScene::AnyPanelClosing() const
{
    return Closing(top_panel_.get()) || Closing(time_panel_.get()) || Closing(bonus_panel_.get());
}

bool CGameScene::BoardOrPanelOpening() const
{
    return Opening(field_.get()) || AnyPanelOpening();
}

void CGameScene::ClearBoardEffects()
{
    flying_chips_->LandAll();
    field_->GetExplosions().Clear();
}

void CGameScene::RestartPanelsTimer()
{
    panels_timer_.restart();
    panels_threshold_ms_ = static_cast<std::uint64_t>(panels_delay_ * 1000.0f);
}

bool CGameScene::WaitingForPanelsDelay() const
{
    return Opening(field_.get()) &&
           (panels_timer_.is_stopped() || static_cast<std::uint64_t>(panels_timer_.time()) < panels_threshold_ms_);
}

bool CGameScene::RevealAndPlay(int from, bool after_black)
{
    switch (flow_.stage - from) {
    case 0:
        if (after_black && BlackBusy())
            return false;
        field_->Show();
        RestartPanelsTimer();
        Advance(from + 1);
        return false;
    case 1:
        if (WaitingForPanelsDelay())
            return false;
        OpenPanels();
        Advance(from + 2);
        return false;
    default:
        if (BoardOrPanelOpening())
            return false;
        EndFlowTo(GAME_STATE_PLAYING);
        return true;
    }
}

bool CGameScene::BoardShownAfter(int from, const velmo::AWidget* dialog)
{
    if (flow_.stage == from) {
        if (DimBusy() || Closing(dialog))
            return false;
        field_->Show();
        Advance(from + 1);
        return false;
    }
    return !Opening(field_.get());
}

void CGameScene::CloseToPlay(velmo::AWidget* dialog)
{
    switch (flow_.stage) {
    case 0:
        dialog->Close();
        field_->Show();
        field_->ShowChips();
        OpenPanels();
        Undim();
        Advance(1);
        break;
    default:
        // Play goes on once the chips are back: the clock runs with them.
        if (DimBusy() || Closing(dialog) || BoardOrPanelOpening() || field_->AreChipsHidden())
            return;
        EndFlowTo(GAME_STATE_PLAYING);
        break;
    }
}

void CGameScene::Dim()
{
    dim_fader_->FadeTo(dim_alpha);
}

void CGameScene::Undim()
{
    dim_fader_->FadeTo(0);
}

void CGameScene::Blacken()
{
    black_fader_->FadeTo(255);
}

void CGameScene::Unblacken()
{
    black_fader_->FadeTo(0);
}

bool CGameScene::DimBusy() const
{
    return dim_fader_->IsFading();
}

bool CGameScene::BlackBusy() const
{
    return black_fader_->IsFading();
}

// ---- polling and input ----

bool CGameScene::DoUpdateAfterWidgets(float)
{
    sound_theme_.Update();
    switch (flow_.state) {
    case GAME_STATE_PLAYING:
        PollPlaying();
        break;
    case GAME_STATE_CHIPS_HIDDEN:
        if (!KeyHeld(KEY_CONTROL)) {
            field_->ShowChips();
            flying_chips_->Open();
            flow_.state = GAME_STATE_PLAYING;
        }
        break;
    case GAME_STATE_PAUSE:
        switch (TakeResult(common_dialogs_->GetPauseDialog().get())) {
        case PAUSE_MENU:
        case PAUSE_BLITZ:
            StartFlow(&CGameScene::FlowQuitToMenu);
            break;
        case PAUSE_TOURNEY:
            StartFlow(&CGameScene::FlowTourneyCancel);
            break;
        case PAUSE_RESTART:
            StartFlow(&CGameScene::FlowRestart);
            break;
        case PAUSE_HELP:
            StartFlow(&CGameScene::FlowShowHelp);
            break;
        case PAUSE_BACK:
            StartFlow(&CGameScene::FlowResume);
            break;
        default:
            break;
        }
        break;
    case GAME_STATE_HELP:
        if (TakeResult(common_dialogs_->GetHelpDialog().get()) == help_back)
            StartFlow(&CGameScene::FlowCloseHelp);
        break;
    case GAME_STATE_HINT:
        switch (TakeResult(hint_dialog_.get())) {
        case HINT_SKIP_TUTORIAL:
            if (user_event_depot.exists())
                user_event_depot->SkipTutorials();
            StartFlow(&CGameScene::FlowCloseHint);
            break;
        case HINT_CONTINUE:
            StartFlow(&CGameScene::FlowCloseHint);
            break;
        default:
            break;
        }
        break;
    case GAME_STATE_TROPHY_ROOM:
        if (TakeResult(dynamic_cast<velmo::AResultable*>(common_dialogs_->GetTrophyRoom().get())) ==
            trophy_room_closed)
            StartFlow(&CGameScene::FlowCloseTrophyRoom);
        break;
    default:
        break;
    }
    flow_.Run();
    return GetRunState() == RUNNING;
}

// Only the first flow started in a frame runs; the later results of the
// same frame are read and dropped.
void CGameScene::PollPlaying()
{
    if (KeyPressed(KEY_CONTROL) && field_->GetOpenState() == OPENED && field_->GetStopReason() == FIELD_PLAYING) {
        field_->HideChips();
        flying_chips_->Close();
        flow_.state = GAME_STATE_CHIPS_HIDDEN;
        return;
    }
    // A hint speaks of the level in play: once the last plate broke or the
    // clock ran out, it waits for the level's end, which sorts the queue.
    if (field_->IsInPlay() && IsHintDue()) {
        StartFlow(&CGameScene::FlowShowHint);
        return;
    }
    switch (TakeResult(field_.get())) {
    case FIELD_RESULT_TIME_OVER:
        StartTimeOverFlow();
        break;
    case FIELD_RESULT_COMPLETE:
        level_complete_pending_ = true;
        StartFlow(&CGameScene::FlowLevelComplete);
        break;
    default:
        break;
    }
    const auto& top = common_dialogs_ ? common_dialogs_->GetTopPanel() : nullptr;
    switch (TakeResult(top.get())) {
    case TOP_MENU:
        StartFlow(&CGameScene::FlowPause);
        break;
    case TOP_TROPHY_ROOM:
        StartFlow(&CGameScene::FlowShowTrophyRoom);
        break;
    case TOP_SHOW_CITY:
        StartFlow(&CGameScene::FlowShowCity);
        break;
    default:
        break;
    }
    switch (TakeResult(time_panel_.get())) {
    case CTimeGamePanel::RESULT_MENU:
        StartFlow(&CGameScene::FlowPause);
        break;
    case CTimeGamePanel::RESULT_HELP:
        StartFlow(&CGameScene::FlowHelpFromPlay);
        break;
    default:
        break;
    }
    if (flow_.state == GAME_STATE_PLAYING && top)
        top->ShowTrophyRoomGlare();
}

// The scene's keys work whichever of its widgets has the focus (a second
// call in a frame starts nothing: a flow is running then).
bool CGameScene::ProcessKeyboard()
{
    const bool taken = AScene::ProcessKeyboard();
    if (IsActive())
        DoUseKeys();
    return taken;
}

void CGameScene::DoUseKeys()
{
    if (flow_.state == GAME_STATE_PLAYING && KeyPressed(KEY_ESCAPE))
        StartFlow(&CGameScene::FlowPause);
}

bool CGameScene::ProcessMouse(float dt)
{
    // Hidden chips take no clicks; a dialog over them (the pause, the help)
    // takes its own.  Chips coming back take them: no click is lost as the
    // dialog goes.
    if (field_->AreChipsHidden() && !field_->AreChipsComingBack() && GetModalWidget() == nullptr)
        return true;
    // A dialog over the level takes its own clicks, the first one too: a
    // bonus still held never takes it for its return.
    if (GetModalWidget() != nullptr)
        return AScene::ProcessMouse(dt);
    if (field_->GetHeldBonus() != -1 && velmo::kernel_mouse.is_available()) {
        velmo::IMouse& mouse = *velmo::kernel_mouse;
        bool give_back = false;
        if (mouse.IsPressed(0)) {
            const velmo::core::point2f at = mouse.GetPos();
            const std::int64_t cell = level_depot.exists() ? level_depot->GetCellAt(at.x, at.y) : -1;
            give_back = !field_->GetBonusManager().CanApplyAt(cell);
        } else {
            give_back = mouse.IsPressed(1);
        }
        if (give_back) {
            UnselectBonus(true);
            bonus_panel_->LoseFocus();
            return true;
        }
    }
    if (field_->GetHeldBonus() != -1)
        return field_->ProcessMouse(dt);
    return AScene::ProcessMouse(dt);
}

void CGameScene::OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second)
{
    if (event == hint_event) {
        if (second.type() == velmo::core::param::string_type && !second.text().empty() && second.text() != GetId())
            return;
        hints_to_show_.push_back(first.type() == velmo::core::param::int_type ? first.int_value() : 0);
    } else if (event == cheat_keys_event && GetRunState() == RUNNING && flow_.state == GAME_STATE_PLAYING) {
        HandleDeveloperKeys();
    }
}

void CGameScene::HandleDeveloperKeys()
{
    if (cur_level_ == nullptr)
        return;
    CPlayTimer& timer = cur_level_->play_timer;
    if (KeyPressed(KEY_PAGE_DOWN))
        timer.AddTime(-developer_seconds);
    if (KeyPressed(KEY_PAGE_UP))
        timer.AddTime(developer_seconds);
    if (KeyPressed(KEY_F8)) {
        if (CurrentMode() == GAME_MODE_ADVENTURE)
            user_record->AddValue(GV_LIVES, -user_record->GetValue(GV_LIVES));
        timer._time_left = 0.0f;
    }
    if ((KeyPressed(KEY_F9) || KeyPressed(KEY_9)) && field_->GetStopReason() == FIELD_PLAYING) {
        field_->StopPlay(FIELD_STOP_DEVELOPER);
        if (KeyHeld(KEY_SHIFT))
            user_record->SetLevelSkip(10);
        else if (KeyHeld(KEY_ALT))
            user_record->SetLevelSkip(25);
    }
}

// ---- hints ----

bool CGameScene::IsHintDue()
{
    if (!hints_to_show_.empty() && !hint_pending_) {
        const float delay =
            user_event_depot.exists() ? user_event_depot->GetHint(hints_to_show_.front()).delay : 0.0f;
        if (delay > 0.0f) {
            hint_timer_.restart();
            hint_threshold_ms_ = static_cast<std::uint64_t>(delay * 1000.0f);
        } else {
            hint_timer_.stop();
        }
        hint_pending_ = true;
    }
    if (!hint_pending_)
        return false;
    if (hint_timer_.is_running() &&
        (static_cast<std::uint64_t>(hint_timer_.time()) < hint_threshold_ms_ || !field_->IsIdle()))
        return false;
    hint_pending_ = false;
    return true;
}

velmo::core::rect2f CGameScene::GetHintAnchorRect(const UserEventHint& hint)
{
    // The board gives every anchor on its cells.
    const CGameField& field = *field_;
    const std::int64_t parameter = hint.condition.id;
    switch (hint.condition.type) {
    case IF_GAME_SHOW_MOVE_HINT:
        return field.GetMoveHintRect();
    case IF_GAME_PUZZLE_TILE_APPEAR:
        return field.GetPuzzleCellRect(1);
    case IF_GAME_DOUBLE_PUZZLE_TILE_APPEAR:
        return field.GetPuzzleCellRect(2);
    case IF_GAME_BALL_APPEAR:
        return field.GetChipCellRect(parameter);
    case IF_GAME_PUZZLE_BALL_APPEAR:
        return chips_depot.exists() ? field.GetChipCellRect(chips_depot->GetPuzzleBall().type) : velmo::core::rect2f();
    case IF_GAME_MULTI_BALL_APPEAR:
        return chips_depot.exists() ? field.GetChipCellRect(chips_depot->GetMultiBall().type) : velmo::core::rect2f();
    case IF_GAME_BOMB_BALL_APPEAR:
        return chips_depot.exists() ? field.GetChipCellRect(chips_depot->GetBombBall().type) : velmo::core::rect2f();
    case IF_GAME_LOCK_APPEAR:
        return field.GetLockedCellRect(1);
    case IF_GAME_DOUBLE_LOCK_APPEAR:
        return field.GetLockedCellRect(2);
    case IF_GAME_FREEZE_APPEAR:
        return field.GetFrozenCellRect();
    case IF_GAME_TIME_FALL_BELOW:
        return time_panel_->GetTimeLeftHintRect();
    case IF_GAME_BONUS_READY: {
        const int index = static_cast<int>(parameter) - GV_BONUS_HAMMER;
        if (index < 0 || index >= CBonusGamePanel::button_count)
            return {};
        const velmo::core::point2f c = bonus_panel_->GetButtonCenter(index);
        return {c.x, c.y, c.x, c.y};
    }
    default:
        return {};
    }
}

void CGameScene::DropFrontHint()
{
    if (hints_to_show_.empty())
        return;
    if (user_event_depot.exists())
        user_event_depot->RemoveHint(hints_to_show_.front());
    hints_to_show_.erase(hints_to_show_.begin());
}

void CGameScene::FlowShowHint()
{
    switch (flow_.stage) {
    case 0: {
        const UserEventHint& hint = user_event_depot.exists() && !hints_to_show_.empty()
                                        ? user_event_depot->GetHint(hints_to_show_.front())
                                        : CUserEventDepot::EmptyHint();
        bool drop = hint.kind == UserEventHint::empty;
        velmo::core::rect2f anchor;
        if (!drop) {
            anchor = GetHintAnchorRect(hint);
            const bool empty_anchor = anchor.left == 0.0f && anchor.top == 0.0f && anchor.right == 0.0f &&
                                      anchor.bottom == 0.0f;
            drop = hint.hint_type == HINT_ARROW && empty_anchor;
        }
        if (!drop && common_dialogs_) {
            // An arrow's tip goes a quarter of a cell into the cells it
            // means, its panel beside the board's rows where there is room.
            const velmo::core::rect2f line(anchor.left, anchor.top, anchor.left, anchor.bottom);
            const velmo::core::rect2f target = ArrowTargetInside(
                line, {hint.offset_x, hint.offset_y}, CGameField::GetSettings().cell_height / 4.0f);
            hint_dialog_ = common_dialogs_->GetHintDialog(static_cast<HintType>(hint.hint_type),
                                                          static_cast<int>(hint.page), target, field_->GetRect());
        }
        if (drop || !hint_dialog_) {
            EndFlowTo(GAME_STATE_PLAYING);
            DropFrontHint();
            return;
        }
        hint_dialog_->Open();
        const bool arrow = hint.hint_type == HINT_ARROW;
        if (!arrow)
            Dim();
        if (field_->GetHeldBonus() != -1)
            field_->UnselectBonus(false);
        if (hint.condition.type == IF_GAME_SHOW_MOVE_HINT) {
            field_->GetMoveHint().SetKeepAlive(true);
            field_->ResetSelection(true);
        } else {
            field_->ResetSelection(false);
        }
        if (!arrow)
            field_->SetHintDialog(true);
        Advance(1);
        break;
    }
    default:
        if (Opening(hint_dialog_.get()))
            return;
        DropFrontHint();
        EndFlowTo(GAME_STATE_HINT);
        break;
    }
}

void CGameScene::FlowCloseHint()
{
    switch (flow_.stage) {
    case 0:
        field_->GetMoveHint().SetKeepAlive(false);
        if (hint_dialog_)
            hint_dialog_->Close();
        Undim();
        Advance(1);
        break;
    default:
        if (DimBusy() || Closing(hint_dialog_.get()))
            return;
        hint_dialog_.reset();
        field_->SetHintDialog(false);
        field_->EnableInput();
        // Back in play, also under a level completed meanwhile: its flows
        // return to play, never to the hint that is gone.
        EndFlowTo(GAME_STATE_PLAYING);
        if (level_complete_pending_)
            StartFlow(&CGameScene::FlowLevelComplete);
        break;
    }
}

// ---- the common flows ----

void CGameScene::FlowLevelIntro()
{
    switch (flow_.stage) {
    case 0:
        black_fader_->FadeIn(255, 0);
        Advance(1);
        break;
    default:
        RevealAndPlay(1, true);
        break;
    }
}

// A dialog over play opens over the level as it stands, dimmed: the board
// and the panels stay where they are, the board keeps its frame and tiles
// and only its chips fade away (a board with hidden chips stands still), so
// the player sees where they are while the stopped clock gives no time to
// study the next move.  The chips come back as the dialog closes to play;
// a visit that ends under the dialog leaves them to the next entry's
// clean start (ClearLastVisit).
void CGameScene::OpenOverPlay(velmo::AWidget* dialog, int state)
{
    switch (flow_.stage) {
    case 0:
        ClearBoardEffects();
        // A bonus held goes back to its jar: the dialog is worked with the
        // plain pointer.
        if (field_->GetHeldBonus() != -1)
            UnselectBonus(false);
        dialog->Open();
        field_->HideChips();
        Dim();
        Advance(1);
        break;
    default:
        if (Opening(dialog))
            return;
        EndFlowTo(state);
        break;
    }
}

void CGameScene::FlowPause()
{
    OpenOverPlay(common_dialogs_->GetPauseDialog().get(), GAME_STATE_PAUSE);
}

// The time panel's help opens the shared help straight from play; its back
// button returns to play.
void CGameScene::FlowHelpFromPlay()
{
    OpenOverPlay(common_dialogs_->GetHelpDialog().get(), GAME_STATE_HELP);
}

void CGameScene::FlowResume()
{
    CloseToPlay(common_dialogs_->GetPauseDialog().get());
}

void CGameScene::FlowShowHelp()
{
    switch (flow_.stage) {
    case 0:
        common_dialogs_->GetPauseDialog()->Close();
        Advance(1);
        break;
    case 1:
        if (Closing(common_dialogs_->GetPauseDialog().get()))
            return;
        common_dialogs_->GetHelpDialog()->Open();
        Advance(2);
        break;
    default:
        if (Opening(common_dialogs_->GetHelpDialog().get()))
            return;
        EndFlowTo(GAME_STATE_HELP);
        break;
    }
}

void CGameScene::FlowCloseHelp()
{
    CloseToPlay(common_dialogs_->GetHelpDialog().get());
}

void CGameScene::FlowQuitToMenu()
{
    switch (flow_.stage) {
    case 0:
        common_dialogs_->GetPauseDialog()->Close();
        // The panels stood under the pause; the shared top panel must not go
        // on into the menu.
        ClosePanels();
        Blacken();
        Advance(1);
        break;
    default:
        if (BlackBusy() || Closing(common_dialogs_->GetPauseDialog().get()) || AnyPanelClosing())
            return;
        EndFlowTo(GAME_STATE_PLAYING);
        FinishScene(RESULT_MENU);
        break;
    }
}

void CGameScene::FlowShowTrophyRoom()
{
    const auto& room = common_dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        // Without a trophy room the button has nothing to show.
        if (!room) {
            EndFlowTo(GAME_STATE_PLAYING);
            return;
        }
        ClearBoardEffects();
        field_->Hide();
        ClosePanels();
        Blacken();
        Advance(1);
        break;
    case 1:
        if (BlackBusy())
            return;
        room->Open();
        Advance(2);
        break;
    default:
        if (Opening(room.get()))
            return;
        EndFlowTo(GAME_STATE_TROPHY_ROOM);
        break;
    }
}

void CGameScene::FlowCloseTrophyRoom()
{
    const auto& room = common_dialogs_->GetTrophyRoom();
    switch (flow_.stage) {
    case 0:
        if (room)
            room->Close();
        Advance(1);
        break;
    case 1:
        if (Closing(room.get()))
            return;
        Unblacken();
        Advance(2);
        break;
    default:
        RevealAndPlay(2, true);
        break;
    }
}

void CGameScene::FlowShowCity()
{
    switch (flow_.stage) {
    case 0:
        field_->Hide();
        ClosePanels();
        Blacken();
        Advance(1);
        break;
    default:
        if (BlackBusy())
            return;
        ClearBoardEffects();
        field_->CloseImmediately();
        ClosePanelsImmediately();
        theme_on_start_ = false;
        FinishScene(RESULT_CITY);
        break;
    }
}

void CGameScene::FlowLevelComplete()
{
    if (user_record.exists())
        user_record->CompleteLevel(field_->GetStatistics(), 0, 0);
    hint_timer_.stop();
    hint_pending_ = false;
    // A tutorial, and an arrow pointing into the board or its panels (a
    // bonus ready, a move to make), is put back for a level in play; a
    // hint in words is shown before the level's count.
    while (!hints_to_show_.empty()) {
        const UserEventHint& hint = user_event_depot.exists() ? user_event_depot->GetHint(hints_to_show_.front())
                                                             : CUserEventDepot::EmptyHint();
        const int kind = hint.kind;
        if (kind == UserEventHint::empty) {
            DropFrontHint();
        } else if (kind == UserEventHint::tutorial || hint.hint_type == HINT_ARROW) {
            user_event_depot->RearmHint(hints_to_show_.front());
            DropFrontHint();
        } else {
            EndFlow();
            StartFlow(&CGameScene::FlowShowHint);
            return;
        }
    }
    level_complete_pending_ = false;
    EndFlow();
    StartLevelCompleteFlow();
}
