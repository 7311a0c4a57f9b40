// The Irrlicht texture of the engine's driver: an engine texture behind
// Irrlicht's texture interface.  Locking locks the engine texture's pixel copy
// (words 0xAARRGGBB, Irrlicht's ECF_A8R8G8B8, rows GetWidth() words apart).
#pragma once

#include "objects/irrlicht.h"

#include <ILogger.h>
#include <IImage.h>
#include <ITexture.h>

namespace irr::video {

class CVelmoTexture : public ITexture, public velmo::ITextureWrapper {
public:
    // A texture made from an image: the engine texture has the next power of
    // two at or above each side of the image, which is copied into it scaled
    // to that size.  When the engine cannot make it, the warning "Could not
    // create HGE Texture." goes to `logger` and the texture locks to null.
    CVelmoTexture(IImage* image, const io::path& name, velmo::IGraphics* graphics, bool create_mip_maps,
                  ILogger* logger);
    // Shows an existing engine texture, with no name.
    explicit CVelmoTexture(const velmo::core::dynamic_interface<velmo::ITexture>& texture);

    void* lock(E_TEXTURE_LOCK_MODE mode = ETLM_READ_WRITE, u32 mipmap_level = 0) override;
    void unlock() override;
    // The picture's size, and the engine texture's (powers of two).
    const core::dimension2d<u32>& getOriginalSize() const override { return original_size_; }
    const core::dimension2d<u32>& getSize() const override { return size_; }
    E_DRIVER_TYPE getDriverType() const override { return velmo::EDT_VELMO; }
    ECOLOR_FORMAT getColorFormat() const override { return ECF_A8R8G8B8; }
    u32 getPitch() const override { return size_.Width * 4; }
    bool hasMipMaps() const override { return has_mip_maps_; }
    void regenerateMipMapLevels(void* mipmap_data = 0) override;
    bool isRenderTarget() const override { return false; }

    velmo::core::dynamic_interface<velmo::ITexture> GetTexture() override { return texture_; }

private:
    velmo::core::dynamic_interface<velmo::ITexture> texture_;
    core::dimension2d<u32> original_size_;
    core::dimension2d<u32> size_;
    bool has_mip_maps_ = false;
};

} // namespace irr::video
