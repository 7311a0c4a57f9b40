/*
 * Hosts a construction's mini-puzzle until the player wins its plan. SetConstruction builds the
 * puzzle widget from this dialog's XML node and attaches it. DoOpen puts the controls into the
 * waiting state and starts the skip timer, and each frame the progress bar advances until, after
 * skip_time, it is replaced by the solve button. The puzzle reports through OnPuzzleSolved,
 * OnPuzzleFinishing and OnPuzzleDone, which show OK, pause and resume the sound theme, and draw
 * the score. Whether ID_OK is showing is what blocks Back and Escape, and DoClose awards the score
 * unless the puzzle was auto-solved or the player backed out.
 */
#include "scenes/shop/plan_build_dialog.h"

#include "scenes/shop/epochs_depot.h"
#include "sound/sound_theme.h"
#include "user/user.h"
#include "user_event_depot.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "kernel/input.h"
#include "systems/media.h"

#include <algorithm>

namespace {

// The ids passed to ShowOptionalAtOnce (back, image, info pages) may be absent from the layout.
// The others are shown and hidden through ShowAtOnce alone.
const char* const id_ok = "ID_OK";
const char* const id_back = "ID_BACK";
const char* const id_solve = "ID_SOLVE_MINIGAME";
const char* const id_progress = "ID_SOLVE_MINIGAME_PROGRESS";
const char* const id_label = "ID_SOLVE_MINIGAME_LABEL";
const char* const id_image = "ID_SOLVE_MINIGAME_IMG";
const char* const id_info_pages = "ID_INFO_PAGES";
const char* const id_rounds_left = "ID_ROUNDS_LEFT";

const velmo::core::vector2f no_offset(0.0f, 0.0f);

// An invalid node leaves every field empty or zero, so no label or digit emitter names are set.
// The digits are read from attributes digit0 to digit9, and a missing digit gets an empty name.
ScoreEmitterLabel ReadScoreLabel(const velmo::CXmlNode& node)
{
    ScoreEmitterLabel label;
    if (!node.IsValid())
        return label;
    label.alias = node.GetString("alias", "");
    label.sound = node.GetString("sound", "");
    label.offset = node.GetVector2f("offset", no_offset);
    label.first_digit_offset = node.GetVector2f("first_digit_offset", no_offset);
    label.next_digit_offset = node.GetVector2f("next_digit_offset", no_offset);
    const velmo::CXmlNode digits = node.SelectNode("DigitEmitters");
    for (std::size_t d = 0; d < label.digit_emitters.size(); ++d)
        label.digit_emitters[d] = digits.GetString("digit" + std::to_string(d), "");
    return label;
}

} // namespace

CPlanBuildDialog::CPlanBuildDialog(const velmo::CXmlNode& node, SoundTheme* theme)
    : CGuiDialogEx(node, nullptr, CLOSED), AObserver(developer_keys_event), node_(node), theme_(theme)
{
    // Negative times count as 0, and 30 s becomes 30000. The progress bar's range is in
    // milliseconds so that the timer's elapsed value can be written to it directly.
    skip_time_ms_ = static_cast<std::uint64_t>(std::max(0.0f, node.GetFloat("skip_time", 0.0f)) * 1000.0f);
    GetWidget<velmo::CGuiProgressBar>(id_progress)->SetRange(0.0f, static_cast<float>(skip_time_ms_));
    score_label_ = ReadScoreLabel(node.SelectNode("ScoreEmitterLabel"));
}

CPlanBuildDialog::~CPlanBuildDialog() = default;

void CPlanBuildDialog::SetConstruction(std::size_t index)
{
    if (!epochs_depot.exists())
        return;
    construction_id_ = epochs_depot->GetCurrentConstructionId(index);
    // The previous puzzle is detached before being replaced. If Create fails, puzzle_ ends up null
    // and no puzzle is shown.
    if (puzzle_)
        puzzle_->DetachFromContainer();
    const PuzzleDesc& desc = epochs_depot->GetCurrentConstruction(index).puzzle;
    // The catalogue refuses a type the factory does not know when it is
    // read, so every construction has a puzzle.
    puzzle_ = APuzzleWidget::Create(desc.type, node_, this);
    if (!puzzle_)
        return;
    puzzle_->AttachToContainer(this);
    puzzle_->Open();
    puzzle_->Init(desc);
    // The info pages switch to the page this puzzle names as its how-to-play page.
    if (const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget(id_info_pages))) {
        pages->SetActivePage(puzzle_->GetInfoPage());
        pages->OpenImmediately();
    }
    // -2 matches neither a real count nor the -1 used for no count, which forces ShowRoundsLeft to
    // refresh the label.
    rounds_shown_ = -2;
    ShowRoundsLeft();
}

void CPlanBuildDialog::ShowAtOnce(const std::string& id, bool shown)
{
    const velmo::WidgetPtr control = GetWidget(id);
    if (!control)
        return;
    if (shown)
        control->OpenImmediately();
    else
        control->CloseImmediately();
}

void CPlanBuildDialog::ShowOptionalAtOnce(const std::string& id, bool shown)
{
    if (FindWidget(id))
        ShowAtOnce(id, shown);
}

// Each opening hides the solve and OK buttons, shows the waiting controls, and restarts the timer
// and progress bar from 0.
void CPlanBuildDialog::DoOpen()
{
    cancelled_ = false;
    ShowAtOnce(id_solve, false);
    ShowAtOnce(id_ok, false);
    ShowOptionalAtOnce(id_back, true);
    ShowAtOnce(id_progress, true);
    ShowOptionalAtOnce(id_image, true);
    ShowAtOnce(id_label, true);
    ShowOptionalAtOnce(id_info_pages, true);
    rounds_shown_ = -2;
    ShowRoundsLeft();
    skip_timer_.restart();
    GetWidget<velmo::CGuiProgressBar>(id_progress)->SetValue(0.0f, false);
}

// The label is rewritten only when the count changes. No puzzle, or a state at PUZZLE_SOLVED or
// beyond, gives -1, and any count of 0 or below hides the label; a count of 3, for example, is set
// as the label's parameter and opens it.
void CPlanBuildDialog::ShowRoundsLeft()
{
    const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget(id_rounds_left));
    if (!label)
        return;
    const std::int64_t left = puzzle_ && puzzle_->GetState() < PUZZLE_SOLVED ? puzzle_->GetRoundsLeft() : -1;
    if (left == rounds_shown_)
        return;
    rounds_shown_ = left;
    if (left <= 0) {
        label->CloseImmediately();
        return;
    }
    label->GetLabel().SetParam(static_cast<int>(left));
    label->OpenImmediately();
}

bool CPlanBuildDialog::DoUpdateAfterWidgets(float)
{
    ShowRoundsLeft();
    if (skip_timer_.is_running()) {
        const std::int64_t elapsed = skip_timer_.time();
        GetWidget<velmo::CGuiProgressBar>(id_progress)->SetValue(static_cast<float>(elapsed), true);
        // With a skip time of 0 this fires on the first frame. Stopping the timer makes the swap
        // happen only once.
        if (elapsed >= static_cast<std::int64_t>(skip_time_ms_)) {
            skip_timer_.stop();
            ShowAtOnce(id_progress, false);
            ShowAtOnce(id_label, false);
            ShowAtOnce(id_solve, true);
            ShowOptionalAtOnce(id_image, false);
        }
    }
    // Escape cancels only while the dialog is fully open and OK is not showing. cancelled_ then
    // keeps DoClose from awarding anything.
    if (GetOpenState() == OPENED && velmo::kernel_keyboard.is_available() &&
        velmo::kernel_keyboard->IsPressed(escape_key) && !IsSolved()) {
        cancelled_ = true;
        SetResult(RESULT_BACK);
    }
    return true;
}

bool CPlanBuildDialog::IsSolved() const
{
    const velmo::WidgetPtr ok = FindWidget(id_ok);
    // OK is visible only between OnPuzzleSolved and the next DoOpen, so it stands for "solved in
    // this opening".
    return ok && ok->GetOpenState() != CLOSED;
}

void CPlanBuildDialog::OnControlClick(velmo::CGuiControl* control)
{
    const std::string& id = control->GetId();
    // OK is shown only after solving, so taking the plan needs a solved puzzle or a developer key.
    if (id == id_ok) {
        SetResult(RESULT_PLAN_WON);
    } else if (id == id_solve) {
        if (puzzle_)
            puzzle_->Solve();
    } else if (id == id_back && !IsSolved()) {
        cancelled_ = true;
        SetResult(RESULT_BACK);
    }
}

void CPlanBuildDialog::OnPuzzleSolved()
{
    // How to play is said no more once the puzzle is solved.
    ShowOptionalAtOnce(id_info_pages, false);
    // Once the puzzle's state reaches solved, the count becomes -1 and the label closes.
    ShowRoundsLeft();
    ShowAtOnce(id_solve, false);
    ShowAtOnce(id_ok, true);
    // Once solved, the plan is taken with OK: there is no way back that
    // would throw the win away (Escape waits too).
    ShowOptionalAtOnce(id_back, false);
    ShowAtOnce(id_progress, false);
    ShowOptionalAtOnce(id_image, false);
    ShowAtOnce(id_label, false);
    // Stopping the timer keeps DoUpdateAfterWidgets from bringing back the solve button and label
    // after solving.
    skip_timer_.stop();
}

void CPlanBuildDialog::OnPuzzleFinishing()
{
    if (theme_ != nullptr)
        theme_->Pause();
}

void CPlanBuildDialog::OnPuzzleDone()
{
    // The score is drawn only when the player solved the puzzle, matching the award in DoClose.
    if (puzzle_ && !puzzle_->IsAutoSolved())
        ShowScore(PuzzleScore());
    ResumeTheme();
}

void CPlanBuildDialog::ResumeTheme()
{
    // Only a paused theme is played again. DoClose also calls this, so the theme resumes even if
    // the dialog closes before OnPuzzleDone.
    if (theme_ != nullptr && theme_->IsPaused())
        theme_->Play();
}

int CPlanBuildDialog::PuzzleScore() const
{
    // The score comes from the catalogue entry of the current construction id, and is 0 when there
    // is no catalogue.
    return epochs_depot.exists() ? epochs_depot->FindConstruction(construction_id_).puzzle.score : 0;
}

void CPlanBuildDialog::ShowScore(int score)
{
    if (!puzzle_)
        return;
    const std::string text = std::to_string(score);
    const float n = static_cast<float>(text.size());
    const ScoreEmitterLabel& label = score_label_;
    const float cx = puzzle_->GetLeft() + puzzle_->GetWidth() / 2.0f;
    const float cy = puzzle_->GetTop() + puzzle_->GetHeight() / 2.0f;
    // The block is centred on the puzzle. For 150 with first offset 60 and next offset 28, x
    // starts at cx-72, which holds the label emitter, and the digits then sit at cx-12, cx+16 and
    // cx+44.
    float x = cx + label.offset.x - (label.first_digit_offset.x / 2.0f + label.next_digit_offset.x * n / 2.0f);
    float y = cy + label.offset.y;
    puzzle_->AddEmitter(label.alias, x, y, 0.0f);
    x += label.first_digit_offset.x;
    y += label.first_digit_offset.y;
    for (const char c : text) {
        // A sign has no emitter: it keeps its place and draws nothing.
        if (c >= '0' && c <= '9')
            puzzle_->AddEmitter(label.digit_emitters[static_cast<std::size_t>(c - '0')], x, y, 0.0f);
        x += label.next_digit_offset.x;
        y += label.next_digit_offset.y;
    }
    if (!label.sound.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(label.sound);
}

void CPlanBuildDialog::DoClose()
{
    // Score and the plan-solved event are given only for a puzzle the player solved and did not
    // back out of. Both are skipped quietly when the user record or event depot is missing.
    if (puzzle_ && !puzzle_->IsAutoSolved() && !cancelled_) {
        if (user_record.exists())
            user_record->AddValue(GV_SCORE, PuzzleScore());
        if (user_event_depot.exists()) {
            UserEventArgs args;
            args.id = construction_id_;
            user_event_depot->FireEvents(UE_KIND_PLAN_SOLVED, args);
        }
    }
    ResumeTheme();
}

void CPlanBuildDialog::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    // The developer keys act only while the dialog is fully open, and F9 or 9 takes the plan
    // straight away.
    if (event != developer_keys_event || GetOpenState() != OPENED || !velmo::kernel_keyboard.is_available())
        return;
    if (velmo::kernel_keyboard->IsPressed(key_f9) || velmo::kernel_keyboard->IsPressed(key_9))
        SetResult(RESULT_PLAN_WON);
}
