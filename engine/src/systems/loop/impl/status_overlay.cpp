/*
 * Drives the status overlay. On each update while shown, it takes the measured frame rate, mouse
 * position and log counts from the loop host. A counter_fade per log kind turns a growing count
 * into a transparency that holds at 0 and then rises linearly to its final value.
 */
#include "systems/loop/impl/status_overlay.h"

#include "kernel/log.h"
#include "systems/loop/impl/loop_host.h"

namespace velmo::engine_impl {

counter_fade::counter_fade(std::uint64_t duration_ms, std::uint64_t hold_ms, float final_transparency)
    : duration_(duration_ms), hold_(hold_ms), final_(final_transparency)
{
}

void counter_fade::update(std::uint64_t count, std::uint64_t now_ms)
{
    if (count > last_) {
        running_ = true;
        started_ = now_ms;
    }
    last_ = count;
    if (!running_)
        return;
    const std::uint64_t t = now_ms - started_;
    if (t < hold_) {
        transparency_ = 0.0f;
    } else if (t < duration_) {
        // With errors_ set to (2000, 1000, 0.8), t = 1500 gives 500 × 0.8 / 1000 = 0.4.
        transparency_ = static_cast<float>(t - hold_) * final_ / static_cast<float>(duration_ - hold_);
    } else {
        transparency_ = final_;
        running_ = false;
    }
}

status_overlay::status_overlay()
    : errors_(2000, 1000, 0.8f), warnings_(2000, 1000, 0.8f), debug_(1000, 500, 1.0f)
{
}

void status_overlay::show(bool on, float target_fps)
{
    shown_ = on;
    if (on)
        fps_ = static_cast<int>(target_fps);
}

void status_overlay::update(ILoopHost& host, float fps)
{
    // Counts that grow while the overlay is hidden are not seen until the next shown update, which
    // then starts their fade.
    if (!shown_)
        return;
    fps_ = static_cast<int>(fps);
    fps_color_ = fps <= 30.0f ? fps_low_color : fps_ok_color;
    host.GetMousePos(mouse_x_, mouse_y_);
    const std::uint64_t now = host.ClockMs();
    errors_.update(host.GetLogCount(ILog::kind_error), now);
    warnings_.update(host.GetLogCount(ILog::kind_warning), now);
    debug_.update(host.GetLogCount(ILog::kind_debug) + host.GetLogCount(ILog::kind_count), now);
}

} // namespace velmo::engine_impl
