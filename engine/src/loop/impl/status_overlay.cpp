/*
 * Keeps and draws the loop's status overlay. The loop calls update once per frame with its host;
 * it copies the measured rate, the mouse position and three log counts into the overlay's fields
 * and its three counter_fade members, then draw_labels renders the labels that show made. Each
 * counter_fade turns a rise in its log count into a transparency on the host's millisecond clock.
 */
#include "loop/impl/status_overlay.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/label.h"
#include "resources/locale_cache.h"
#include "loop/impl/loop_host.h"

#include <new>

namespace velmo::engine_impl {

counter_fade::counter_fade(std::uint64_t duration_ms, std::uint64_t hold_ms, float final_transparency)
    : duration_(duration_ms), hold_(hold_ms), final_(final_transparency)
{
}

void counter_fade::update(std::uint64_t count, std::uint64_t now_ms)
{
    // Only a count above the last one restarts the fade; an equal or lower count is stored but
    // leaves the fade as it stands.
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
        // For the error fade (2000, 1000, 0.8), 1500 ms after a rise gives (1500 - 1000) * 0.8 /
        // 1000 = 0.4.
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

status_overlay::~status_overlay() = default;

void status_overlay::show(bool on, float target_fps)
{
    shown_ = on;
    // Every call drops the old labels, so showing again remakes them and hiding frees them.
    for (auto& label : labels_)
        label.reset();
    if (on) {
        fps_ = static_cast<int>(target_fps);
        make_labels(target_fps);
    }
}

void status_overlay::make_labels(float target_fps)
{
    // Without the locale cache there is no font to draw with.
    if (!rm_locale_cache.is_available())
        return;
    struct place {
        const char* text;
        float x;
    };
    static const place places[label_count] = {
        {"%d", 3.0f}, {"(%d, %d)", 50.0f}, {"[Errors %u]", 140.0f}, {"[Warnings %u]", 230.0f}, {"[Debug %u]", 340.0f},
    };
    for (int i = 0; i < label_count; ++i) {
        CLabel* label = new (std::nothrow) CLabel();
        // A label that cannot be allocated leaves its slot null; every later use checks the slot
        // and skips it.
        if (label == nullptr)
            continue;
        labels_[i].reset(label);
        if (!style_.empty())
            label->SetStyle(rm_locale_cache->GetStyle(style_));
        label->SetFreeText(places[i].text);
        label->Move(places[i].x, 3.0f);
    }
    if (labels_[fps_label])
        labels_[fps_label]->SetParam(static_cast<int>(target_fps));
    if (labels_[errors_label])
        labels_[errors_label]->SetRGB(error_color);
    if (labels_[warnings_label])
        labels_[warnings_label]->SetRGB(warning_color);
}

void status_overlay::update(ILoopHost& host, float fps)
{
    if (!shown_)
        return;
    // The cast truncates, so a measured 59.9 shows as 59.
    fps_ = static_cast<int>(fps);
    fps_color_ = fps <= 30.0f ? fps_low_color : fps_ok_color;
    host.GetMousePos(mouse_x_, mouse_y_);
    const std::uint64_t now = host.ClockMs();
    errors_.update(host.GetLogCount(ILog::kind_error), now);
    warnings_.update(host.GetLogCount(ILog::kind_warning), now);
    // The debug label counts kind_debug and kind_count records together.
    debug_.update(host.GetLogCount(ILog::kind_debug) + host.GetLogCount(ILog::kind_count), now);
    draw_labels();
}

void status_overlay::draw_labels()
{
    if (CLabel* label = labels_[fps_label].get()) {
        label->SetParam(fps_);
        label->SetRGB(fps_color_);
        label->Render();
    }
    if (CLabel* label = labels_[mouse_label].get()) {
        label->SetParams(mouse_x_, mouse_y_);
        label->Render();
    }
    const std::pair<label_index, const counter_fade*> counters[] = {
        {errors_label, &errors_}, {warnings_label, &warnings_}, {debug_label, &debug_}};
    for (const auto& [index, fade] : counters) {
        CLabel* label = labels_[index].get();
        if (label == nullptr)
            continue;
        label->SetParam(static_cast<int>(fade->count()));
        label->SetTransparency(fade->transparency());
        // The label stays hidden until its count is nonzero, whatever its transparency.
        if (fade->visible())
            label->Render();
    }
}

} // namespace velmo::engine_impl
