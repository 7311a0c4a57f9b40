// The silent log: keeps its level, writes and counts nothing.
#pragma once

#include "core/singleton.h"
#include "kernel/log/log_manager.h"

namespace velmo::kernel_impl {

class CEmptyLog : public ILog, public ILogManager, public core::singleton<CEmptyLog> {
public:
    void SetLevel(int level) override { level_ = level; }
    int GetLevel() const override { return level_; }
    std::uint64_t GetCount(int /*kind*/) const override { return 0; }
    void WriteV(const Record& /*record*/, const char* /*format*/, std::va_list /*args*/) override {}
    void Line() override {}

    VELMO_SINGLETON_LIFE(CEmptyLog)
    core::static_interface<ILog> GetLog() override { return core::interface_of<ILog>(Instance()); }

private:
    int level_ = 5;
};

} // namespace velmo::kernel_impl
