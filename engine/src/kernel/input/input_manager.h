// The kernel's side of the input service: the settings record, the manager
// interface that hands out the public handles, and the factory the kernel
// start calls last among the kernel services (after window and graphics).
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/input.h"

namespace velmo::kernel_impl {

class IInputManager : public core::ISingleton {
public:
    struct Ini {
        int mouse_speed = 0; // 0 keeps the system speed
        int mouse_swap = 0;  // 0 leaves the buttons alone, 1 normal, other values swapped
    };

    virtual core::static_interface<IInput> GetInput() = 0;
    virtual core::static_interface<IInputInternal> GetInputInternal() = 0;
    virtual core::static_interface<IMouse> GetMouse() = 0;
    virtual core::static_interface<IKeyboard> GetKeyboard() = 0;
};

core::static_interface<IInputManager> CreateInputManager(const IInputManager::Ini& ini);

} // namespace velmo::kernel_impl
