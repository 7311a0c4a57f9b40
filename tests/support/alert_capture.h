// Catches the engine's alerts while it lives: nothing waits for a click, and
// the test can read what would have been shown.
//
//     velmo::test::AlertCapture alerts;
//     ... code under test ...
//     ASSERT_EQ(alerts.Shown().size(), 1u);
#pragma once

#include "os/platform.h"

#include <string>
#include <vector>

namespace velmo::test {

class AlertCapture {
public:
    struct Alert {
        int kind;
        std::string text;
        std::string caption;
    };

    // `answer` is what the alerts answer: 0 shown and closed, -1 the system
    // could not show them.
    explicit AlertCapture(int answer = 0)
        : previous_(os_impl::SetAlertHook([this, answer](int kind, const char* text, const char* caption) {
              shown_.push_back({kind, text, caption});
              return answer;
          }))
    {
    }
    ~AlertCapture() { os_impl::SetAlertHook(std::move(previous_)); }
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    const std::vector<Alert>& Shown() const { return shown_; }
    void Clear() { shown_.clear(); }

private:
    std::vector<Alert> shown_;
    os_impl::AlertHook previous_;
};

} // namespace velmo::test
