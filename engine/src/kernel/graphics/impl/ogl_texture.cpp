// Textures of the OpenGL graphics service: creation, loading through the
// image decoder, copies, grey copies, locking and the release at the
// service's end.
#include "kernel/graphics/impl/ogl_texture.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/graphics/impl/ogl_buffer.h"
#include "kernel/graphics/impl/ogl_target.h"
#include "kernel/log.h"
#include "libbitmapio/BitmapIO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace velmo::kernel_impl {

namespace {

std::uint64_t g_texture_changes = 0;

const char* const kNoValidTexture = "Error: there is no valid texture object.";

GLenum BindingOf(unsigned target)
{
    return target == GL_TEXTURE_RECTANGLE_ARB ? GL_TEXTURE_BINDING_RECTANGLE_ARB : GL_TEXTURE_BINDING_2D;
}

// Binds `name` on `target` for its lifetime and restores the binding found,
// so the batch's idea of the bound texture stays true.
class ScopedBinding {
public:
    ScopedBinding(unsigned target, unsigned name) : target_(target)
    {
        glGetIntegerv(BindingOf(target), &previous_);
        glBindTexture(target, name);
    }
    ~ScopedBinding() { glBindTexture(target_, static_cast<GLuint>(previous_)); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    unsigned target_;
    GLint previous_ = 0;
};

void ClearGlErrors()
{
    // Bounded: without a context glGetError may keep answering an error.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Uploads the rectangle (x, y, width, height) of the pixel copy `pixels`
// (rows `row_length` words long) into the texture bound on `target`.
void UploadRectangle(unsigned target, const std::uint32_t* pixels, int row_length, int x, int y, int width,
                     int height)
{
    if (width <= 0 || height <= 0)
        return;
    NoteTextureChange();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glTexSubImage2D(target, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    pixels + static_cast<std::size_t>(y) * row_length + x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// A new OpenGL texture on `target` holding the pixel copy `pixels`
// (texture-size words, all 0 outside the picture of `img_size`), filtered
// linearly.  Rectangle textures cannot repeat: they clamp.
//
// Only the texels filtering can read are uploaded: the picture, the column
// right of it and the row below it, and the last column and row, which a
// repeating texture's left and top edges blend with.  The texels between
// are left to the driver.
unsigned MakeOglTexture(unsigned target, const core::size2<int>& size, const std::uint32_t* pixels,
                        const core::size2<int>& img_size)
{
    NoteTextureChange();
    GLuint name = 0;
    glGenTextures(1, &name);
    const ScopedBinding binding(target, name);
    const GLint wrap = target == GL_TEXTURE_RECTANGLE_ARB ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const int width = img_size.width + 1;
    const int height = img_size.height + 1;
    if (width >= size.width - 1 && height >= size.height - 1) {
        glTexImage2D(target, 0, GL_RGBA, size.width, size.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        return name;
    }
    glTexImage2D(target, 0, GL_RGBA, size.width, size.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    UploadRectangle(target, pixels, size.width, 0, 0, std::min(width, size.width), std::min(height, size.height));
    if (width < size.width)
        UploadRectangle(target, pixels, size.width, size.width - 1, 0, 1, size.height);
    if (height < size.height)
        UploadRectangle(target, pixels, size.width, 0, size.height - 1, size.width, 1);
    return name;
}

PixelCopy AllocatePixels(const core::size2<int>& size)
{
    return PixelCopy(static_cast<std::uint32_t*>(
        std::calloc(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 4)));
}

// The memory a picture is decoded into: the pixel copy of its texture,
// power-of-two sized, with the picture's rows at its top left.  The pixel
// copy's words are 0xAARRGGBB: on a little-endian machine their bytes are
// blue, green, red, alpha.
class PixelCopyDestination : public CBitmapIO::CDestination {
public:
    static constexpr CBitmapIO::PixelOrder kOrder = CBitmapIO::ORDER_BGRA;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pixel copy is written as bytes");

    std::uint8_t* Allocate(int width, int height, std::size_t& stride) override
    {
        size_ = core::size2<int>(RoundUpToPowerOfTwo(width), RoundUpToPowerOfTwo(height));
        pixels_ = AllocatePixels(size_);
        allocation_failed_ = !pixels_;
        stride = static_cast<std::size_t>(size_.width) * 4;
        return reinterpret_cast<std::uint8_t*>(pixels_.get());
    }

    PixelCopy Take() { return std::move(pixels_); }
    const core::size2<int>& GetSize() const { return size_; }
    bool AllocationFailed() const { return allocation_failed_; }

private:
    PixelCopy pixels_;
    core::size2<int> size_;
    bool allocation_failed_ = false;
};

COglTexture* NewTexture(unsigned ogl_name, unsigned target, PixelCopy pixels,
                        const core::size2<int>& size, const core::size2<int>& img_size, const char* name)
{
    auto* texture = new (std::nothrow)
        COglTexture(ogl_name, target, std::move(pixels), size, img_size, name != nullptr ? name : "");
    if (texture == nullptr) {
        if (ogl_name != 0)
            glDeleteTextures(1, &ogl_name);
        VELMO_REPORT(crash, "Can't allocate texture");
    }
    return texture;
}

// A rectangle texture of `size` whose picture is `img_size`, transparent black.
COglTexture* NewEmptyTexture(const core::size2<int>& size, const core::size2<int>& img_size)
{
    auto pixels = AllocatePixels(size);
    if (!pixels) {
        VELMO_REPORT(crash, "Can't allocate texture");
        return nullptr;
    }
    const unsigned name = MakeOglTexture(GL_TEXTURE_RECTANGLE_ARB, size, pixels.get(), size);
    COglTexture* texture = NewTexture(name, GL_TEXTURE_RECTANGLE_ARB, std::move(pixels), size, img_size, nullptr);
    if (glGetError() != GL_NO_ERROR && kernel_log.is_available())
        kernel_log->Warning("COglGraphics::CreateTexture(int width, int height) error");
    return texture;
}

COglTexture* NewEmptyTexture(int width, int height)
{
    return NewEmptyTexture(core::size2<int>(RoundUpToPowerOfTwo(width), RoundUpToPowerOfTwo(height)),
                           core::size2<int>(width, height));
}

// A rectangle texture of the source's texture size and picture size with its
// pixels, name `name` and the source's grey flag; empty when either cannot
// be locked.  (The picture size is the source's too: a copy of a 300 x 200
// picture in a 512 x 256 texture is a 300 x 200 picture.)
core::dynamic_interface<ITexture> CopyOf(COglTexture& source, const char* name)
{
    const core::size2<int> size = source.GetSize();
    core::dynamic_interface<ITexture> copy(NewEmptyTexture(size, source.GetImgSize()));
    COglTexture* body = AsOglTexture(copy);
    if (body == nullptr)
        return {};
    // A source read back for the copy gives its pixels up again afterwards.
    const bool source_had_copy = source.HasPixelCopy();
    const std::uint32_t* from = source.Lock(true, 0, 0, 0, 0);
    std::uint32_t* to = from != nullptr ? body->Lock(false, 0, 0, 0, 0) : nullptr;
    if (to != nullptr)
        std::memcpy(to, from, static_cast<std::size_t>(size.width) * size.height * 4);
    if (from != nullptr)
        source.Unlock();
    if (!source_had_copy)
        source.DropPixelCopy();
    if (to == nullptr)
        return {};
    body->Unlock();
    body->SetName(name);
    body->SetGrayed(source.IsGrayed());
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------
// COglIncTexture

COglIncTexture::COglIncTexture(unsigned ogl_name, unsigned ogl_target, PixelCopy pixels, bool is_target,
                               core::IReferrable* owner)
    : ogl_name_(ogl_name), ogl_target_(ogl_target), is_target_(is_target), pixels_(std::move(pixels)), owner_(owner)
{
}

COglIncTexture::~COglIncTexture() = default;

unsigned COglIncTexture::AddRef()
{
    return owner_ != nullptr ? owner_->AddRef() : 0;
}

unsigned COglIncTexture::Release()
{
    return owner_ != nullptr ? owner_->Release() : 0;
}

void COglIncTexture::SetSizes(const core::size2<int>& size, const core::size2<int>& img_size)
{
    if (ogl_name_ == 0) {
        size_ = img_size_ = core::size2<int>();
        return;
    }
    size_ = size;
    img_size_ = img_size == core::size2<int>() ? size : img_size;
}

std::uint32_t* COglIncTexture::Lock(bool read_only, int x, int y, int width, int height)
{
    if (is_target_)
        return nullptr;
    if (width == 0 && height == 0) {
        width = size_.width;
        height = size_.height;
    }
    // Compared as distances from the edge: x + width may not fit an int.
    if (x < 0 || y < 0 || width < 0 || height < 0 || width > size_.width - x || height > size_.height - y)
        return nullptr;
    if (!ReadPixelsBack())
        return nullptr;
    lock_left_ = x;
    lock_top_ = y;
    lock_right_ = x + width;
    lock_bottom_ = y + height;
    read_only_ = read_only;
    locked_ = true;
    return pixels_.get() + static_cast<std::size_t>(y) * size_.width + x;
}

void COglIncTexture::Unlock()
{
    if (is_target_ || !locked_)
        return;
    locked_ = false;
    if (read_only_ || !pixels_ || ogl_name_ == 0 || lock_bottom_ <= lock_top_)
        return;
    repeating_stale_ = true;
    NoteTextureChange();
    {
        // Whole rows: the pixel copy's rows are the texture's rows.
        const ScopedBinding binding(ogl_target_, ogl_name_);
        glTexSubImage2D(ogl_target_, 0, 0, lock_top_, size_.width, lock_bottom_ - lock_top_, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.get() + static_cast<std::size_t>(lock_top_) * size_.width);
    }
    ClearGlErrors();
}

unsigned COglIncTexture::GetRepeatingTexture()
{
    if (ogl_target_ == GL_TEXTURE_2D)
        return ogl_name_;
    if (!ReadPixelsBack())
        return 0;
    if (repeating_name_ == 0) {
        repeating_name_ = MakeOglTexture(GL_TEXTURE_2D, size_, pixels_.get(), size_);
    } else if (repeating_stale_) {
        const ScopedBinding binding(GL_TEXTURE_2D, repeating_name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_.width, size_.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        pixels_.get());
    }
    repeating_stale_ = false;
    ClearGlErrors();
    return repeating_name_;
}

bool COglIncTexture::MakeGray()
{
    if (grayed_)
        return true;
    if (ogl_name_ == 0) {
        if (kernel_log.is_available())
            kernel_log->Error("Error: can't gray texture %s - NULL ogl texture id.", name_.c_str());
        return false;
    }
    std::uint32_t* pixels = Lock(false, 0, 0, 0, 0);
    if (pixels == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("Error: can't gray texture %s - can't lock surface.", name_.c_str());
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(size_.width) * size_.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = pixels[i];
        const std::uint32_t red = (word >> 16) & 0xFF;
        const std::uint32_t green = (word >> 8) & 0xFF;
        const std::uint32_t blue = word & 0xFF;
        const std::uint32_t grey = (3 * red + 6 * green + blue) / 10;
        pixels[i] = (word & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    }
    Unlock();
    grayed_ = true;
    return true;
}

void COglIncTexture::DropPixelCopy()
{
    if (!locked_ && !is_target_ && ogl_name_ != 0)
        pixels_.reset();
}

bool COglIncTexture::ReadPixelsBack()
{
    if (pixels_)
        return true;
    if (is_target_ || ogl_name_ == 0)
        return false;
    PixelCopy pixels = AllocatePixels(size_);
    if (!pixels) {
        if (kernel_log.is_available())
            kernel_log->Error("Error: can't read texture %s back - out of memory.", name_.c_str());
        return false;
    }
    {
        const ScopedBinding binding(ogl_target_, ogl_name_);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(ogl_target_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.get());
    }
    ClearGlErrors();
    // The copy was transparent black outside the picture; OpenGL holds only
    // the texels filtering reads there (see MakeOglTexture).
    const auto width = static_cast<std::size_t>(size_.width);
    for (int y = 0; y < size_.height; ++y) {
        const std::size_t from = y < img_size_.height ? static_cast<std::size_t>(img_size_.width) : 0;
        std::fill(pixels.get() + y * width + from, pixels.get() + (y + 1) * width, 0u);
    }
    pixels_ = std::move(pixels);
    return true;
}

void COglIncTexture::ReleaseOglData()
{
    for (unsigned* name : {&ogl_name_, &repeating_name_}) {
        if (*name != 0) {
            const GLuint gl_name = *name;
            glDeleteTextures(1, &gl_name);
            *name = 0;
        }
    }
    pixels_.reset();
    locked_ = false;
}

// ---------------------------------------------------------------------------
// COglTexture

COglTexture::COglTexture(unsigned ogl_name, unsigned ogl_target, PixelCopy pixels, const core::size2<int>& size,
                         const core::size2<int>& img_size, const std::string& name)
    : COglIncTexture(ogl_name, ogl_target, std::move(pixels), false, nullptr)
{
    SetSizes(size, img_size);
    SetName(name);
}

COglTexture::~COglTexture()
{
    ReleaseOglData();
}

COglTexture* AsOglTexture(const core::dynamic_interface<ITexture>& texture)
{
    return dynamic_cast<COglTexture*>(texture.get());
}

// ---------------------------------------------------------------------------
// Texture operations of the service

void KeepFreedMemoryForReuse()
{
    // No block of its own mapping (which is returned at free), and freed
    // memory at the top of the heap kept up to the limit.  Where the heap
    // cannot grow, the allocator still falls back to a mapping.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

int RoundUpToPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

core::dynamic_interface<ITexture> CreateOglTexture(int width, int height)
{
    if (width < 0 || height < 0 || width > CBitmapIO::kMaxSide || height > CBitmapIO::kMaxSide)
        return {};
    return NewEmptyTexture(width, height);
}

core::dynamic_interface<ITexture> LoadOglTexture(const char* file_or_data, unsigned size, unsigned flags,
                                                 const char* name)
{
    if (file_or_data == nullptr)
        return {};
    const void* data = file_or_data;
    unsigned long data_size = size;
    core::dynamic_interface<IReadData> file;
    if (size == 0) {
        if (!kernel_file_system.is_available())
            return {};
        file = kernel_file_system->ReadFile(file_or_data);
        if (!file)
            return {};
        data = file->GetData();
        data_size = file->GetSize();
        if (data == nullptr || data_size == 0)
            return {};
    }

    // Decoded straight into the pixel copy.
    PixelCopyDestination copy;
    CBitmapIO picture;
    picture.SetDestination(&copy, PixelCopyDestination::kOrder);
    const bool decoded = picture.LoadFromMemory(data, static_cast<long>(data_size), 255, false, 0);
    if (copy.AllocationFailed()) {
        VELMO_REPORT(crash, "Can't allocate texture");
        return {};
    }
    if (!decoded) {
        if (kernel_log.is_available()) {
            const char* what = size == 0 ? file_or_data : (name != nullptr ? name : "");
            kernel_log->Error("Error: can't decode texture %s - %s.", what, picture.GetError().c_str());
        }
        return {};
    }
    file.reset();

    const core::size2<int> img_size(picture.GetWidth(), picture.GetHeight());
    const core::size2<int> tex_size = copy.GetSize();
    picture.Clear();
    PixelCopy pixels = copy.Take();
    const unsigned ogl_name = MakeOglTexture(GL_TEXTURE_2D, tex_size, pixels.get(), img_size);
    core::dynamic_interface<ITexture> texture(
        NewTexture(ogl_name, GL_TEXTURE_2D, std::move(pixels), tex_size, img_size, name));
    if (texture && (flags & 2) != 0)
        AsOglTexture(texture)->MakeGray();
    if (texture)
        AsOglTexture(texture)->DropPixelCopy();
    return texture;
}

core::dynamic_interface<ITexture> CopyOglTexture(const core::dynamic_interface<ITexture>& texture, const char* name)
{
    COglTexture* source = AsOglTexture(texture);
    if (source == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("%s", kNoValidTexture);
        return {};
    }
    return CopyOf(*source, name != nullptr ? name : "");
}

core::dynamic_interface<ITexture> CreateOglGrayTexture(const core::dynamic_interface<ITexture>& texture,
                                                       const char* name)
{
    COglTexture* source = AsOglTexture(texture);
    if (source == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("%s", kNoValidTexture);
        return {};
    }
    const std::string new_name = name != nullptr ? name : "";
    if (source->IsGrayed() && source->GetName() == new_name)
        return texture;
    core::dynamic_interface<ITexture> copy = CopyOf(*source, new_name.c_str());
    if (!copy) {
        if (kernel_log.is_available())
            kernel_log->Error("Error: texture %s grayed copy empty.", source->GetName().c_str());
        return {};
    }
    if (copy->IsGrayed() || AsOglTexture(copy)->MakeGray())
        return copy;
    return {};
}

bool SetOglTextureName(const core::dynamic_interface<ITexture>& texture, const char* name)
{
    COglTexture* target = AsOglTexture(texture);
    if (target == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("%s", kNoValidTexture);
        return false;
    }
    if (!target->GetName().empty())
        return false;
    target->SetName(name != nullptr ? name : "");
    return true;
}

void ReleaseOglResources()
{
    COglTexture::ForEachObj([](COglTexture& texture) { texture.ReleaseOglData(); });
    COglTarget::ForEachObj([](COglTarget& target) { target.ReleaseOglData(); });
    COglVertexBuffer::ForEachObj([](COglVertexBuffer& buffer) { buffer.ReleaseMemory(); });
    COglIndexBuffer::ForEachObj([](COglIndexBuffer& buffer) { buffer.ReleaseMemory(); });
}

void NoteTextureChange()
{
    ++g_texture_changes;
}

std::uint64_t TextureChanges()
{
    return g_texture_changes;
}

} // namespace velmo::kernel_impl
