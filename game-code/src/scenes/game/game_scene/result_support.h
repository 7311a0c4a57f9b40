// What the mode panels and result dialogs share: times split into the two
// label parameters (minutes, seconds), a player's place among the faster
// records of a time table, a stopwatch on the loop clock with its limit,
// sounds by alias and locale texts.  Every helper accepts a missing service
// (no media, no locale cache) and then does nothing or gives the alias.
#pragma once

#include "core/timers.h"
#include "gui/widget_container.h"
#include "user/hiscores.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace velmo {
class CGuiControl;
class CGuiDialog;
class CGuiLabel;
class CXmlNode;
} // namespace velmo

struct LevelPlayStatistics;

// A won level's result dialog: it keeps the board's statistics (not owned;
// they outlive the dialog) and opens.
class ILevelResult {
public:
    virtual ~ILevelResult() = default;
    virtual void Show(const LevelPlayStatistics* statistics) = 0;
};

// An optional control: empty when the container has no control of that id
// and type.
template <class Control>
std::shared_ptr<Control> Optional(velmo::AWidgetContainer& container, const char* id)
{
    return std::dynamic_pointer_cast<Control>(container.FindWidget(id));
}

// A button and the result it gives its dialog.
struct ButtonResult {
    const char* id;
    int result;
};
// Sets the result of the button the control is; other controls change
// nothing.  The dialog stays open: its owner closes it.
void SetButtonResult(velmo::CGuiDialog& dialog, const velmo::CGuiControl* control,
                     std::initializer_list<ButtonResult> buttons);

// A time as a label shows it.
struct ClockParams {
    int minutes = 0;
    int seconds = 0;

    bool operator==(const ClockParams& other) const
    {
        return minutes == other.minutes && seconds == other.seconds;
    }
};

// Whole minutes and the seconds after them, both truncated: 125.7 s is 2:05.
ClockParams TruncatedClock(float seconds);
// The time rounded to whole seconds first, then split, so 59.6 s is 1:00
// and never 0:60.  Negative times count as 0.
ClockParams RoundedClock(float seconds);
// Writes the two parameters into the label.
void SetClock(velmo::CGuiLabel& label, const ClockParams& clock);

// How many records at the head of a table sorted by ascending time are
// faster than `seconds`: the 0-based place such a time takes.
std::int64_t FasterRecords(const CHiscores::TimeTable& table, float seconds);

// A loop-clock stopwatch with a limit: it stands still while the window is
// inactive.
class StepTimer {
public:
    // Restarts it with a limit of `seconds` (whole milliseconds; a negative
    // time is 0).
    void Run(float seconds);
    void Stop() { timer_.stop(); }
    bool IsRunning() const { return timer_.is_running(); }
    bool IsStopped() const { return timer_.is_stopped(); }
    // Running and at or past its limit.
    bool HasElapsed() const;

private:
    velmo::core::loop_timer timer_;
    std::uint64_t limit_ms_ = 0;
};

// Plays a sound once with its defaults; an empty alias plays nothing.
void PlayResultSound(const std::string& alias);
// The text of a locale string; the alias itself without a locale cache.
std::string LocaleText(const std::string& alias);

// The blitz difficulty names (easy, normal, hard) from the aliases of the
// "Settings/DifficultyStrings" element's attributes "easy", "normal", "hard".
using DifficultyTexts = std::array<std::string, 3>;
DifficultyTexts ReadDifficultyTexts(const velmo::CXmlNode& node);
// The name of the player's blitz difficulty; empty outside 1 to 3.
const std::string& CurrentDifficultyText(const DifficultyTexts& texts);
// The player's wins in the current blitz difficulty; 0 without a record.
std::uint64_t CurrentBlitzWins();

// The locale alias of the text shown for a missing record.
inline constexpr const char* no_record_string = "result_no_record";
