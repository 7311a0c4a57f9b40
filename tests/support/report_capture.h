// Keeps the failure reports (core::report_assert) made while it lives, in
// place of the kernel's handler; the previous handler comes back when it goes
// out of scope.  Crash reports still throw after they are kept.
//
//     velmo::test::ReportCapture reports;
//     ... code under test ...
//     EXPECT_TRUE(reports.Contains("allow_chip_types > 0"));
#pragma once

#include "core/assert.h"

#include <string>
#include <vector>

namespace velmo::test {

class ReportCapture {
public:
    struct Report {
        int kind;
        std::string text;
    };

    ReportCapture() : previous_(core::assert_handler_slot(true, nullptr))
    {
        Reports().clear();
        core::set_assert_handler(&Keep);
    }
    ~ReportCapture() { core::set_assert_handler(previous_); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::vector<Report>& All() const { return Reports(); }
    void Clear() { Reports().clear(); }

    // Whether a report of any kind holds `part` in its text.
    bool Contains(const std::string& part) const
    {
        for (const Report& r : Reports())
            if (r.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The texts, one per line, for failure messages.
    std::string Dump() const
    {
        std::string all;
        for (const Report& r : Reports())
            all += std::to_string(r.kind) + ": " + r.text + "\n";
        return all;
    }

private:
    static std::vector<Report>& Reports()
    {
        static std::vector<Report> reports;
        return reports;
    }
    static void Keep(int kind, bool, const char*, unsigned, const char* message)
    {
        Reports().push_back({kind, message != nullptr ? message : ""});
    }

    core::assert_handler previous_;
};

} // namespace velmo::test
