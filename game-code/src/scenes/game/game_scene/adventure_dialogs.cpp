/*
 * Runs the adventure mode's level dialogs. The level-complete dialog plays its result in four
 * steps, driven each frame by DoUpdateAfterWidgets after a start delay: it counts up the time
 * played, then the time left, then the resources and income. It then drains the time bars while
 * the bonus resource counts up. A click hurries every count at once. OK closes the dialog when the
 * counting has finished, or otherwise sets it to close after finishing. The constructor saves the
 * layout's speeds, and DoOpen restores them, because hurrying overwrites them. The small dialogs
 * choose a page from the player record or an offer, and map their buttons to results.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/adventure_dialogs.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_emitter.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "objects/xml.h"
#include "scenes/game/depots/level_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "systems/media.h"
#include "user/hiscores.h"
#include "user/user.h"
#include "user/user_profiles.h"

#include <cmath>

namespace {

// Index i shows game variable i + 1, matching the resources[i + 1] reads in StartStep.
const char* const resource_ids[3] = {"ID_RESOURCE_1", "ID_RESOURCE_2", "ID_RESOURCE_3"};
// The yield after every level, on a line of its own under what the board
// gathered; a layout without it shows none.
const char* const income_ids[3] = {"ID_INCOME_1", "ID_INCOME_2", "ID_INCOME_3"};
// Both bars are set the same way, but only ID_TIME_LEFT is read to tell whether the drain has
// finished.
const char* const bar_ids[2] = {"ID_TIME_LEFT", "ID_TIME_LEFT_1"};
// The bars run in percent of the level's play time.
constexpr float bar_range = 100.0f;

// What a dialog opened without statistics shows: nothing gained.
const LevelPlayStatistics& Statistics(const LevelPlayStatistics* statistics)
{
    // A default record has all counts zero, so every count in a dialog opened without statistics
    // winds to 0.
    static const LevelPlayStatistics none;
    return statistics != nullptr ? *statistics : none;
}

// The dialog, or the active page of its page control ID_BOX.
velmo::CGuiDialog* Box(velmo::CGuiDialog& dialog)
{
    // The page is chosen once, when the constructor stores the result in box_.
    const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(dialog.FindWidget("ID_BOX"));
    if (pages && pages->GetActivePage())
        return pages->GetActivePage().get();
    return &dialog;
}

bool Moves(const velmo::CGuiWinder& winder)
{
    // A winder is still moving while its shown number differs from its target.
    return winder.GetShownNumber() != winder.GetValue().as_float();
}

// Winds to the value in exactly `seconds`, from 0 shown at once.
void ResetTimed(velmo::CGuiWinder& winder, const velmo::core::param& zero, float seconds)
{
    winder.SetValue(zero, false, true);
    winder.SetWindSpeed(0.0f);
    winder.SetWindMaxTime(seconds);
}

} // namespace

// ---- CAdventureLevelCompleteDialog -------------------------------------------

CAdventureLevelCompleteDialog::CAdventureLevelCompleteDialog(const velmo::CXmlNode& node,
                                                             velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    // Defaults when the layout omits them: a 0.5 s start delay, a fourfold hurry, and no close
    // delay.
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    delay_before_start_ = settings.GetFloat("delay_before_start", 0.5f);
    fast_finish_speed_multiplier_ = settings.GetFloat("fast_finish_speed_multiplier", 4.0f);
    delay_before_close_ = settings.GetFloat("delay_before_close", 0.0f);
    const velmo::CXmlNode sound = settings.SelectNode("Sound");
    winding_sound_ = sound.GetString("winding", "");
    flush_water_sound_ = sound.GetString("flush_water", "");
    finish_sound_ = sound.GetString("finish", "");
    finish_delay_ = sound.GetFloat("finish_delay", 0.0f);
    winding_sound_period_ = sound.GetFloat("winding_sound_period", 0.0f);

    // Set first, because Winder, Bar and the other widget lookups all search inside box_.
    box_ = Box(*this);
    for (const char* id : bar_ids)
        Bar(id)->SetRange(0.0f, bar_range);
    // Saved so that DoOpen can undo the faster speed that a hurried count leaves behind.
    bar_speed_ = Bar("ID_TIME_LEFT")->GetFillSpeed();
    for (std::size_t i = 0; i < 3; ++i) {
        const auto winder = Winder(resource_ids[i]);
        // Hurry overwrites the speed and DoOpen's reset needs the layout values, so both the speed
        // and the time limit are kept per resource.
        resource_wind_speeds_[i] = winder->GetWindSpeed();
        resource_wind_max_times_[i] = winder->GetWindMaxTime();
        // Income lines are optional, so they are looked up with FindWidget and skipped when
        // absent.
        if (const auto income = IncomeWinder(i)) {
            income_wind_speeds_[i] = income->GetWindSpeed();
            income_wind_max_times_[i] = income->GetWindMaxTime();
        }
    }
    // Every control the count uses must be there from the start.
    for (const char* id : {"ID_BEST_TIME_S", "ID_BEST_TIME_NAME_S"})
        box_->GetWidget<velmo::CGuiLabel>(id);
    for (const char* id : {"ID_YOUR_TIME", "ID_REMAINS_TIME"})
        Winder(id);
    // Also makes sure ID_PAGES and the add-resource winder on its active page exist.
    AddResourceWinder();
    box_->GetWidget<velmo::CGuiEmitter>("ID_BONUS_RES_EFFECT")->Stop();
}

CAdventureLevelCompleteDialog::~CAdventureLevelCompleteDialog() = default;

std::shared_ptr<velmo::CGuiWinder> CAdventureLevelCompleteDialog::Winder(const char* id) const
{
    return box_->GetWidget<velmo::CGuiWinder>(id);
}

std::shared_ptr<velmo::CGuiWinder> CAdventureLevelCompleteDialog::IncomeWinder(std::size_t index) const
{
    // Returns an empty pointer, not a failed lookup, when a layout has no income line.
    return std::dynamic_pointer_cast<velmo::CGuiWinder>(box_->FindWidget(income_ids[index]));
}

std::shared_ptr<velmo::CGuiProgressBar> CAdventureLevelCompleteDialog::Bar(const char* id) const
{
    return box_->GetWidget<velmo::CGuiProgressBar>(id);
}

std::shared_ptr<velmo::CGuiWinder> CAdventureLevelCompleteDialog::AddResourceWinder() const
{
    // Reads whichever page of ID_PAGES is active at call time. DoOpen switches the page before
    // resetting this winder, so the bonus resource shown and counted is the level's own.
    return box_->GetWidget<velmo::CGuiPageControl>("ID_PAGES")
        ->GetActivePage()
        ->GetWidget<velmo::CGuiWinder>("ID_ADD_RESOURCE");
}

void CAdventureLevelCompleteDialog::Show(const LevelPlayStatistics* statistics)
{
    // Only the pointer is kept. Each step reads the record again, so it must outlive the counting.
    statistics_ = statistics;
    // A stopped start timer is the signal for DoAdvanceAfterWidgets... rather, for
    // DoUpdateAfterWidgets to start the delay again once the dialog is fully opened.
    start_timer_.Stop();
    Open();
}

void CAdventureLevelCompleteDialog::DoOpen()
{
    const LevelPlayStatistics& statistics = Statistics(statistics_);
    fast_ = false;

    // With no record yet, this very time is the best.
    static const CHiscores::TimeRecord no_record;
    // Records are looked up only for a positive level; without a user record the level is -1 and
    // the empty record is used.
    const std::int64_t level = user_record.exists() ? user_record->GetLevel(GAME_MODE_NONE, 0) : -1;
    const CHiscores::TimeRecord& record =
        hiscores_depot.exists() && level > 0 ? hiscores_depot->GetAdventureRecord(static_cast<std::uint64_t>(level))
                                             : no_record;
    // An empty name means no record yet, so the player's own time and current profile name are
    // shown as best.
    const bool has_record = !record.name.empty();
    const std::string player = user_profiles.exists() ? user_profiles->GetCurUser() : std::string();
    SetClock(*box_->GetWidget<velmo::CGuiLabel>("ID_BEST_TIME_S"),
             RoundedClock(has_record ? record.time : statistics.time));
    box_->GetWidget<velmo::CGuiLabel>("ID_BEST_TIME_NAME_S")->GetLabel().SetParam(has_record ? record.name : player);
    // Hidden until the time played has counted up; DoUpdateAfterWidgets reveals it.
    ShowBestTime(false);

    for (std::size_t i = 0; i < 3; ++i) {
        const auto winder = Winder(resource_ids[i]);
        // Every count restarts at 0 with the layout's speed and time limit, undoing any earlier
        // hurry.
        winder->SetValue(velmo::core::param(0), false, true);
        winder->SetWindSpeed(resource_wind_speeds_[i]);
        winder->SetWindMaxTime(resource_wind_max_times_[i]);
        if (const auto income = IncomeWinder(i)) {
            income->SetValue(velmo::core::param(0), false, true);
            income->SetWindSpeed(income_wind_speeds_[i]);
            income->SetWindMaxTime(income_wind_max_times_[i]);
        }
    }
    // Bonus resource type 1 selects page 0, type 3 selects page 2.
    box_->GetWidget<velmo::CGuiPageControl>("ID_PAGES")->SetActivePage(
        static_cast<unsigned long>(statistics.bonus_res_type - 1));

    // A level without a play time has nothing left to drain.
    const float play_time = level_depot.exists() ? level_depot->GetPlayTime() : 0.0f;
    // Time left as a share of the bar: 30 s left of 120 s gives 25.
    const float left = play_time > 0.0f ? statistics.time_left / play_time * bar_range : 0.0f;
    for (const char* id : bar_ids) {
        const auto bar = Bar(id);
        bar->SetValue(left, false);
        bar->SetFillSpeed(bar_speed_);
    }
    // Time for the bar to drain at the layout speed: a bar at 25 draining at 50 per second takes
    // 0.5 s.
    drain_time_ = bar_speed_ > 0.0f ? left / bar_speed_ : 0.0f;
    ResetTimed(*Winder("ID_YOUR_TIME"), velmo::core::param(0.0f),
               bar_speed_ > 0.0f ? (bar_range - left) / bar_speed_ : 0.0f);
    ResetTimed(*Winder("ID_REMAINS_TIME"), velmo::core::param(0.0f), drain_time_);
    ResetTimed(*AddResourceWinder(), velmo::core::param(0), drain_time_);

    box_->GetWidget<velmo::CGuiEmitter>("ID_BONUS_RES_EFFECT")->Stop();
    // A sound still playing from a previous opening is no longer tracked; the next winding sound
    // starts fresh.
    winding_channel_ = {};
    start_timer_.Stop();
    close_timer_.Stop();
    sound_timer_.Stop();
    // Step 0 means nothing has started; the first update after the delay advances to step 1.
    step_ = 0;
    started_ = false;
    auto_close_ = false;
    finished_ = false;
}

void CAdventureLevelCompleteDialog::StartStep(int step)
{
    // Starts steps 1 to 4 together, for the hurried count; a step already done just gets the same
    // target again.
    if (step == all_steps) {
        for (int each = 1; each <= 4; ++each)
            StartStep(each);
        return;
    }
    const LevelPlayStatistics& statistics = Statistics(statistics_);
    switch (step) {
    case 1:
        // Each step sets a winder's target and lets it run; IsWinding tells when it has arrived.
        Winder("ID_YOUR_TIME")->SetValue(velmo::core::param(statistics.time), true, false);
        break;
    case 2:
        Winder("ID_REMAINS_TIME")->SetValue(velmo::core::param(statistics.time_left), true, false);
        break;
    case 3:
        for (std::size_t i = 0; i < 3; ++i) {
            Winder(resource_ids[i])->SetValue(velmo::core::param(statistics.resources[i + 1]), true, false);
            if (const auto income = IncomeWinder(i))
                income->SetValue(velmo::core::param(statistics.prize_resources[i + 1]), true, false);
        }
        break;
    case 4:
        // The last step drains the bars to 0 while the bonus resource counts up over the same
        // drain time.
        PlayResultSound(flush_water_sound_);
        for (const char* id : bar_ids)
            Bar(id)->SetValue(0.0f, true);
        AddResourceWinder()->SetValue(velmo::core::param(statistics.bonus_res_amount), true, false);
        break;
    default:
        break;
    }
}

bool CAdventureLevelCompleteDialog::IsWinding(int step) const
{
    switch (step) {
    case all_steps:
        return IsWinding(1) || IsWinding(2) || IsWinding(3) || IsWinding(4);
    case 1:
        return Moves(*Winder("ID_YOUR_TIME"));
    case 2:
        return Moves(*Winder("ID_REMAINS_TIME"));
    case 3:
        for (std::size_t i = 0; i < 3; ++i) {
            const auto income = IncomeWinder(i);
            if (Moves(*Winder(resource_ids[i])) || (income && Moves(*income)))
                return true;
        }
        return false;
    case 4: {
        const auto bar = Bar("ID_TIME_LEFT");
        // Only the first bar is checked, since both drain alike.
        return bar->GetShownValue() != bar->GetValue() || Moves(*AddResourceWinder());
    }
    default:
        return false;
    }
}

void CAdventureLevelCompleteDialog::PlayWindingSound()
{
    // Without a sound name or media system the counting runs silently.
    if (winding_sound_.empty() || !velmo::engine_media.is_available())
        return;
    // A sound still playing within its period is left alone. Otherwise it is stopped and
    // restarted, so at most one winding sound starts per period.
    if (winding_channel_ && winding_channel_->IsPlaying() && !sound_timer_.HasElapsed())
        return;
    if (winding_channel_)
        winding_channel_->Stop();
    winding_channel_ =
        velmo::engine_media->PlaySound(winding_sound_, velmo::audio::default_volume, false, velmo::audio::default_pan,
                                       velmo::audio::default_pitch, nullptr, false);
    // This timer is also reused by OnFinished as the delay before the finish sound, which is safe
    // only because winding sounds stop once finished_ is set.
    sound_timer_.Run(winding_sound_period_);
}

void CAdventureLevelCompleteDialog::ShowBestTime(bool shown)
{
    best_time_shown_ = shown;
    // Each of these widgets is optional, so one that is missing is skipped.
    for (const char* id : {"best_time", "ID_BEST_TIME_S", "ID_BEST_TIME_NAME_S"})
        if (const auto widget = box_->FindWidget(id))
            shown ? widget->OpenImmediately() : widget->CloseImmediately();
}

void CAdventureLevelCompleteDialog::OnFinished()
{
    const auto effect = box_->GetWidget<velmo::CGuiEmitter>("ID_BONUS_RES_EFFECT");
    // The effect may already be running from an early OK click, so it is started only if it is not
    // alive.
    if (!effect->IsAlive())
        effect->Play(false);
    sound_timer_.Run(finish_delay_);
    // The close delay runs only when OK was pressed before the counting finished.
    if (auto_close_)
        close_timer_.Run(delay_before_close_);
}

bool CAdventureLevelCompleteDialog::DoUpdateAfterWidgets(float)
{
    if (!started_) {
        // The start delay begins only once the dialog is fully opened, so the count does not run
        // during its opening animation.
        if (GetOpenState() == OPENED && start_timer_.IsStopped())
            start_timer_.Run(delay_before_start_);
        if (start_timer_.HasElapsed()) {
            started_ = true;
            // Step 0 never winds, so the next update moves straight on to step 1.
            step_ = 0;
        }
    }
    if (started_ && !finished_) {
        PlayWindingSound();
        // Hurried steps all run at once, so the count ends when none is moving.
        if (fast_) {
            finished_ = !IsWinding(all_steps);
        } else if (step_ <= 4 && !IsWinding(static_cast<int>(step_))) {
            ++step_;
            if (step_ > 4)
                finished_ = true;
            else
                StartStep(static_cast<int>(step_));
        }
        if (finished_)
            OnFinished();
    }
    // The time played has counted up: the best time stands beside it.
    if (started_ && !best_time_shown_ && (finished_ || step_ > 1 || (fast_ && !IsWinding(1))))
        ShowBestTime(true);
    if (started_ && finished_ && sound_timer_.HasElapsed()) {
        PlayResultSound(finish_sound_);
        // Stopping the timer makes the finish sound play once, not on every later frame.
        sound_timer_.Stop();
    }
    // Closes itself only while fully opened, after the delay that OK armed.
    if (auto_close_ && close_timer_.HasElapsed() && GetOpenState() == OPENED) {
        SetResult(RESULT_OK);
        close_timer_.Stop();
    }
    return true;
}

void CAdventureLevelCompleteDialog::OnControlClick(velmo::CGuiControl* control)
{
    if (control == nullptr)
        return;
    if (control->GetId() == "ID_OK") {
        // OK closes at once after the count; before that it only arms the automatic close and
        // starts the effect immediately.
        if (finished_) {
            SetResult(RESULT_OK);
        } else if (!auto_close_) {
            auto_close_ = true;
            box_->GetWidget<velmo::CGuiEmitter>("ID_BONUS_RES_EFFECT")->Play(false);
        }
    }
    // Any click during the count, OK or not, hurries it, and only the first such click does.
    if (finished_ || fast_)
        return;
    // With OK pressed the hurry is doubled, so the default 4 becomes 8.
    const float multiplier = fast_finish_speed_multiplier_ * (auto_close_ ? 2.0f : 1.0f);
    // A click during the start delay skips the rest of the delay.
    started_ = true;
    fast_ = true;
    StartStep(all_steps);
    for (const char* id : {"ID_YOUR_TIME", "ID_REMAINS_TIME", "ID_RESOURCE_1", "ID_RESOURCE_2", "ID_RESOURCE_3"})
        Hurry(*Winder(id), multiplier);
    Hurry(*AddResourceWinder(), multiplier);
    for (std::size_t i = 0; i < 3; ++i)
        if (const auto income = IncomeWinder(i))
            Hurry(*income, multiplier);
    for (const char* id : bar_ids)
        Bar(id)->SetFillSpeed(bar_speed_ * multiplier);
}

void CAdventureLevelCompleteDialog::Hurry(velmo::CGuiWinder& winder, float multiplier)
{
    float duration = 0.0f;
    float speed = 0.0f;
    // The current winding speed is read back and its magnitude multiplied, so the count keeps
    // moving toward its target but faster.
    winder.GetWinding(duration, speed);
    winder.SetWindSpeed(std::fabs(speed) * multiplier);
}

// ---- the small dialogs ------------------------------------------------------

CAdventureLivesLeftDialog::CAdventureLivesLeftDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    GetWidget<velmo::CGuiPageControl>("ID_PAGES");
}

void CAdventureLivesLeftDialog::DoOpen()
{
    // Without a user record the dialog shows the last-life page.
    const int lives = user_record.exists() ? user_record->GetValue(GV_LIVES) : 0;
    const auto pages = GetWidget<velmo::CGuiPageControl>("ID_PAGES");
    // Fewer than 2 lives (for example 1) selects the last-life page.
    pages->SetActivePage(lives < 2 ? PAGE_LAST_LIFE : PAGE_LIVES);
    if (const auto& page = pages->GetActivePage())
        if (const auto label = std::dynamic_pointer_cast<velmo::CGuiLabel>(page->FindWidget("ID_LIVES_LEFT")))
            label->GetLabel().SetParam(lives);
}

void CAdventureLivesLeftDialog::DoReleaseMainButton()
{
    // A press while the dialog is still opening or closing is ignored.
    if (GetOpenState() == OPENED)
        SetResult(RESULT_OK);
}

CAdventureBuyExtraTimeDialog::CAdventureBuyExtraTimeDialog(const velmo::CXmlNode& node,
                                                           velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    GetWidget<velmo::CGuiPageControl>("ID_PAGES");
}

void CAdventureBuyExtraTimeDialog::SetOffer(int price, int resource, float seconds)
{
    // Kept so the caller can read the offer back after the player answers.
    price_ = price;
    resource_ = resource;
    seconds_ = seconds;
    const auto pages = GetWidget<velmo::CGuiPageControl>("ID_PAGES");
    // Resource 1 selects page 0, so the price is shown in the right currency.
    pages->SetActivePage(static_cast<unsigned long>(resource - 1));
    const auto& page = pages->GetActivePage();
    if (page)
        page->GetWidget<velmo::CGuiLabel>("ID_PRICE_LABEL")->GetLabel().SetParam(price);
    // The time label may be on the dialog itself or on the page. The dialog is searched first, and
    // seconds are cut to whole numbers, so 30.9 shows as 30.
    auto add_time = std::dynamic_pointer_cast<velmo::CGuiLabel>(FindWidget("ID_ADD_TIME"));
    if (!add_time && page)
        add_time = std::dynamic_pointer_cast<velmo::CGuiLabel>(page->FindWidget("ID_ADD_TIME"));
    if (add_time)
        add_time->GetLabel().SetParam(static_cast<int>(seconds));
}

void CAdventureBuyExtraTimeDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Only the two listed buttons set a result.
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}, {"ID_CANCEL", RESULT_CANCEL}});
}

CAdventureMisericordeDialog::CAdventureMisericordeDialog(const velmo::CXmlNode& node,
                                                         velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CAdventureMisericordeDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}, {"ID_CANCEL", RESULT_CANCEL}});
}

CAdventureGameOverDialog::CAdventureGameOverDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CAdventureGameOverDialog::DoOpen()
{
    const auto pages = std::dynamic_pointer_cast<velmo::CGuiPageControl>(FindWidget("ID_PAGES"));
    // The page is chosen by the user record's _i_epoch; without a record or a page control the
    // layout's own page stays.
    if (pages && user_record.exists())
        pages->SetActivePage(static_cast<unsigned long>(user_record->_i_epoch));
}

void CAdventureGameOverDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Only ID_OK sets a result.
    SetButtonResult(*this, control, {{"ID_OK", RESULT_OK}});
}
