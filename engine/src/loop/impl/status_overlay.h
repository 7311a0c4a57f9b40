// The loop's status overlay: the measured frame rate (red at 30 or below), the
// mouse position, and the counts of logged errors, warnings and debug records.
// A counter that grows shows opaque for a while and then fades: errors and
// warnings to 0.8 transparency, debug records out of sight.
//
// The state is refreshed once per frame and drawn by five labels in the
// overlay's style, made when the overlay is shown and the locale cache
// (fonts, styles) exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {
class CLabel;
}

namespace velmo::engine_impl {

class ILoopHost;

// One counter label's fade, driven by a millisecond clock.
class counter_fade {
public:
    // `final_transparency` is reached at `duration_ms` after the count grew;
    // the fade starts halfway through (at 1000 ms for a 2000 ms duration).
    counter_fade(std::uint64_t duration_ms, std::uint64_t hold_ms, float final_transparency);

    void update(std::uint64_t count, std::uint64_t now_ms);

    std::uint64_t count() const { return last_; }
    bool visible() const { return last_ != 0; }
    bool running() const { return running_; }
    float transparency() const { return transparency_; }

private:
    std::uint64_t duration_;
    std::uint64_t hold_;
    float final_;
    std::uint64_t last_ = 0;
    bool running_ = false;
    std::uint64_t started_ = 0;
    float transparency_ = 0.0f;
};

class status_overlay {
public:
    static constexpr unsigned fps_low_color = 0xFF0000;
    static constexpr unsigned fps_ok_color = 0x00FFFF;
    static constexpr unsigned error_color = 0xFF1010;
    static constexpr unsigned warning_color = 0xFF10FF;

    // The labels' places, left to right: frame rate, mouse, errors,
    // warnings, debug.
    enum label_index { fps_label, mouse_label, errors_label, warnings_label, debug_label, label_count };

    status_overlay();
    ~status_overlay();

    // The label style alias (empty: the locale's default style).
    void set_style(const std::string& alias) { style_ = alias; }
    // Showing starts with the target rate in the frame-rate label.
    void show(bool on, float target_fps);
    bool shown() const { return shown_; }

    // Once per frame, after the runnable's Render: refreshes and draws.
    void update(ILoopHost& host, float fps);

    // Null when not shown or the label could not be made.
    CLabel* label(label_index index) const { return labels_[index].get(); }

    int fps() const { return fps_; }
    unsigned fps_color() const { return fps_color_; }
    int mouse_x() const { return mouse_x_; }
    int mouse_y() const { return mouse_y_; }
    const counter_fade& errors() const { return errors_; }
    const counter_fade& warnings() const { return warnings_; }
    const counter_fade& debug() const { return debug_; }

private:
    void make_labels(float target_fps);
    void draw_labels();

    std::string style_;
    std::shared_ptr<CLabel> labels_[label_count];
    bool shown_ = false;
    int fps_ = 0;
    unsigned fps_color_ = fps_ok_color;
    int mouse_x_ = 0;
    int mouse_y_ = 0;
    counter_fade errors_;
    counter_fade warnings_;
    counter_fade debug_;
};

} // namespace velmo::engine_impl
