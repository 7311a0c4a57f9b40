/*
 * Wraps an engine texture behind Irrlicht's texture interface, either building a new one from an
 * Irrlicht image or adopting an existing engine texture. After creation the sizes are read back
 * from the engine texture, so getSize and getPitch describe what the engine actually made. lock
 * and unlock go straight to the engine texture, for mip level 0 only, and regenerating mip maps
 * does nothing.
 */
#include "objects/irrlicht/velmo_texture.h"

#include "kernel/graphics.h"

namespace irr::video {
namespace {

// Smallest power of two not below value: 300 gives 512, 256 stays 256, and 0 or 1 give 1. The
// 0x80000000 cap stops the shift from overflowing to 0, so inputs above 2^31 give 2^31.
u32 PowerOfTwoAtLeast(u32 value)
{
    u32 power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

} // namespace

CVelmoTexture::CVelmoTexture(IImage* image, const io::path& name, velmo::IGraphics* graphics, bool create_mip_maps,
                             ILogger* logger)
    : ITexture(name)
{
    if (image == nullptr)
        return;
    original_size_ = image->getDimension();
    size_.Width = PowerOfTwoAtLeast(original_size_.Width);
    size_.Height = PowerOfTwoAtLeast(original_size_.Height);
    if (graphics != nullptr)
        texture_ = graphics->CreateTexture(static_cast<int>(size_.Width), static_cast<int>(size_.Height));
    if (!texture_) {
        if (logger != nullptr)
            logger->log("Could not create HGE Texture.", ELL_WARNING);
        return;
    }
    // The engine's sizes replace the requested ones, and this must happen before the copy because
    // getPitch is derived from size_.Width.
    size_.Width = texture_->GetWidth();
    size_.Height = texture_->GetHeight();
    void* pixels = texture_->Lock(false, 0, 0, 0, 0);
    // If the lock fails, the texture is kept without the image's pixels and has_mip_maps_ stays
    // false.
    if (pixels == nullptr)
        return;
    // The image is stretched to fill the whole power-of-two surface, so a 300x200 image fills
    // 512x256 texels with rows 2048 bytes apart.
    image->copyToScaling(pixels, size_.Width, size_.Height, ECF_A8R8G8B8, getPitch());
    texture_->Unlock();
    has_mip_maps_ = create_mip_maps;
}

CVelmoTexture::CVelmoTexture(const velmo::core::dynamic_interface<velmo::ITexture>& texture)
    : ITexture(io::path()), texture_(texture)
{
    if (!texture_)
        return;
    original_size_.set(texture_->GetImgWidth(), texture_->GetImgHeight());
    size_.set(texture_->GetWidth(), texture_->GetHeight());
}

void* CVelmoTexture::lock(E_TEXTURE_LOCK_MODE mode, u32 mipmap_level)
{
    // Other mip levels, or a wrapper with no engine texture, give null.
    if (!texture_ || mipmap_level != 0)
        return nullptr;
    return texture_->Lock(mode == ETLM_READ_ONLY, 0, 0, 0, 0);
}

void CVelmoTexture::unlock()
{
    if (texture_)
        texture_->Unlock();
}

void CVelmoTexture::regenerateMipMapLevels(void*)
{
}

} // namespace irr::video

namespace velmo {

irr::video::ITexture* CreateIrrlichtTexture(const core::dynamic_interface<ITexture>& texture)
{
    // A null engine texture gives null rather than an empty wrapper.
    return texture ? new irr::video::CVelmoTexture(texture) : nullptr;
}

} // namespace velmo
