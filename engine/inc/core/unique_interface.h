// The one global handle of each engine interface, keyed by the service group
// that fills it.  Handles are constant-initialised empty, so they read
// "unavailable" before any code runs, whatever the order of static set-up.
#pragma once

#include "core/static_interface.h"

namespace velmo {

// Service group tags.  `kernel::ini` and `engine::ini` are the kernel's and the
// engine's parts of the application description.
struct os {};
struct kernel {
    struct ini;
};
struct engine {
    struct ini;
    struct rm {};
    struct particles {};
};

namespace core {

template <class Tag, class I>
struct unique_interface {
    static inline static_interface<I> _s_interface;
};

} // namespace core
} // namespace velmo
