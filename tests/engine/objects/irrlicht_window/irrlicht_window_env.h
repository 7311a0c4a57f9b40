// The real window with the graphics service, a depth buffer and the engine's
// Irrlicht device, for the tests that draw 3D through the whole path.  Needs
// a display: run under xvfb-run.
#pragma once

#include "../../kernel/window/window_test_env.h"

#include "kernel/graphics/impl/ogl_graphics.h"
#include "objects/irrlicht/graphics_device.h"

namespace velmo::test {

inline void OpenIrrlichtWindow()
{
    WindowEnv::OpenWindow();
    kernel_impl::SetDeviceFactory(&engine_impl::CreateGraphicsDevice);
    kernel_impl::IGraphicsManager::Ini ini;
    ini.use_depth_buffer = true;
    WindowEnv::OpenGraphics(ini);
}

inline void CloseIrrlichtWindow()
{
    WindowEnv::CloseWindow();
    kernel_impl::SetDeviceFactory(nullptr);
}

// The graphics service at the start of a test, with the window's events
// handled; null when it is missing.
inline kernel_impl::COglGraphics* FrameGraphics()
{
    os_impl::PumpEvents();
    return kernel_impl::COglGraphics::Instance();
}

} // namespace velmo::test
