// The 3D interface of the graphics service: the window-less Irrlicht device
// that the engine's 3D objects draw through, made by the 3D layer's factory.
#pragma once

#include "kernel/graphics.h"

namespace velmo::kernel_impl {

class CGraphics3d : public IGraphics3d {
public:
    // Asks the installed device factory for a device (none without one).
    CGraphics3d(int width, int height, int bpp, IGraphics* graphics);
    ~CGraphics3d() override;
    CGraphics3d(const CGraphics3d&) = delete;
    CGraphics3d& operator=(const CGraphics3d&) = delete;

    irr::IrrlichtDevice* GetDevice() override { return device_; }
    bool Update() override;

private:
    irr::IrrlichtDevice* device_ = nullptr;
};

} // namespace velmo::kernel_impl
