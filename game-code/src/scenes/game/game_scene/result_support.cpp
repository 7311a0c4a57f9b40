/*
 * Implements the helpers shared by mode panels and result dialogs; those that read media, the
 * locale cache or the user record check that each exists first.
 */
#include "scenes/game/game_scene/result_support.h"

#include "core/handles.h"
#include "game_types.h"
#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "systems/media.h"
#include "user/user.h"

#include <algorithm>
#include <cmath>

void SetButtonResult(velmo::CGuiDialog& dialog, const velmo::CGuiControl* control,
                     std::initializer_list<ButtonResult> buttons)
{
    // A null control leaves the result unchanged; when several entries match, the last one's
    // result stays.
    if (control == nullptr)
        return;
    for (const ButtonResult& button : buttons)
        if (control->GetId() == button.id)
            dialog.SetResult(button.result);
}

ClockParams TruncatedClock(float seconds)
{
    ClockParams clock;
    clock.minutes = static_cast<int>(seconds / 60.0f);
    clock.seconds = static_cast<int>(seconds - 60.0f * static_cast<float>(clock.minutes));
    return clock;
}

ClockParams RoundedClock(float seconds)
{
    const long total = seconds > 0.0f ? std::lround(seconds) : 0;
    return ClockParams{static_cast<int>(total / 60), static_cast<int>(total % 60)};
}

void SetClock(velmo::CGuiLabel& label, const ClockParams& clock)
{
    label.GetLabel().SetParams(velmo::core::param(clock.minutes), velmo::core::param(clock.seconds));
}

std::int64_t FasterRecords(const CHiscores::TimeTable& table, float seconds)
{
    // Scans from the head and stops at the first record at or above the given time, so equal times
    // do not count: times 30, 45 and 60 with 45 seconds give 1.
    const auto first_not_faster = std::find_if(table.begin(), table.end(),
                                               [seconds](const CHiscores::TimeRecord& r) { return r.time >= seconds; });
    return first_not_faster - table.begin();
}

void StepTimer::Run(float seconds)
{
    timer_.restart();
    // Example: 1.5 s gives a limit of 1500 ms; a time of 0 or below gives 0, which HasElapsed
    // reports as soon as the timer runs.
    limit_ms_ = seconds > 0.0f ? static_cast<std::uint64_t>(seconds * 1000.0f) : 0;
}

bool StepTimer::HasElapsed() const
{
    // A stopped timer never counts as elapsed, whatever time it holds.
    return timer_.is_running() && static_cast<std::uint64_t>(timer_.time()) >= limit_ms_;
}

void PlayResultSound(const std::string& alias)
{
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->PlaySound(alias);
}

std::string LocaleText(const std::string& alias)
{
    // Without the locale cache, the alias is returned unchanged.
    return velmo::rm_locale_cache.is_available() ? velmo::rm_locale_cache->GetStringDesc(alias).text : alias;
}

DifficultyTexts ReadDifficultyTexts(const velmo::CXmlNode& node)
{
    const velmo::CXmlNode strings = node.SelectNode("Settings/DifficultyStrings");
    return {LocaleText(strings.GetString("easy", "")), LocaleText(strings.GetString("normal", "")),
            LocaleText(strings.GetString("hard", ""))};
}

const std::string& CurrentDifficultyText(const DifficultyTexts& texts)
{
    static const std::string none;
    const int difficulty = user_record.exists() ? user_record->_blz_difficulty : BLITZ_DIFFICULTY_NONE;
    if (difficulty < BLITZ_DIFFICULTY_EASY || difficulty > BLITZ_DIFFICULTY_HARD)
        return none;
    // Difficulties 1 to 3 map to indices 0 to 2 of the texts.
    return texts[static_cast<std::size_t>(difficulty - 1)];
}

std::uint64_t CurrentBlitzWins()
{
    if (!user_record.exists())
        return 0;
    const int difficulty = user_record->_blz_difficulty;
    if (difficulty < BLITZ_DIFFICULTY_EASY || difficulty > BLITZ_DIFFICULTY_HARD)
        return 0;
    // The records are indexed by the difficulty itself, not by difficulty - 1 as the texts are.
    return user_record->_blz_records[difficulty].n_wins;
}
