// CGameValue: the once-per-frame refresh.
#include "core/handles.h"
#include "systems/loop.h"
#include "systems/values.h"

namespace velmo {

CGameValue::CGameValue(const std::string& name, Callback callback, const core::param& value,
                       const core::param& range_start, const core::param& range_end)
    : name_(name), range_start_(range_start), range_end_(range_end), value_(value), callback_(callback)
{
}

int CGameValue::Get()
{
    // Without a loop (tools, tests) every call counts as frame 0.
    const std::uint64_t frame = engine_loop.is_available() ? engine_loop->GetFrame() : 0;
    if (frame == frame_)
        return changes_;
    frame_ = frame;
    changes_ = 0;
    if (callback_ != nullptr)
        callback_(this);
    return changes_;
}

} // namespace velmo
