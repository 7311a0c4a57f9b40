// Only the device's own virtual operations are called here: the device and
// its driver come from the factory the kernel installs (objects/irrlicht).
#include "kernel/graphics/impl/graphics3d.h"

#include "kernel/graphics/graphics_manager.h"

#include <IrrlichtDevice.h>

namespace velmo::kernel_impl {
namespace {

DeviceFactory g_device_factory = nullptr;

} // namespace

void SetDeviceFactory(DeviceFactory factory)
{
    g_device_factory = factory;
}

CGraphics3d::CGraphics3d(int width, int height, int bpp, IGraphics* graphics)
{
    if (graphics != nullptr && g_device_factory != nullptr)
        device_ = g_device_factory(width, height, bpp, graphics);
}

CGraphics3d::~CGraphics3d()
{
    if (device_ != nullptr)
        device_->drop();
}

bool CGraphics3d::Update()
{
    return device_ != nullptr && device_->run();
}

} // namespace velmo::kernel_impl
