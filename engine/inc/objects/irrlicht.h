// The engine's Irrlicht device: Irrlicht's scene manager, mesh loaders and
// scene nodes on a video driver that turns every draw into calls of the
// engine's graphics service.  The device has no window and no event loop;
// its driver never touches OpenGL.  The graphics service makes the one device
// the engine's 3D objects draw through (velmo::IGraphics3d::GetDevice).
//
// What a 3D object does with it in a frame:
//     driver->beginScene(true, true, black);   // copies the engine's render state
//     driver->setViewPort(rect);               // the object's rectangle in world units
//     driver->deleteAllDynamicLights();
//     graphics->Clear(0, CLEAR_DEPTH);
//     camera->OnRegisterSceneNode(); node->OnRegisterSceneNode();
//     camera->render(); light->render(); node->render();
//     driver->setViewPort(rect(0, 0, 0, 0));   // the whole world again
//     driver->endScene();                      // restores the engine's render state
// Nodes registered outside the scene manager's drawAll are taken off its
// render lists again at endScene and at every device run, so nothing piles up.
//
// Main thread only, like the graphics service.
#pragma once

#include "core/referrable.h"
#include "kernel/graphics_resources.h"

#include <EDriverTypes.h>
#include <IEventReceiver.h>
#include <ITexture.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <dimension2d.h>

namespace velmo {

class IGraphics;

// The driver type of the engine's driver and of its textures.
constexpr irr::video::E_DRIVER_TYPE EDT_VELMO = static_cast<irr::video::E_DRIVER_TYPE>(7);

// What an Irrlicht texture of driver type EDT_VELMO also is: the engine
// texture it shows.
class ITextureWrapper {
public:
    // The engine texture with a new reference; empty when there is none.
    virtual core::dynamic_interface<ITexture> GetTexture() = 0;

protected:
    ~ITextureWrapper() = default;
};

// A window-less Irrlicht device.  Driver types: EDT_VELMO draws through
// `graphics` (which must not be null), irr::video::EDT_NULL gives Irrlicht's
// null driver; any other type is logged ("This driver is not available in
// Velmo." for Irrlicht's own drivers, "Unable to create video driver of
// unknown type." for the rest) and gives null.  Irrlicht's log lines go to the
// engine's log.  The caller owns one reference (drop()).
irr::IrrlichtDevice* CreateIrrlichtDevice(irr::video::E_DRIVER_TYPE driver_type,
                                          const irr::core::dimension2d<irr::u32>& window_size, irr::u32 bits,
                                          bool fullscreen, bool stencil_buffer, bool vsync, IGraphics* graphics,
                                          irr::IEventReceiver* receiver = nullptr);
irr::IrrlichtDevice* CreateIrrlichtDeviceEx(const irr::SIrrlichtCreationParameters& parameters, IGraphics* graphics);

// An Irrlicht texture of driver type EDT_VELMO over an engine texture, for the
// materials of the engine's driver; it holds one reference to the engine
// texture.  The caller owns one reference (drop(), never delete: a material
// the driver is using keeps its own).  Null for an empty texture.
irr::video::ITexture* CreateIrrlichtTexture(const core::dynamic_interface<ITexture>& texture);

} // namespace velmo
