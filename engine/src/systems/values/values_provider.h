// Creation and life of the values service; only the engine start and shutdown
// use this header.
#pragma once

#include "core/static_interface.h"

namespace velmo {
class IValues;
}

namespace velmo::engine_impl {

class IValuesProvider : public core::ISingleton {
public:
    virtual core::static_interface<IValues> GetValuesSystem() = 0;
};

// Makes the service the singleton instance; logs "Values system creating...".
core::static_interface<IValuesProvider> CreateValuesSystem();

} // namespace velmo::engine_impl
