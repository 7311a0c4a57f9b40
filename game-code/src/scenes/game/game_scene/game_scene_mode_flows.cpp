// The end of a level in the tourney, the blitz and the extras, the two
// pause answers only they offer (giving up the tourney level, restarting),
// and the pieces of a level's end the adventure's flows share with them.
//
// A tourney level is replayed at once with a full clock or left for the
// menu; nothing of it reaches the profile.  A blitz run is a chain of
// levels on one clock: a won level goes straight on to the next (the
// profile written each time, a cup announced when one is reached for the
// first time), a time over ends the run and enters it in the high scores.
// Extras levels follow one another until the last, a time over replays
// the level.
#include "scenes/game/game_scene/game_scene.h"

#include "scenes/game/game_scene/blitz_dialogs.h"
#include "scenes/game/game_scene/flow_widgets.h"
#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/extras_dialogs.h"
#include "scenes/game/game_scene/mode_top_panels.h"
#include "scenes/game/game_scene/time_game_panel.h"
#include "scenes/game/game_scene/tourney_dialogs.h"

#include "controls/screen_fader.h"
#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "kernel/audio.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/depots/game_adventure_depot.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/gamefield/game_field.h"
#include "systems/media.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

using game_flow::Answer;
using game_flow::CloseDialog;
using game_flow::CloseDialogNow;
using game_flow::Closing;
using game_flow::CurrentMode;
using game_flow::FinishClosingOf;
using game_flow::OpenDialog;
using game_flow::Opening;

namespace {

// The number of wins reached earns a cup the player's stored record of the
// difficulty does not hold yet (no row, or fewer wins).
bool IsNewCup(std::uint64_t wins)
{
    // A cup is only in question when the blitz depot counts this many wins as a cup. Without that
    // depot nothing is new, so no cup dialog is shown.
    if (!blitz_depot.exists() || !blitz_depot->IsCupWins(static_cast<std::int64_t>(wins)))
        return false;
    // With no high-score depot there is no stored record to compare against, so any cup count
    // counts as new.
    if (!hiscores_depot.exists())
        return true;
    // The table is chosen by the difficulty the player is running now, so a cup reached at one
    // difficulty is judged only against that difficulty's row.
    const auto& table = hiscores_depot->GetBlitzTable(static_cast<unsigned>(user_record->_blz_difficulty));
    const std::int64_t row = hiscores_depot->FindCurUserInBlitz(table);
    // A negative row or one past the table's end means the player has no row yet. Otherwise the
    // cup is new only if the stored wins are fewer: stored 5 and reached 5 gives false, stored 4
    // and reached 5 gives true.
    return row < 0 || static_cast<std::size_t>(row) >= table.size() ||
           table[static_cast<std::size_t>(row)].wins < wins;
}

} // namespace

// Maps the current mode to its level-end flow through a fixed table. A mode missing from the table
// yields nullptr, and the two callers then start nothing.
CGameScene::Flow CGameScene::LevelEndFlow(bool complete)
{
    // One row per mode. A null member means that mode's ending is not started through this table.
    struct ModeFlows {
        int mode;
        Flow time_over;
        Flow complete;
    };
    static const ModeFlows flows[] = {
        {GAME_MODE_ADVENTURE, nullptr, &CGameScene::FlowAdventureLevelComplete},
        {GAME_MODE_TOURNEY, &CGameScene::FlowTourneyTimeOver, &CGameScene::FlowTourneyLevelComplete},
        {GAME_MODE_BLITZ, &CGameScene::FlowBlitzTimeOver, &CGameScene::FlowBlitzLevelComplete},
        {GAME_MODE_EXTRAS, &CGameScene::FlowExtrasTimeOver, &CGameScene::FlowExtrasLevelComplete},
    };
    // The mode is read once per row, and the first matching row wins.
    for (const ModeFlows& entry : flows)
        if (entry.mode == CurrentMode())
            return complete ? entry.complete : entry.time_over;
    return nullptr;
}

void CGameScene::StartTimeOverFlow()
{
    // The adventure's time over does not go through the table, whose adventure row holds no
    // time-over flow.
    if (CurrentMode() == GAME_MODE_ADVENTURE)
        StartAdventureTimeOver();
    else if (const Flow flow = LevelEndFlow(false))
        StartFlow(flow);
}

void CGameScene::StartLevelCompleteFlow()
{
    if (const Flow flow = LevelEndFlow(true))
        StartFlow(flow);
}

// The sound's name comes from the adventure depot in every mode. An empty name, or no media
// engine, plays nothing and leaves the channel as it was.
void CGameScene::PlayLevelCompleteSound()
{
    const std::string sound = adventure_depot.exists() ? adventure_depot->GetLevelCompleteSound() : std::string();
    if (!sound.empty() && velmo::engine_media.is_available())
        level_complete_channel_ =
            velmo::engine_media->PlaySound(sound, velmo::audio::default_volume, false, velmo::audio::default_pan,
                                           velmo::audio::default_pitch, nullptr, false);
}

// Having no channel counts as silence, so the result flows wait on the sound only while a played
// sound is still running.
bool CGameScene::IsLevelCompleteSoundPlaying() const
{
    return level_complete_channel_ && level_complete_channel_->IsPlaying();
}

// Covers stages 0 to 2 of a level result and leaves the flow at stage 3, where the caller reads
// the answer. The dialog is filled and shown through ILevelResult; a dialog without that interface
// is not shown by this method.
void CGameScene::ShowLevelResult(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool stop_theme)
{
    switch (flow_.stage) {
    // Stage 0 runs once, because it advances at once. The tourney stops the theme and the extras
    // only pause it.
    case 0:
        ClosePanels();
        if (stop_theme)
            sound_theme_.Stop();
        else
            sound_theme_.Pause();
        PlayLevelCompleteSound();
        Advance(1);
        break;
    case 1:
        // The board is hidden only once the panels are shut and the level-complete sound has
        // ended, so the sound plays over a board still in view.
        if (AnyPanelClosing() || IsLevelCompleteSoundPlaying())
            return;
        field_->Hide();
        // Dropping the channel makes the next wait on the sound false until another sound is
        // played.
        level_complete_channel_ = {};
        sound_theme_.Play();
        Advance(2);
        break;
    default:
        // The result is shown only after the board has finished closing, so it never opens over a
        // half-faded board.
        if (Closing(field_.get()))
            return;
        if (const auto result = std::dynamic_pointer_cast<ILevelResult>(dialog))
            result->Show(&field_->GetStatistics());
        Dim();
        Advance(3);
        break;
    }
}

// The same three stages as ShowLevelResult, without the sound or a change to the theme, ending at
// stage 3 with the dialog opening over the dimmed screen.
void CGameScene::ShowTimeOverDialog(const std::shared_ptr<velmo::CGuiDialogEx>& dialog)
{
    switch (flow_.stage) {
    case 0:
        ClosePanels();
        Advance(1);
        break;
    case 1:
        if (AnyPanelClosing())
            return;
        field_->Hide();
        Advance(2);
        break;
    default:
        if (Closing(field_.get()))
            return;
        Dim();
        OpenDialog(dialog);
        Advance(3);
        break;
    }
}

// Sends the closing dialog to one of ReplayOrLeave's two stages. Replaying lifts the dim and goes
// to stage 5; leaving fades to black and goes to stage 4.
void CGameScene::CloseResult(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool replay)
{
    CloseDialog(dialog);
    if (replay) {
        Undim();
        Advance(5);
    } else {
        Blacken();
        Advance(4);
    }
}

void CGameScene::ReplayOrLeave(const std::shared_ptr<velmo::CGuiDialogEx>& dialog,
                               const std::function<void()>& restart, bool leave_when_closed)
{
    // Stage 4 ends the scene once the black is full. With leave_when_closed it also waits for the
    // dialog to finish closing.
    switch (flow_.stage) {
    case 4:
        if (BlackBusy() || (leave_when_closed && Closing(dialog.get())))
            return;
        FinishScene(RESULT_MENU);
        break;
    case 5:
        // The restart callback runs once: RevealAndPlay below moves the stage from 5 to 6 in this
        // same call.
        if (DimBusy() || Closing(dialog.get()))
            return;
        if (restart)
            restart();
        [[fallthrough]];
    default:
        // With from 5, stage 5 shows the board and stage 6 opens the panels after their delay.
        // Stage 7 returns to play once nothing is still opening.
        RevealAndPlay(5);
        break;
    }
}

// Stage 0 moves the record on to the next level before the fade. Stage 1 then builds the new
// level, media and profile entirely under full black.
void CGameScene::NextLevelInPlace(const std::shared_ptr<velmo::CGuiDialogEx>& dialog, bool shuffle_media)
{
    switch (flow_.stage) {
    case 0:
        user_record->ClearLevelPlaying(0, 0);
        user_record->NextLevel(0, 0);
        CloseDialog(dialog);
        Blacken();
        Advance(1);
        break;
    case 1:
        if (BlackBusy())
            return;
        StartLevel();
        // The shuffle comes before the background and music are read, so both come from the new
        // draw.
        if (shuffle_media)
            user_record->ShuffleMedia();
        SetBackground(static_cast<int>(user_record->GetMediaBackground(0)));
        if (shuffle_media)
            SetLevelMusic();
        else
            sound_theme_.SetMusic(user_record->GetMediaMusic(0));
        if (user_profiles.exists())
            user_profiles->SaveCurProfile();
        // The dialog is dropped at once, and the dim is cleared without a fade: both changes are
        // hidden behind the black.
        CloseDialogNow(dialog);
        dim_fader_->SetAlpha(0);
        Unblacken();
        Advance(2);
        break;
    default:
        // The true argument makes the reveal wait for the black to finish lifting before the board
        // is shown.
        RevealAndPlay(2, true);
        break;
    }
}

// The panels are never closed here. Only the board hides behind the dim while the notice is up.
void CGameScene::ReplayBehindNotice(const std::shared_ptr<velmo::CGuiDialogEx>& notice, bool lose_life)
{
    constexpr int notice_ok = 2;
    switch (flow_.stage) {
    case 0:
        field_->Hide();
        Dim();
        Advance(1);
        break;
    case 1:
        if (DimBusy() || Closing(field_.get()))
            return;
        // The life is taken once, at the point the notice opens, and is also counted in the
        // level's statistics.
        if (lose_life) {
            user_record->AddValue(GV_LIVES, -1);
            field_->GetStatistics().AddLivesLoss(1);
        }
        user_record->ClearLevelPlaying(0, 0);
        // The lost level's clock stays on show, run out, while the notice is up.
        OpenDialog(notice);
        Advance(2);
        break;
    case 2:
        // Only the OK answer goes on. The new level is started while the notice is still up, so
        // the board that comes back is already the fresh one.
        if (Opening(notice.get()) || Answer(notice, notice_ok) != notice_ok)
            return;
        StartLevel();
        CloseDialog(notice);
        Undim();
        Advance(3);
        break;
    default:
        // Stage 3 waits for the dim and the notice to finish, then shows the board. Later stages
        // end the flow once the board has stopped opening.
        if (BoardShownAfter(3, notice.get()))
            EndFlowTo(GAME_STATE_PLAYING);
        break;
    }
}

// ---- pause answers ----

void CGameScene::FlowTourneyCancel()
{
    // The dialog is fetched by name on every call, so between frames only flow_.stage carries the
    // flow's progress.
    const auto dialog = Dialog("TourneyCancelDialog");
    switch (flow_.stage) {
    case 0:
        OpenDialog(dialog);
        Advance(1);
        break;
    case 1:
        if (Opening(dialog.get()))
            return;
        // Any answer other than yes or no leaves the flow at stage 1, polling again next frame.
        switch (Answer(dialog, CTourneyCancelDialog::RESULT_NO)) {
        case CTourneyCancelDialog::RESULT_YES:
            user_record->ClearLevelPlaying(GAME_MODE_TOURNEY, 0);
            CloseDialog(dialog);
            // The quit flow starts at its own stage 0, which closes the pause that is still up and
            // fades to black.
            EndFlow();
            StartFlow(&CGameScene::FlowQuitToMenu);
            break;
        case CTourneyCancelDialog::RESULT_NO:
            CloseDialog(dialog);
            Advance(2);
            break;
        default:
            break;
        }
        break;
    default:
        if (Closing(dialog.get()))
            return;
        // Saying no returns to the pause, which stayed open under this dialog.
        EndFlowTo(GAME_STATE_PAUSE);
        break;
    }
}

void CGameScene::FlowRestart()
{
    const auto restart = Dialog("BlitzRestartDialog");
    const auto& pause = common_dialogs_->GetPauseDialog();
    switch (flow_.stage) {
    case 0:
        // Only the blitz asks first. The tourney restarts without a question, and any other mode
        // goes straight back to the pause.
        if (CurrentMode() == GAME_MODE_BLITZ) {
            OpenDialog(restart);
            Advance(2);
        } else if (CurrentMode() == GAME_MODE_TOURNEY) {
            Advance(1);
        } else {
            EndFlowTo(GAME_STATE_PAUSE);
        }
        break;
    case 1:
        user_record->ClearLevelPlaying(0, 0);
        user_record->ResetTourney(-1);
        pause->Close();
        Blacken();
        // Stage 4 is skipped: both restart paths meet at stage 5 under full black.
        Advance(5);
        break;
    case 2:
        if (Opening(restart.get()))
            return;
        switch (Answer(restart, CBlitzRestartDialog::RESULT_CONTINUE)) {
        case CBlitzRestartDialog::RESULT_RESTART:
            user_record->ClearLevelPlaying(0, 0);
            user_record->RestartBlitz();
            CloseDialog(restart);
            pause->Close();
            Blacken();
            Advance(5);
            break;
        case CBlitzRestartDialog::RESULT_CONTINUE:
            CloseDialog(restart);
            Advance(3);
            break;
        default:
            break;
        }
        break;
    case 3:
        if (Closing(restart.get()))
            return;
        EndFlowTo(GAME_STATE_PAUSE);
        break;
    case 5:
        if (BlackBusy())
            return;
        // Once the screen is black, the closing dialogs and the board are brought to their closed
        // end at once, so the reveal begins from a closed board.
        FinishClosingOf(pause.get());
        FinishClosingOf(restart.get());
        FinishClosingOf(field_.get());
        dim_fader_->SetAlpha(0);
        StartLevel();
        Unblacken();
        Advance(6);
        break;
    default:
        RevealAndPlay(6, true);
        break;
    }
}

// ---- tourney ----

void CGameScene::FlowTourneyTimeOver()
{
    const auto dialog = Dialog("TourneyLevelFailDialog");
    switch (flow_.stage) {
    case 0:
    case 1:
    case 2:
        ShowTimeOverDialog(dialog);
        break;
    case 3:
        if (DimBusy() || Opening(dialog.get()))
            return;
        // Play starts the new level before the dialog closes, so ReplayOrLeave is given no restart
        // of its own.
        switch (Answer(dialog, CTourneyLevelFailDialog::RESULT_MENU)) {
        case CTourneyLevelFailDialog::RESULT_PLAY:
            user_record->ClearLevelPlaying(0, 0);
            user_record->ResetTourney(-1);
            StartLevel();
            CloseResult(dialog, true);
            break;
        case CTourneyLevelFailDialog::RESULT_MENU:
            user_record->ClearLevelPlaying(GAME_MODE_TOURNEY, 0);
            CloseResult(dialog, false);
            break;
        default:
            break;
        }
        break;
    default:
        // Passing false makes a leave end the scene as soon as the black is full, even if the
        // dialog is still closing.
        ReplayOrLeave(dialog, nullptr, false);
        break;
    }
}

void CGameScene::FlowTourneyLevelComplete()
{
    const auto dialog = Dialog("TourneyLevelCompleteDialog");
    switch (flow_.stage) {
    case 0:
    case 1:
    case 2:
        ShowLevelResult(dialog, true);
        break;
    case 3: {
        if (DimBusy() || Opening(dialog.get()))
            return;
        const int answer = Answer(dialog, CTourneyLevelCompleteDialog::RESULT_MENU);
        // Other answers keep the flow waiting at stage 3. Both accepted answers clear the level
        // being played before closing.
        if (answer != CTourneyLevelCompleteDialog::RESULT_REPLAY && answer != CTourneyLevelCompleteDialog::RESULT_MENU)
            return;
        user_record->ClearLevelPlaying(0, 0);
        CloseResult(dialog, answer == CTourneyLevelCompleteDialog::RESULT_REPLAY);
        break;
    }
    default:
        // A replay resets the tourney and starts the level only after the dim has lifted and the
        // dialog has closed.
        ReplayOrLeave(dialog, [this] {
            user_record->ResetTourney(-1);
            StartLevel();
        }, false);
        break;
    }
}

// ---- blitz ----

void CGameScene::FlowBlitzTimeOver()
{
    const auto dialog = Dialog("BlitzGameOverDialog");
    switch (flow_.stage) {
    case 0:
        // The result is filled before FinishBlitz is called. The case then falls through, so
        // ShowTimeOverDialog's own stage 0 closes the panels in the same frame.
        if (const auto game_over = std::dynamic_pointer_cast<CBlitzGameOverDialog>(dialog))
            game_over->ShowResult();
        user_record->FinishBlitz(user_record->_blz_difficulty);
        [[fallthrough]];
    case 1:
    case 2:
        ShowTimeOverDialog(dialog);
        break;
    case 3:
        if (Opening(dialog.get()))
            return;
        switch (Answer(dialog, CBlitzGameOverDialog::RESULT_MENU)) {
        case CBlitzGameOverDialog::RESULT_PLAY:
            user_record->ClearLevelPlaying(0, 0);
            user_record->StartBlitz(true, user_record->_blz_difficulty);
            // The top panel is updated only when it is the blitz one, since the new run may differ
            // in difficulty or cup.
            if (const auto top = std::dynamic_pointer_cast<CBlitzTopPanel>(top_panel_))
                top->UpdateDifficultyAndCup();
            cur_level_->play_timer.ClearSlowDown();
            CloseResult(dialog, true);
            break;
        case CBlitzGameOverDialog::RESULT_MENU:
            user_record->ClearLevelPlaying(0, 0);
            CloseResult(dialog, false);
            break;
        default:
            break;
        }
        break;
    default:
        // Passing true makes a leave also wait for the game-over dialog to finish closing.
        ReplayOrLeave(dialog, [this] { StartLevel(); }, true);
        break;
    }
}

void CGameScene::FlowBlitzLevelComplete()
{
    const auto cup = Dialog("BlitzCupGainDialog");
    switch (flow_.stage) {
    case 0:
        field_->Hide();
        RestartPanelsTimer();
        sound_theme_.Pause();
        PlayLevelCompleteSound();
        Advance(1);
        break;
    case 1:
        // The panels close once the board has finished closing or the panel delay has run out,
        // whichever comes first. For example, a delay of 0.5 s gives 500 ms, and at 500 ms the
        // panels close even if the board is still fading.
        if (Closing(field_.get()) && static_cast<std::uint64_t>(panels_timer_.time()) < panels_threshold_ms_)
            return;
        ClosePanels();
        Advance(2);
        break;
    case 2: {
        if (AnyPanelClosing() || Closing(field_.get()))
            return;
        // The wins are read for the difficulty being played, after the level was recorded as
        // complete.
        const std::uint64_t wins = user_record->_blz_records[user_record->_blz_difficulty].n_wins;
        const auto gain = std::dynamic_pointer_cast<CBlitzCupGainDialog>(cup);
        // A cup dialog that is not a CBlitzCupGainDialog skips the cup and goes straight to black.
        if (gain && IsNewCup(wins)) {
            gain->Show(blitz_depot->GetCupId(static_cast<std::int64_t>(wins)));
            Dim();
            Advance(3);
        } else {
            Blacken();
            Advance(4);
        }
        break;
    }
    case 3:
        if (Opening(cup.get()) || Answer(cup, CBlitzCupGainDialog::RESULT_OK) != CBlitzCupGainDialog::RESULT_OK)
            return;
        CloseDialog(cup);
        Blacken();
        Advance(4);
        break;
    case 4:
        if (BlackBusy())
            return;
        // The case advances to 5 and falls through, so the next level is built in this same frame.
        CloseDialogNow(cup);
        dim_fader_->SetAlpha(0);
        Advance(5);
        [[fallthrough]];
    case 5:
        user_record->ClearLevelPlaying(0, 0);
        user_record->NextLevel(0, 0);
        StartLevel();
        SetBackground(static_cast<int>(user_record->GetMediaBackground(0)));
        sound_theme_.Play();
        sound_theme_.SetMusic(user_record->GetMediaMusic(0));
        if (user_profiles.exists())
            user_profiles->SaveCurProfile();
        Unblacken();
        Advance(6);
        break;
    default:
        // The cup shown on the top panel is refreshed only on the frame when play has resumed.
        if (RevealAndPlay(6, true))
            if (const auto top = std::dynamic_pointer_cast<CBlitzTopPanel>(top_panel_))
                top->UpdateCup();
        break;
    }
}

// ---- extras ----

void CGameScene::FlowExtrasTimeOver()
{
    // A time over in the extras costs no life and replays the same level behind a try-again
    // notice.
    ReplayBehindNotice(Dialog("ExtrasTryAgainDialog"), false);
}

void CGameScene::FlowExtrasLevelComplete()
{
    const auto dialog = Dialog("ExtrasLevelCompleteDialog");
    switch (flow_.stage) {
    case 0:
    case 1:
    case 2:
        ShowLevelResult(dialog, false);
        break;
    default: {
        // The result dialog is left open here. The flow started next closes it at its own stage 0.
        if (DimBusy() || Opening(dialog.get()) ||
            Answer(dialog, CExtrasLevelCompleteDialog::RESULT_OK) != CExtrasLevelCompleteDialog::RESULT_OK)
            return;
        // EndFlow comes first so that the new flow starts at stage 0.
        EndFlow();
        // The count spans both ends of the range: first 101 and last 112 give 12. With no common
        // depot the count is 0, so any level ends the extras.
        const std::int64_t levels = common_depot.exists() ? common_depot->GetLastLevel(GAME_MODE_EXTRAS) -
                                                                common_depot->GetFirstLevel(GAME_MODE_EXTRAS) + 1
                                                          : 0;
        if (user_record->GetLevel(0, 0) >= levels)
            StartFlow(&CGameScene::FlowExtrasFinish);
        else
            StartFlow(&CGameScene::FlowExtrasNextLevel);
        break;
    }
    }
}

void CGameScene::FlowExtrasNextLevel()
{
    NextLevelInPlace(Dialog("ExtrasLevelCompleteDialog"), false);
}

void CGameScene::FlowExtrasFinish()
{
    const auto complete = Dialog("ExtrasLevelCompleteDialog");
    const auto game_complete = Dialog("ExtrasGameCompleteDialog");
    switch (flow_.stage) {
    case 0:
        // When neither city is complete, the extras are marked finished and the flow jumps to the
        // default stage, which goes to the menu. Otherwise the game-complete dialog is shown next.
        CloseDialog(complete);
        if (!user_record->IsCityComplete() && !user_record->IsBestCityComplete()) {
            user_record->ClearLevelPlaying(0, 0);
            user_record->SetExtrasFinished();
            Blacken();
            Advance(4);
        } else {
            Advance(1);
        }
        break;
    case 1:
        if (Closing(complete.get()))
            return;
        OpenDialog(game_complete);
        Advance(2);
        break;
    case 2:
        if (Opening(game_complete.get()) ||
            Answer(game_complete, CExtrasGameCompleteDialog::RESULT_OK) != CExtrasGameCompleteDialog::RESULT_OK)
            return;
        user_record->ClearLevelPlaying(0, 0);
        user_record->_ext_cur_scene = 1;
        CloseDialog(game_complete);
        Blacken();
        Advance(3);
        break;
    case 3:
        if (BlackBusy())
            return;
        FinishClosingOf(game_complete.get());
        // After the game-complete dialog the scene ends toward the shop instead of the menu.
        FinishScene(RESULT_SHOP);
        break;
    default:
        if (BlackBusy())
            return;
        // Reached only from stage 0's first branch, once the black is full.
        FinishClosingOf(complete.get());
        FinishScene(RESULT_MENU);
        break;
    }
}
