// Named game values: the game publishes numbers by name (GV_LIVES, GV_LEVEL
// ...) and GUI labels and indicators show them without knowing their source.
// A value with a callback is refreshed at most once per loop frame, however
// many consumers ask; all of them see the same change mask in that frame.
#pragma once

#include "core/param.h"
#include "core/singleton.h"

#include <cstdint>
#include <string>

namespace velmo {

class CGameValue : private core::noncopyable {
public:
    // Refreshes the value, range and state and sets bits in the change mask.
    using Callback = void (*)(CGameValue* value);

    // Bits of the change mask.
    enum : int {
        changed_value = 1,
        changed_range = 2,
        changed_state = 4,
    };

    CGameValue(const std::string& name, Callback callback, const core::param& value,
               const core::param& range_start, const core::param& range_end);
    virtual ~CGameValue() = default;

    // The change mask of the current loop frame.  The first call in a frame
    // clears the mask and runs the callback; later calls in that frame only
    // return the mask.
    int Get();

    const std::string& GetName() const { return name_; }

    const core::param& GetValue() const { return value_; }
    void SetValue(const core::param& value) { value_ = value; }
    const core::param& GetMin() const { return range_start_; }
    void SetMin(const core::param& value) { range_start_ = value; }
    const core::param& GetMax() const { return range_end_; }
    void SetMax(const core::param& value) { range_end_ = value; }

    std::int64_t GetState() const { return state_; }
    void SetState(std::int64_t state) { state_ = state; }

    int GetChanges() const { return changes_; }
    // Adds bits to the change mask of the current frame.
    void SetChanged(int bits) { changes_ |= bits; }

private:
    std::string name_;
    std::int64_t state_ = 0;
    core::param range_start_;
    core::param range_end_;
    core::param value_;
    int changes_ = 0;
    std::uint64_t frame_ = 0;
    Callback callback_;
};

class IValues {
public:
    // False, creating nothing, for an empty name or a name that exists.
    virtual bool Create(const std::string& name, CGameValue::Callback callback, const core::param& value,
                        const core::param& range_start, const core::param& range_end) = 0;
    // A value without callback whose range is int 0 to int 0.
    virtual bool Create(const std::string& name, const core::param& value) = 0;
    // A name never created is a crash report; never returns null.
    virtual CGameValue* Get(const std::string& name) = 0;
    // Null for a name never created.
    virtual CGameValue* Find(const std::string& name) = 0;

    virtual ~IValues() = default;
};

} // namespace velmo
