// Base of every engine service implementation: one instance per class, an
// availability flag that handles point at, and an exit-time destroyer for an
// instance nobody destroyed.
#pragma once

#include "core/static_interface.h"

namespace velmo::core {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

class singleton_common {
protected:
    singleton_common() = default;
    ~singleton_common() = default;
};

template <class T>
class singleton : public singleton_common, private noncopyable {
public:
    virtual ~singleton() = default;

    // A non-null instance is installed as is (a previous one is left alone);
    // null deletes the current instance.  The flag stays true while the
    // destructor runs, so code it calls may still use the service's handles.
    static void Reset(T* instance)
    {
        if (instance != nullptr) {
            (void)&_s_destroyer;
            _s_instance = instance;
            _s_available = true;
            return;
        }
        T* current = _s_instance;
        delete current;
        _s_instance = nullptr;
        _s_available = false;
    }

    static T* Instance() { return _s_instance; }
    static bool IsAvailable() { return _s_available; }

protected:
    // For the GetAvailChecker and Destroy of the implementation class.
    static const bool* avail_checker() { return &_s_available; }

private:
    struct destroyer {
        ~destroyer()
        {
            if (_s_available)
                Reset(nullptr);
        }
    };

    static inline T* _s_instance = nullptr;
    static inline bool _s_available = false;
    static inline destroyer _s_destroyer;
};

} // namespace velmo::core

// The two life operations every service implementation spells the same way.
#define VELMO_SINGLETON_LIFE(Class)                                                  \
    const bool* GetAvailChecker() const override { return avail_checker(); }         \
    void Destroy() override { ::velmo::core::singleton<Class>::Reset(nullptr); }
