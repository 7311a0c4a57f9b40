// Textures of the OpenGL graphics service.  A texture's pixels can be read
// and changed through a 32-bit copy of them (0xAARRGGBB words, rows from the
// top) in system memory, uploaded again on a writing unlock.  Created
// textures keep that copy from the start; a loaded picture gives it up once
// uploaded (OpenGL holds the same words, and most pictures are only drawn)
// and reads it back from OpenGL at its first lock, keeping it from then on.
// Created and loaded textures are power-of-two sized with the picture top
// left.  Main thread only, with the service's OpenGL context current.
#pragma once

#include "core/object_chain.h"
#include "core/referrable.h"
#include "core/singleton.h"
#include "kernel/graphics_resources.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace velmo::kernel_impl {

// A texture's pixel copy.  It comes from calloc: the zeros are free, and the
// pages of a large texture's padding that nothing writes are never touched.
struct FreePixels {
    void operator()(std::uint32_t* pixels) const { std::free(pixels); }
};
using PixelCopy = std::unique_ptr<std::uint32_t[], FreePixels>;

// The texture body shared by plain textures and render targets.  The batch
// binds any ITexture that is one of these (dynamic_cast) on its OpenGL target.
class COglIncTexture : public ITexture, private core::noncopyable {
public:
    ~COglIncTexture() override;

    // Forward to the owner, which counts the references: the texture itself or
    // the target the texture belongs to.
    unsigned AddRef() override;
    unsigned Release() override;

    const std::string& GetName() const override { return name_; }
    bool IsGrayed() const override { return grayed_; }
    const core::size2<int>& GetSize() const override { return size_; }
    unsigned GetWidth() const override { return static_cast<unsigned>(size_.width); }
    unsigned GetHeight() const override { return static_cast<unsigned>(size_.height); }
    const core::size2<int>& GetImgSize() const override { return img_size_; }
    unsigned GetImgWidth() const override { return static_cast<unsigned>(img_size_.width); }
    unsigned GetImgHeight() const override { return static_cast<unsigned>(img_size_.height); }
    std::uint32_t* Lock(bool read_only, int x, int y, int width, int height) override;
    void Unlock() override;
    unsigned GetOglTexture() const override { return ogl_name_; }

    // GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE_ARB: rectangle textures take texel
    // coordinates, so the batch scales u and v by the texture size for them.
    unsigned GetOglTarget() const { return ogl_target_; }
    bool IsTarget() const { return is_target_; }

    // A GL_TEXTURE_2D twin of a rectangle texture, which repeats and takes
    // coordinates from 0 to 1, for 3D meshes (vertex arrays of kind
    // VA_TRIANGLES_NORMALS).  Made from the pixel copy on first use and
    // uploaded again after a writing Unlock; a 2D texture answers its own
    // name; 0 without pixels.
    unsigned GetRepeatingTexture();

    void SetName(const std::string& name) { name_ = name; }
    void SetGrayed(bool grayed) { grayed_ = grayed; }
    // Turns the pixels grey in place and uploads them; false (logged) when the
    // texture has no OpenGL texture or cannot be locked.
    bool MakeGray();
    // Frees the pixel copy of a texture whose OpenGL texture holds the same
    // words, all transparent black outside the picture (a loaded picture, as
    // uploaded); the next lock reads it back.  Nothing while locked.
    void DropPixelCopy();
    bool HasPixelCopy() const { return pixels_ != nullptr; }
    // Deletes the OpenGL texture and frees the pixel copy; the sizes stay.
    // The graphics service calls it for every live texture when it goes away.
    void ReleaseOglData();

protected:
    COglIncTexture(unsigned ogl_name, unsigned ogl_target, PixelCopy pixels, bool is_target,
                   core::IReferrable* owner);

    // Both sizes (0, 0) without an OpenGL texture; otherwise the image size is
    // `img_size`, or the texture size when that is (0, 0).
    void SetSizes(const core::size2<int>& size, const core::size2<int>& img_size);
    void SetOglName(unsigned ogl_name) { ogl_name_ = ogl_name; }

private:
    // The pixel copy, read back from OpenGL when it was dropped; false
    // without an OpenGL texture, for a target or when memory runs out.
    bool ReadPixelsBack();

    unsigned ogl_name_ = 0;
    unsigned ogl_target_ = 0;
    bool is_target_ = false;
    std::string name_;
    core::size2<int> size_;
    core::size2<int> img_size_;
    bool grayed_ = false;
    PixelCopy pixels_;
    int lock_left_ = 0;
    int lock_top_ = 0;
    int lock_right_ = 0;
    int lock_bottom_ = 0;
    bool locked_ = false;
    bool read_only_ = false;
    unsigned repeating_name_ = 0;
    bool repeating_stale_ = false;
    core::IReferrable* owner_ = nullptr;
};

// A plain texture: counts its own references; the last Release deletes it.
class COglTexture : public COglIncTexture,
                    public core::object_chain<COglTexture>,
                    public core::referrable {
public:
    // Takes the pixels (texture width x height words, or null).
    COglTexture(unsigned ogl_name, unsigned ogl_target, PixelCopy pixels, const core::size2<int>& size,
                const core::size2<int>& img_size, const std::string& name);
    ~COglTexture() override;

    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }
};

// A service texture behind a handle, or null for a foreign or empty one.
COglTexture* AsOglTexture(const core::dynamic_interface<ITexture>& texture);

// The texture operations of velmo::IGraphics.  The service answers with an
// empty handle before calling them while it is not initialised.

// An empty (transparent black) rectangle texture of the rounded-up size.
core::dynamic_interface<ITexture> CreateOglTexture(int width, int height);
// size 0: read the file `file_or_data` through the file service; otherwise
// decode `size` bytes at `file_or_data`.  flags bit 1 (value 2) makes it grey.
// A null name gives an empty one.  A picture that cannot be decoded gives an
// empty handle and one error line in the log.
core::dynamic_interface<ITexture> LoadOglTexture(const char* file_or_data, unsigned size, unsigned flags,
                                                 const char* name);
// A rectangle texture with a copy of the pixels and the grey flag.
core::dynamic_interface<ITexture> CopyOglTexture(const core::dynamic_interface<ITexture>& texture, const char* name);
// A grey copy, or the texture itself when it is grey already and has that name.
core::dynamic_interface<ITexture> CreateOglGrayTexture(const core::dynamic_interface<ITexture>& texture,
                                                       const char* name);
// Names a texture that has no name yet.
bool SetOglTextureName(const core::dynamic_interface<ITexture>& texture, const char* name);

// Makes the process keep memory it frees for its next allocations, large
// ones included, instead of handing it back to the system at once.  A
// texture of a large picture is power-of-two sized: 64 MiB of driver storage
// and as much pixel copy for a 2100 x 2100 picture.  Blocks that large would
// otherwise each get a fresh mapping, and every page of it a page fault when
// first written, on every load; kept, the next picture's texture reuses
// them.  Freed memory above 512 MiB is still returned.  The graphics service
// calls it when it starts.
void KeepFreedMemoryForReuse();

// The smallest power of two not below `value` (1 for 0 and 1).
int RoundUpToPowerOfTwo(int value);

// The service's destruction: every live texture and target texture loses its
// OpenGL texture and pixel copy, every vertex and index buffer its memory.
// The objects stay alive, empty, for whoever still holds them.
void ReleaseOglResources();

// Counts every change of any texture's pixels (a texture made, uploaded or
// drawn into): a frame that draws the same quads with the same textures
// looks the same only while this count stands still.
void NoteTextureChange();
std::uint64_t TextureChanges();

} // namespace velmo::kernel_impl
