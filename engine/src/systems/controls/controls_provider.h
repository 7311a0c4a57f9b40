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

// Makes an empty registry the singleton instance; logs "Controls system
// creating...".  The engine start makes it through CreateControlsSystem
// (gui/controls/engine_controls.h), which adds the engine's own types.
core::static_interface<IControlsProvider> CreateControlsRegistry();

} // namespace velmo::engine_impl
