// A log for tests: keeps every record in memory and, while it lives, is the
// engine's log (velmo::kernel_log) and, as the kernel's log would, takes the
// errors of the core text helpers.  The previous log handle and text error
// sink come back when it goes out of scope.
//
//     velmo::test::CaptureLog log;
//     ... code under test ...
//     EXPECT_TRUE(log.Contains("Texture cache creating..."));
#pragma once

#include "core/handles.h"
#include "core/text.h"
#include "kernel/log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace velmo::test {

class CaptureLog : public ILog {
public:
    struct Entry {
        int kind;
        ColorType color;
        bool bold;
        unsigned line;
        std::string file;  // empty outside the location forms
        std::string text;
    };

    CaptureLog() : previous_(kernel_log), previous_sink_(core::set_text_error_sink(&TextError))
    {
        kernel_log = core::static_interface<ILog>(this);
    }
    ~CaptureLog() override
    {
        kernel_log = previous_;
        core::set_text_error_sink(previous_sink_);
    }
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    void SetLevel(int level) override { level_ = level; }
    int GetLevel() const override { return level_; }
    std::uint64_t GetCount(int kind) const override
    {
        std::uint64_t n = 0;
        for (const Entry& e : entries_)
            if (e.kind == kind || kind > kind_count)
                ++n;
        return n;
    }

    void WriteV(const Record& record, const char* format, std::va_list args) override
    {
        if (format == nullptr || level_ < record.kind)
            return;
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        entries_.push_back({record.kind, record.color, record.bold, record.line,
                            record.file != nullptr ? record.file : "", text});
    }
    void Line() override
    {
        if (level_ >= kind_info)
            entries_.push_back({kind_info, color_default, false, 0, "", "----"});
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    // Whether any record's text contains `part`.
    bool Contains(const std::string& part) const
    {
        for (const Entry& e : entries_)
            if (e.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The texts of the records of one kind, in order.
    std::vector<std::string> Texts(int kind) const
    {
        std::vector<std::string> texts;
        for (const Entry& e : entries_)
            if (e.kind == kind)
                texts.push_back(e.text);
        return texts;
    }
    // The texts of all records, one per line, for failure messages.
    std::string Dump() const
    {
        std::string all;
        for (const Entry& e : entries_)
            all += std::to_string(e.kind) + ": " + e.text + "\n";
        return all;
    }

private:
    static void TextError(const char* message)
    {
        if (kernel_log.is_available())
            kernel_log->Error("%s", message);
    }

    core::static_interface<ILog> previous_;
    core::text_error_sink previous_sink_;
    std::vector<Entry> entries_;
    int level_ = 5;
};

} // namespace velmo::test
