// The kernel's side of the graphics service: the settings record, the manager
// interface that hands out the public handles, and the factory the kernel
// start calls right after the window.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/graphics.h"

#include <cstdint>

namespace velmo::kernel_impl {

class IGraphicsManager : public core::ISingleton {
public:
    struct Ini {
        // 1 and 3: 16-bit colour, 2 and 4: 32-bit; 1 and 2 give an 800 x 600
        // world, 3 and 4 a 1024 x 768 one.
        std::uint32_t video_mode = 4;
        bool keep_aspect_ratio = true; // letterbox the world in full screen
        int graphics_option_1 = 2;     // not read
        int graphics_option_2 = 2;     // not read
        bool use_vsync_wn = false;     // not read
        bool use_vsync_fs = false;     // not read
        bool use_triple_buffering = true; // not read
        bool use_depth_buffer = false; // the context gets a 16-bit depth buffer
        bool depth_write_default = false; // z-write flag of the default render state
        bool graphics_option_3 = false;   // not read
        int gamma_correction = 0;
    };

    virtual core::static_interface<IGraphics> GetGraphics() = 0;
    virtual core::static_interface<IGraphicsInternal> GetGraphicsInternal() = 0;
    virtual core::static_interface<IGraphics3d> GetGraphics3d() = 0;
};

// Creates the graphics service on the window (which must exist) and installs
// it as the singleton.  An OpenGL context that cannot be made is a crash
// report (the call does not return).
core::static_interface<IGraphicsManager> CreateGraphicsManager(const IGraphicsManager::Ini& ini);

// The 3D layer's device factory: makes the window-less Irrlicht device that
// draws through `graphics`, or null.  Set it before the graphics service is
// created; without one the service has no 3D device.
using DeviceFactory = irr::IrrlichtDevice* (*)(int width, int height, int bpp, IGraphics* graphics);
void SetDeviceFactory(DeviceFactory factory);

} // namespace velmo::kernel_impl
