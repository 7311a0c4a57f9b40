/*
 * Builds the engine's Irrlicht device for a positive width and height, passing the colour depth
 * and graphics service through; any non-positive size yields null.
 */
#include "objects/irrlicht/graphics_device.h"

#include "objects/irrlicht.h"

namespace velmo::engine_impl {

irr::IrrlichtDevice* CreateGraphicsDevice(int width, int height, int bpp, IGraphics* graphics)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const irr::core::dimension2d<irr::u32> size(static_cast<irr::u32>(width), static_cast<irr::u32>(height));
    return CreateIrrlichtDevice(EDT_VELMO, size, static_cast<irr::u32>(bpp), false, false, false, graphics, nullptr);
}

} // namespace velmo::engine_impl
