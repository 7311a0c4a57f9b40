// The process-wide holder of one game-data object (a depot of settings, the
// player record, the high scores).  The holder owns what it holds; readers
// reach it through the holder and never keep the pointer.  Reading a holder
// that holds nothing is a crash report naming the holder, never a null
// dereference.
#pragma once

#include "core/assert.h"
#include "core/singleton.h"
#include "core/text.h"

#include <new>
#include <utility>

namespace velmo {

template <class T>
class depot_provider : private core::noncopyable {
public:
    // `name` says which holder a report is about; it must outlive the holder
    // (a literal).
    constexpr explicit depot_provider(const char* name) : _name(name) {}

    // Not virtual: holders are never deleted through a base.
    ~depot_provider()
    {
        if (_depot != nullptr)
            Destroy();
    }

    // Makes a new T from the arguments.  A held object is destroyed first, so
    // a second Create never leaks the first.  Allocation failure leaves the
    // holder empty and is the crash report "fail allocation"; a report thrown
    // by T's constructor leaves it empty too.
    template <class... Args>
    void Create(Args&&... args)
    {
        Destroy();
        _depot = new (std::nothrow) T(std::forward<Args>(args)...);
        if (_depot == nullptr)
            core::report_assert(core::assert_kind::crash, false, __FILE__, __LINE__, "fail allocation");
    }

    // Destroys the held object, if any; the holder is empty afterwards.
    virtual void Destroy()
    {
        T* depot = _depot;
        _depot = nullptr;
        delete depot;
    }

    bool exists() const { return _depot != nullptr; }
    // The held object, or null: for code that may run while none exists.
    T* get() const { return _depot; }

    // The held object; a crash report when there is none.
    T& operator*() const { return held(); }
    T* operator->() const { return &held(); }

    const char* name() const { return _name; }

private:
    T& held() const
    {
        if (_depot == nullptr)
            core::report_assert(core::assert_kind::crash, false, __FILE__, __LINE__,
                                core::format_string("depot_provider: %s read while it does not exist.", _name));
        return *_depot;
    }

    const char* _name;
    T* _depot = nullptr;
};

} // namespace velmo
