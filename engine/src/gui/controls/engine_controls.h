// The engine's own control types and the registry made with them; only the
// engine start (and tests) use this header.
#pragma once

#include "core/static_interface.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"

#include <vector>

namespace velmo::engine_impl {

// The engine's own control types, in registration order.
struct BuiltInControl {
    const char* tag;
    ControlCreateFunc creator;
};
const std::vector<BuiltInControl>& BuiltInControls();

// Makes the registry (CreateControlsRegistry) and registers the engine's
// own types in order.
core::static_interface<IControlsProvider> CreateControlsSystem();

} // namespace velmo::engine_impl
