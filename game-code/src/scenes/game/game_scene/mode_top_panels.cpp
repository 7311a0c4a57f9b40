/*
 * Drives the three mode panels shown above the board. Each frame they read the user record and the
 * blitz, tourney and hiscores depots, and they write labels, pages and emitters only when a value
 * differs from the one kept in a shown_ field. The blitz panel keeps a cup index and the shown cup
 * id. Won levels advance them through UpdateCup, and developer keys move them through StepCup. Its
 * place label is refreshed after the widgets update. The tourney panel turns the floored level
 * time into a medal, a clock, a rival time and a place. Optional widgets and depots that are
 * absent are skipped, while GetWidget is used for the ones each panel relies on.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/game/game_scene/mode_top_panels.h"

#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_emitter.h"
#include "gui/gui_indicator.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "scenes/game/depots/game_tourney_depot.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <cmath>

namespace {

// The page the cups control shows when there is no cup id; ShowCup swaps an empty id for it.
const char* const no_cup_page = "NONE";

// Plays the cup-changing emitter if the panel has one; both the blitz cup and the tourney medal
// changes use it.
void PlayEffect(velmo::AWidgetContainer& panel)
{
    if (const auto effect = Optional<velmo::CGuiEmitter>(panel, "ID_CUP_CHANGING"))
        effect->Play(false);
}

void StopEffect(velmo::AWidgetContainer& panel)
{
    if (const auto effect = Optional<velmo::CGuiEmitter>(panel, "ID_CUP_CHANGING"))
        effect->Stop();
}

// Writes minutes and seconds into the label of that id, if the panel has such a label; otherwise
// nothing happens.
void SetOptionalParams(velmo::AWidgetContainer& panel, const char* id, const ClockParams& clock)
{
    if (const auto label = Optional<velmo::CGuiLabel>(panel, id))
        SetClock(*label, clock);
}

// Opens or closes the control at once, without its transition; a panel without a control of that
// id is left unchanged.
void ShowOptional(velmo::AWidgetContainer& panel, const char* id, bool shown)
{
    const auto control = panel.FindWidget(id);
    if (!control)
        return;
    if (shown)
        control->OpenImmediately();
    else
        control->CloseImmediately();
}

// The player's level asked with GAME_MODE_NONE, or -1 when there is no user record.
std::int64_t CurrentLevel()
{
    return user_record.exists() ? user_record->GetLevel(GAME_MODE_NONE, 0) : -1;
}

// The cup id for a win count from the blitz depot; without the depot it gives a static empty
// string, so the returned reference stays valid.
const std::string& CupOf(std::int64_t wins)
{
    static const std::string none;
    return blitz_depot.exists() ? blitz_depot->GetCupId(wins) : none;
}

} // namespace

// ---- CBlitzTopPanel ----------------------------------------------------------

CBlitzTopPanel::CBlitzTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : AGameTopPanel(node, receiver), AObserver(EVENT_DEVELOPER_KEYS), difficulty_texts_(ReadDifficultyTexts(node))
{
    // The cups control is optional; it starts on the no-cup page until UpdateDifficultyAndCup or
    // UpdateCup picks a cup.
    cups_ = Optional<velmo::CGuiPageControl>(*this, "ID_CUPS");
    if (cups_)
        cups_->SetActivePage(no_cup_page);
    place_ = GetWidget<velmo::CGuiLabel>("ID_PLACE");
    // Shows place 1 to match shown_place_ of 0, since the label always shows the place plus 1.
    place_->GetLabel().SetParam(1);
    GetWidget<velmo::CGuiLabel>("ID_BLITZ_DIFFICULTY");
    // Stops the emitter so the panel does not open with the cup effect running.
    StopEffect(*this);
}

CBlitzTopPanel::~CBlitzTopPanel() = default;

void CBlitzTopPanel::ShowCup(const std::string& cup)
{
    // The id is stored as given, even when empty, so UpdateCup compares cup ids rather than page
    // names.
    shown_cup_ = cup;
    if (cups_)
        cups_->SetActivePage(cup.empty() ? std::string(no_cup_page) : cup);
}

void CBlitzTopPanel::UpdateDifficultyAndCup()
{
    GetWidget<velmo::CGuiLabel>("ID_BLITZ_DIFFICULTY")->GetLabel().SetParam(CurrentDifficultyText(difficulty_texts_));
    // Example: with 5 wins while level 5 is in play, the cup of 4 wins shows; with 0 wins in that
    // case the depot is asked for -1.
    auto wins = static_cast<std::int64_t>(CurrentBlitzWins());
    // The level in play is not won yet.
    if (user_record.exists() && user_record->GetLevel(GAME_MODE_BLITZ, 0) == wins &&
        user_record->IsLevelPlaying(GAME_MODE_BLITZ, 0))
        --wins;
    ShowCup(CupOf(wins));
}

void CBlitzTopPanel::UpdateCup()
{
    // The index follows the wins, so later developer steps start from it. The effect plays only
    // when the cup id differs from the one shown, so a win that stays within the same cup changes
    // nothing on screen.
    cup_index_ = CurrentBlitzWins();
    const std::string& cup = CupOf(static_cast<std::int64_t>(cup_index_));
    if (cup == shown_cup_)
        return;
    ShowCup(cup);
    PlayCupEffect();
}

void CBlitzTopPanel::PlayCupEffect()
{
    PlayEffect(*this);
}

void CBlitzTopPanel::DoOpen()
{
    // The danger times of the layout are the hard difficulty's.
    const float hard = blitz_depot.exists() ? blitz_depot->GetMaxTime(BLITZ_DIFFICULTY_HARD) : 0.0f;
    // Example: a hard time of 60 s and 120 s for BLITZ_DIFFICULTY_NONE give a factor of 2. Without
    // the depot, or with a hard time of 0, the factor is 1 and the second depot call is never
    // made.
    SetTimeFactor(hard != 0.0f ? blitz_depot->GetMaxTime(BLITZ_DIFFICULTY_NONE) / hard : 1.0f);
    // Each indicator present is updated with no elapsed time and its current state completed, so
    // it opens at that state's end instead of animating into it.
    for (const char* id : {"ID_RESOURCE_4", "ID_LEVEL"}) {
        const auto indicator = Optional<velmo::CGuiIndicator>(*this, id);
        if (!indicator)
            continue;
        indicator->Update(0.0f);
        if (const auto& state = indicator->GetCurrentState())
            state->Complete();
    }
}

bool CBlitzTopPanel::DoUpdate(float dt)
{
    return AGameTopPanel::DoUpdate(dt);
}

bool CBlitzTopPanel::DoUpdateAfterWidgets(float)
{
    // The place stays 0 (shown as 1) without a hiscores depot or user record, or when the
    // difficulty is outside easy to hard.
    std::int64_t place = 0;
    if (hiscores_depot.exists() && user_record.exists()) {
        const int difficulty = user_record->_blz_difficulty;
        if (difficulty >= BLITZ_DIFFICULTY_EASY && difficulty <= BLITZ_DIFFICULTY_HARD)
            place = hiscores_depot->GetBlitzPlace(static_cast<unsigned>(difficulty), CurrentBlitzWins(),
                                                  user_record->GetScore(GAME_MODE_BLITZ, 0));
    }
    // The label is rewritten only when the place changes; a place of 2 shows as 3.
    if (place != shown_place_) {
        shown_place_ = place;
        place_->GetLabel().SetParam(static_cast<int>(place + 1));
    }
    return true;
}

void CBlitzTopPanel::StepCup(int step)
{
    // Held by value as the cup to move away from while the index changes.
    const std::string start = CupOf(static_cast<std::int64_t>(cup_index_));
    // The index stays within 0 to max_cup_index; if no cup in that direction differs from the
    // start, the loop ends at the bound with the cup and effect unchanged. Example: from index 3
    // with the cup changing at 10 wins, StepCup(1) stops at 10 and shows that cup with its effect.
    while (step > 0 ? cup_index_ < max_cup_index : cup_index_ > 0) {
        cup_index_ = step > 0 ? cup_index_ + 1 : cup_index_ - 1;
        const std::string& cup = CupOf(static_cast<std::int64_t>(cup_index_));
        if (cup != start) {
            ShowCup(cup);
            PlayCupEffect();
            return;
        }
    }
}

void CBlitzTopPanel::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    // Keys are read only for the developer-keys event, while the panel is fully open and a
    // keyboard is available.
    if (event != EVENT_DEVELOPER_KEYS || GetOpenState() != OPENED || !velmo::kernel_keyboard.is_available())
        return;
    velmo::IKeyboard& keyboard = *velmo::kernel_keyboard;
    if (keyboard.IsPressed(KEY_PLAY_EFFECT))
        PlayCupEffect();
    // Next cup takes precedence when both cup keys are pressed; the effect key works alongside
    // either.
    if (keyboard.IsPressed(KEY_NEXT_CUP))
        StepCup(1);
    else if (keyboard.IsPressed(KEY_PREVIOUS_CUP))
        StepCup(-1);
}

// ---- CTourneyTopPanel --------------------------------------------------------

CTourneyTopPanel::CTourneyTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : AGameTopPanel(node, receiver), medal_change_sound_(node.SelectNode("Settings").GetString("medal_change_sound", ""))
{
    // Default ClockParams make both clocks start at 0:00.
    SetOptionalParams(*this, "ID_TIME", {});
    SetOptionalParams(*this, "ID_RIVAL_TIME", {});
    if (const auto place = Optional<velmo::CGuiLabel>(*this, "ID_PLACE"))
        place->GetLabel().SetParam(1);
    // Stops the emitter so the panel does not open with the medal effect running.
    StopEffect(*this);
}

namespace {

// The level time; a game without it is the values service's crash report.
float LevelTime()
{
    return velmo::engine_values->Get("GV_LEVEL_TIME")->GetValue().as_float();
}

int MedalOf(float seconds)
{
    // The medal for the current level and time from the tourney depot, or MEDAL_NONE without the
    // depot.
    return tourney_depot.exists() ? tourney_depot->GetMedal(CurrentLevel(), seconds)
                                  : CTourneyTopPanel::MEDAL_NONE;
}

} // namespace

void CTourneyTopPanel::DoOpen()
{
    // Taking the medal on open, with no sound or effect, keeps DoUpdate from playing them on its
    // first frame.
    shown_medal_ = MedalOf(LevelTime());
}

bool CTourneyTopPanel::DoUpdate(float dt)
{
    // When the base update returns false, the tourney widgets keep their last values.
    if (!AGameTopPanel::DoUpdate(dt))
        return false;
    // Flooring makes the medal, clock and place change on whole seconds: 41.9 s counts as 41.
    const float t = std::floor(LevelTime());
    const int medal = MedalOf(t);
    // A medal change plays the configured sound (nothing for an empty alias) and the cup-changing
    // emitter.
    if (medal != shown_medal_) {
        shown_medal_ = medal;
        PlayResultSound(medal_change_sound_);
        PlayEffect(*this);
    }
    SetOptionalParams(*this, "ID_TIME", TruncatedClock(t));

    // Static, so the reference to it stays valid; without the depot every hiscore widget falls to
    // the empty-table case.
    static const CHiscores::TimeTable no_table;
    const CHiscores::TimeTable& table = hiscores_depot.exists() ? hiscores_depot->GetTourneyTable(CurrentLevel())
                                                                : no_table;
    // With no records, the champion, own-best and rival-time controls are all closed.
    if (table.empty()) {
        for (const char* id : {"ID_CHAMPION", "ID_YOUR_BEST", "ID_RIVAL_TIME"})
            ShowOptional(*this, id, false);
    } else {
        // own is the index FindCurUserInTourney gives; 0 or below keeps the champion as the rival.
        // Example: with a champion at 50 s and own at index 2, the champion's time shows at 40 s,
        // while at 55 s the record at index 2 shows and ID_YOUR_BEST opens.
        const std::int64_t own = hiscores_depot->FindCurUserInTourney(table);
        // The champion is the one to beat until the player holds a record
        // and is still within the champion's time.
        const bool champion = table.front().time > t || own <= 0;
        ShowOptional(*this, "ID_CHAMPION", champion);
        ShowOptional(*this, "ID_YOUR_BEST", !champion);
        // The rival's time is truncated to whole seconds like the running clock.
        const CHiscores::TimeRecord& rival = champion ? table.front() : table[static_cast<std::size_t>(own)];
        SetOptionalParams(*this, "ID_RIVAL_TIME", TruncatedClock(rival.time));
        ShowOptional(*this, "ID_RIVAL_TIME", true);
    }
    // The place is 1 plus the records faster than the floored time; with an empty table it is 1.
    if (const auto place = Optional<velmo::CGuiLabel>(*this, "ID_PLACE"))
        place->GetLabel().SetParam(static_cast<int>(1 + FasterRecords(table, t)));
    return true;
}

// ---- CExtrasTopPanel ---------------------------------------------------------

CExtrasTopPanel::CExtrasTopPanel(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : AGameTopPanel(node, receiver)
{
    // The label starts at 1 while shown_level_ is 0, so the first DoUpdate writes the current
    // level whenever that level is not 0.
    GetWidget<velmo::CGuiLabel>("ID_LEVEL")->GetLabel().SetParam(1);
}

bool CExtrasTopPanel::DoUpdate(float dt)
{
    if (!AGameTopPanel::DoUpdate(dt))
        return false;
    const std::int64_t level = CurrentLevel();
    // Without a user record, the level is -1 and is written as such.
    if (level != shown_level_) {
        shown_level_ = level;
        GetWidget<velmo::CGuiLabel>("ID_LEVEL")->GetLabel().SetParam(static_cast<int>(level));
    }
    return true;
}
