// The device factory the kernel hands the graphics service
// (kernel_impl::SetDeviceFactory): the engine's Irrlicht device on the world
// size and colour depth, not full screen, without stencil buffer, vsync or
// event receiver.
#pragma once

namespace irr {
class IrrlichtDevice;
}

namespace velmo {
class IGraphics;
}

namespace velmo::engine_impl {

irr::IrrlichtDevice* CreateGraphicsDevice(int width, int height, int bpp, IGraphics* graphics);

} // namespace velmo::engine_impl
