// The graphics service's resources: textures (read and changed through a
// 32-bit copy of their pixels in system memory, which a loaded picture makes
// only when first locked), render targets drawing into a texture, and
// system-memory vertex and index buffers.  All are reference-counted and handed
// out by velmo::IGraphics inside core::dynamic_interface handles.
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"

#include <cstdint>
#include <string>

namespace velmo {

class ITexture : public core::IReferrable {
public:
    ~ITexture() override = default;

    // Empty unless the texture was given a name.
    virtual const std::string& GetName() const = 0;
    virtual bool IsGrayed() const = 0;
    // The OpenGL texture's size (powers of two for created and loaded textures).
    virtual const core::size2<int>& GetSize() const = 0;
    virtual unsigned GetWidth() const = 0;
    virtual unsigned GetHeight() const = 0;
    // The picture's own size, in the top-left corner of the texture.
    virtual const core::size2<int>& GetImgSize() const = 0;
    virtual unsigned GetImgWidth() const = 0;
    virtual unsigned GetImgHeight() const = 0;
    // The address of pixel (x, y) in the pixel copy: words 0xAARRGGBB, rows
    // GetWidth() words apart.  Width and height 0 lock the whole texture.  Null
    // for a target's texture, a texture without pixels or a rectangle outside
    // the texture: callers must test it.
    virtual std::uint32_t* Lock(bool read_only, int x, int y, int width, int height) = 0;
    // Uploads the locked rows unless the lock was read-only.
    virtual void Unlock() = 0;
    // The OpenGL texture name; 0 once the service has released its data.
    virtual unsigned GetOglTexture() const = 0;
};

class ITarget : public core::IReferrable {
public:
    ~ITarget() override = default;

    // The texture drawn into; the handle keeps the target alive.
    virtual core::dynamic_interface<ITexture> GetTexture() = 0;
    virtual unsigned GetOglTexture() const = 0;
};

class IVertexBuffer : public core::IReferrable {
public:
    ~IVertexBuffer() override = default;

    // The memory from vertex `first` on, or null once the memory is gone.
    // Neither the count nor the bounds are checked.
    virtual void* Lock(unsigned first, unsigned count = 0, unsigned flags = 0) = 0;
    virtual void Unlock() = 0;
    virtual unsigned GetVertexCount() const = 0;
    virtual unsigned GetVertexSize() const = 0;
    virtual unsigned GetVertexFormat() const = 0;
    virtual int GetLastError() const = 0;
    virtual void* GetBuffer() = 0;
};

class IIndexBuffer : public core::IReferrable {
public:
    ~IIndexBuffer() override = default;

    // The memory from index `first` on, or null once the memory is gone.
    virtual void* Lock(unsigned first, unsigned count = 0, unsigned flags = 0) = 0;
    virtual void Unlock() = 0;
    virtual unsigned GetIndexCount() const = 0;
    virtual int GetLastError() const = 0;
    virtual void* GetBuffer() = 0;
};

} // namespace velmo
