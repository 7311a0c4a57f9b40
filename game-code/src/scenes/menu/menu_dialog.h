// What the menu's panels and dialogs share: a click on a control of a known
// id becomes the dialog's result (the scene reads it and clears it; the
// dialog never closes itself), and a loop-clock stopwatch with the delay it
// waits for.
#pragma once

#include "core/timers.h"
#include "gui/dialog_results.h"
#include "gui/scene.h"

#include <cstdint>
#include <string>

// Sets the result bound to `id` in the table and answers true; an id the
// table does not name leaves the result as it is.
inline bool SetResultFor(velmo::AResultable& dialog, const velmo::CDialogResults& results, const std::string& id)
{
    const auto result = results.Find(id);
    if (result)
        dialog.SetResult(*result);
    return result.has_value();
}

// Seconds from a layout as whole milliseconds; negative and not-a-number
// values give 0.
inline std::uint64_t DelayMs(float seconds, bool round)
{
    const float ms = seconds * 1000.0f + (round ? 0.5f : 0.0f);
    return ms > 0.0f ? static_cast<std::uint64_t>(ms) : 0;
}

struct DelayTimer {
    velmo::core::loop_timer timer;
    std::uint64_t delay_ms = 0;

    // Running and past its delay.
    bool Expired() const { return timer.is_running() && timer.time() >= static_cast<std::int64_t>(delay_ms); }
    // Measures from now, whatever it did.
    void Restart(std::uint64_t delay)
    {
        delay_ms = delay;
        timer.restart();
    }
};
