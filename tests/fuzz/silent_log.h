// A log that drops everything: error lines of bad input would flood the
// fuzzer's output.
#pragma once

#include "kernel/log.h"

#include <cstdint>

namespace velmo::fuzz {

class SilentLog final : public ILog {
public:
    void SetLevel(int) override {}
    int GetLevel() const override { return 0; }
    std::uint64_t GetCount(int) const override { return 0; }
    void WriteV(const Record&, const char*, std::va_list) override {}
    void Line() override {}
};

} // namespace velmo::fuzz
