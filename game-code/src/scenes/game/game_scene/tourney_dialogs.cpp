/*
 * Fills the tourney's result dialogs. Show keeps the statistics and opens the level-complete
 * dialog. On opening, each optional label is filled from the run's time, the level's tourney table
 * and the player's own entry. The record page and the medal page are chosen, and the medal is
 * hidden. Once the dialog is fully opened, DoUpdate starts the medal's appearing effect and sound
 * once per showing and, after the configured delay, opens the medal image. The cancel and fail
 * dialogs only map their buttons to results.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/tourney_dialogs.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_emitter.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "scenes/game/depots/level_play_statistics.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <cmath>

namespace {

// Page index of the medal control meaning no medal; also used when the tourney depot is absent.
enum : int { MEDAL_NONE = 3 };

void SetOptionalClock(velmo::AWidgetContainer& container, const char* id, const ClockParams& clock)
{
    // A layout may leave the label out: the clock is set only when Optional finds it.
    if (const auto label = Optional<velmo::CGuiLabel>(container, id))
        SetClock(*label, clock);
}

template <class Value>
void SetOptionalParam(velmo::AWidgetContainer& container, const char* id, const Value& value)
{
    if (const auto label = Optional<velmo::CGuiLabel>(container, id))
        label->GetLabel().SetParam(value);
}

// The active page of the optional medal pages.
velmo::CGuiDialog* MedalPage(velmo::AWidgetContainer& dialog)
{
    // Null when the layout has no medal control or no active page; the callers then skip the
    // medal's effect and image.
    const auto medals = Optional<velmo::CGuiPageControl>(dialog, "ID_MEDAL");
    return medals ? medals->GetActivePage().get() : nullptr;
}

} // namespace

// ---- CTourneyLevelCompleteDialog -------------------------------------------------

CTourneyLevelCompleteDialog::CTourneyLevelCompleteDialog(const velmo::CXmlNode& node,
                                                         velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
    const velmo::CXmlNode appear = node.SelectNode("Settings/MedalAppear");
    // Without the settings the delay is zero and the sound name is empty.
    delay_ = appear.GetFloat("delay", 0.0f);
    sound_ = appear.GetString("sound", "");
}

void CTourneyLevelCompleteDialog::Show(const LevelPlayStatistics* statistics)
{
    // Kept before opening because DoOpen reads statistics_ to fill the dialog.
    statistics_ = statistics;
    Open();
}

void CTourneyLevelCompleteDialog::DoOpen()
{
    // The time is floored to whole seconds, so 83.7 s is shown and ranked as 83. Without
    // statistics the time counts as 0.
    const float t = std::floor(statistics_ != nullptr ? statistics_->time : 0.0f);
    const std::int64_t level = user_record.exists() ? user_record->GetLevel(GAME_MODE_NONE, 0) : -1;
    static const CHiscores::TimeTable no_table;
    // When the hiscore depot is absent, an empty static table is used; it outlives the call, so
    // the reference stays valid.
    const CHiscores::TimeTable& table = hiscores_depot.exists() ? hiscores_depot->GetTourneyTable(level) : no_table;
    // The index of the player's entry in the table, or negative when the player has none.
    const std::int64_t own = hiscores_depot.exists() ? hiscores_depot->FindCurUserInTourney(table) : -1;
    const std::int64_t place = FasterRecords(table, t);

    SetOptionalClock(*this, "ID_YOUR_TIME", TruncatedClock(t));
    // place is zero-based and shown one-based, so a place of 0 shows 1.
    SetOptionalParam(*this, "ID_YOUR_PLACE", static_cast<int>(place + 1));
    // A player without a record of the level shows the empty record.
    if (own >= 0) {
        // own indexes the table directly, so it must be below the table's size.
        SetOptionalClock(*this, "ID_YOUR_BEST_TIME", TruncatedClock(table[static_cast<std::size_t>(own)].time));
        // Sent as text, not a number, because the no-record branch fills the same parameter with a
        // string.
        SetOptionalParam(*this, "ID_YOUR_BEST_PLACE", std::to_string(own + 1));
    } else {
        SetOptionalClock(*this, "ID_YOUR_BEST_TIME", {});
        SetOptionalParam(*this, "ID_YOUR_BEST_PLACE", LocaleText(no_record_string));
    }

    if (const auto record = Optional<velmo::CGuiPageControl>(*this, "ID_RECORD")) {
        // Place 0 is a new record. Any other place shows the champion page with the table's first
        // entry.
        record->SetActivePage(place == 0 ? RECORD_PAGE_NEW_RECORD : RECORD_PAGE_CHAMPION);
        const auto& page = record->GetActivePage();
        // With an empty table there is no first entry, and the champion's labels keep their layout
        // values.
        if (place != 0 && page && !table.empty()) {
            SetOptionalClock(*page, "ID_BEST_TIME", TruncatedClock(table.front().time));
            SetOptionalParam(*page, "ID_BEST_PLAYER", table.front().name);
        }
    }

    // Reset on each open so DoUpdate starts the medal again for this showing.
    medal_started_ = false;
    if (const auto medals = Optional<velmo::CGuiPageControl>(*this, "ID_MEDAL")) {
        const int medal = tourney_depot.exists() ? tourney_depot->GetMedal(level, t) : MEDAL_NONE;
        // The medal value is used directly as the page index of the medal control.
        medals->SetActivePage(static_cast<unsigned long>(medal));
        if (medal == MEDAL_NONE) {
            // With no medal, nothing is to appear, so the start is marked done and DoUpdate plays
            // neither effect nor sound.
            medal_started_ = true;
        } else if (velmo::CGuiDialog* page = MedalPage(*this)) {
            // The image is closed at once and its effect stopped, so the medal stays hidden until
            // DoUpdate reveals it.
            if (const auto image = page->FindWidget("ID_MEDAL"))
                image->CloseImmediately();
            if (const auto effect = Optional<velmo::CGuiEmitter>(*page, "ID_MEDAL_APPEARING"))
                effect->Stop();
        }
    }
}

bool CTourneyLevelCompleteDialog::DoUpdate(float dt)
{
    CGuiDialogEx::DoUpdate(dt);
    // Nothing of the medal starts while the dialog is still opening or closing.
    if (GetOpenState() != OPENED)
        return true;
    if (!medal_started_) {
        if (velmo::CGuiDialog* page = MedalPage(*this))
            if (const auto effect = Optional<velmo::CGuiEmitter>(*page, "ID_MEDAL_APPEARING"))
                effect->Play(false);
        PlayResultSound(sound_);
        // The image waits delay_ after the effect and sound start; the check below opens it once
        // the timer reports elapsed.
        medal_timer_.Run(delay_);
        medal_started_ = true;
    }
    if (medal_timer_.HasElapsed()) {
        if (velmo::CGuiDialog* page = MedalPage(*this))
            if (const auto image = page->FindWidget("ID_MEDAL"))
                image->OpenImmediately();
        medal_timer_.Stop();
    }
    return true;
}

void CTourneyLevelCompleteDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_MENU", RESULT_MENU}, {"ID_REPLAY", RESULT_REPLAY}});
}

// ---- CTourneyCancelDialog -----------------------------------------------------

CTourneyCancelDialog::CTourneyCancelDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CTourneyCancelDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_YES", RESULT_YES}, {"ID_NO", RESULT_NO}});
}

// ---- CTourneyLevelFailDialog ---------------------------------------------------

CTourneyLevelFailDialog::CTourneyLevelFailDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CTourneyLevelFailDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_MENU", RESULT_MENU}, {"ID_PLAY", RESULT_PLAY}});
}
