// The kernel's side of the window service: the settings record, the manager
// interface that hands out the public handles, and the factory the kernel
// start calls after the log.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "core/ustring.h"
#include "kernel/window.h"

#include <cstdint>

namespace velmo::kernel_impl {

class IWindowManager : public core::ISingleton {
public:
    struct Ini {
        // 1 and 2: 800 x 600; 3 and 4: 1024 x 768 (the colour depth the mode
        // also names is the graphics service's business).
        std::uint32_t video_mode = 4;
        bool windowed = true;
        // Full screen keeps the display's own size instead of the mode's.
        bool keep_native_resolution = true;
        void* parent_window = nullptr; // not used: GetParentHandle answers null
        core::ustring app_name = "Unnamed Game";
        core::ustring window_title = "Unnamed Game Title";
        int window_option = 0; // not used
    };

    virtual core::static_interface<IWindow> GetWindow() = 0;
    virtual core::static_interface<IWindowInternal> GetWindowInternal() = 0;
};

// Creates the window and installs it as the singleton.  A window that cannot
// be made is a crash report "Can't create window" (the call does not return).
core::static_interface<IWindowManager> CreateWindowManager(const IWindowManager::Ini& ini);

} // namespace velmo::kernel_impl
