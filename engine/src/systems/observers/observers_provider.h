// Creation and life of the observers service; only the engine start and
// shutdown use this header.
#pragma once

#include "core/static_interface.h"

namespace velmo {
class IObservers;
}

namespace velmo::engine_impl {

class IObserversProvider : public core::ISingleton {
public:
    virtual core::static_interface<IObservers> GetObserversSystem() = 0;
};

// Makes the service the singleton instance; logs "Observers system creating...".
core::static_interface<IObserversProvider> CreateObserversSystem();

} // namespace velmo::engine_impl
