// Creation and life of the control registry; only the engine start and
// shutdown (and tests) use this header.
#pragma once

#include "core/static_interface.h"

namespace velmo {
class IControls;
}

namespace velmo::engine_impl {

class IControlsProvider : public core::ISingleton {
public:
    virtual core::static_interface<IControls> GetControlsSystem() = 0;
};

// Makes the registry, with the engine's own control types, the singleton
// instance; logs "Controls system creating...".
core::static_interface<IControlsProvider> CreateControlsSystem();

} // namespace velmo::engine_impl
