// The log as an HTML page in the save folder, one table row per record, read
// with a web browser.  Every record opens, appends and closes the file, so the
// page on disk is complete up to the last record even if the process dies.
// Message and file texts are escaped: whatever they hold shows as text.
#pragma once

#include "core/singleton.h"
#include "kernel/log/log_manager.h"

#include <array>
#include <cstdint>
#include <string>

namespace velmo::kernel_impl {

class CHtmlLog : public ILog, public ILogManager, public core::singleton<CHtmlLog> {
public:
    explicit CHtmlLog(const char* file_name);
    ~CHtmlLog() override;

    void SetLevel(int level) override { level_ = level; }
    int GetLevel() const override { return level_; }
    std::uint64_t GetCount(int kind) const override;
    void WriteV(const Record& record, const char* format, std::va_list args) override;
    void Line() override;

    VELMO_SINGLETON_LIFE(CHtmlLog)
    core::static_interface<ILog> GetLog() override { return core::interface_of<ILog>(Instance()); }

    const std::string& GetPath() const { return path_; }

private:
    bool Append(const char* text);

    std::string path_;
    bool open_ = false;
    int level_ = 5;
    std::array<std::uint64_t, 6> counters_ {};
};

// `text` with &, < and > replaced by their character references.
std::string EscapeHtml(const char* text);

} // namespace velmo::kernel_impl
