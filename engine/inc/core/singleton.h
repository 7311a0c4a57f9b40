// Base of every engine service implementation: one instance per class, an
// availability flag that handles point at, and an exit-time destroyer for an
// instance nobody destroyed.
//
// Instances that are still alive when the process exits are destroyed newest
// first, the reverse of their creation, whatever order the units of the
// program were initialised in: a service made later may use the ones made
// before it until its destructor has run.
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

namespace detail {

// One link of the list of live singletons, newest first.  Plain data, so the
// list stays usable while static objects are being destroyed at exit.
struct live_singleton {
    live_singleton* older = nullptr;
    void (*destroy)() = nullptr;
    bool linked = false;
};

// The first link also arranges for the survivors to be destroyed at exit.
void link_singleton(live_singleton& entry, void (*destroy)());
void unlink_singleton(live_singleton& entry);

} // namespace detail

// Destroys every instance still alive, newest first.  Runs at process exit;
// nothing is left for it after an orderly shutdown.
void destroy_live_singletons();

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
            if (!_s_live.linked)
                detail::link_singleton(_s_live, &destroy_instance);
            return;
        }
        T* current = _s_instance;
        delete current;
        _s_instance = nullptr;
        _s_available = false;
        detail::unlink_singleton(_s_live);
    }

    static T* Instance() { return _s_instance; }
    static bool IsAvailable() { return _s_available; }

protected:
    // For the GetAvailChecker and Destroy of the implementation class.
    static const bool* avail_checker() { return &_s_available; }

private:
    static void destroy_instance() { Reset(nullptr); }

    // Whichever destroyer runs first at exit takes every survivor down, in
    // reverse order of creation.
    struct destroyer {
        ~destroyer()
        {
            if (_s_available)
                destroy_live_singletons();
        }
    };

    static inline T* _s_instance = nullptr;
    static inline bool _s_available = false;
    static inline detail::live_singleton _s_live;
    static inline destroyer _s_destroyer;
};

} // namespace velmo::core

// The two life operations every service implementation spells the same way.
#define VELMO_SINGLETON_LIFE(Class)                                                  \
    const bool* GetAvailChecker() const override { return avail_checker(); }         \
    void Destroy() override { ::velmo::core::singleton<Class>::Reset(nullptr); }
