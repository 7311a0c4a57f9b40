// Render targets: a framebuffer object drawing into a texture, with an
// optional depth renderbuffer.  The texture part is a COglIncTexture whose
// references count on the target, so a texture handle keeps its target alive.
// Drawing into a target does not flip y: its texture is upright with v = 0 at
// the top.
#pragma once

#include "core/object_chain.h"
#include "core/referrable.h"
#include "kernel/graphics_resources.h"
#include "kernel/graphics/impl/ogl_texture.h"

namespace velmo::kernel_impl {

// The framebuffer-object entry points (GL_EXT_framebuffer_object).  The
// graphics service fills them once at creation and keeps the record for its
// lifetime; targets keep a pointer to it.
struct OglFramebufferFunctions {
    bool supported = false;
    void (*BindRenderbuffer)(unsigned target, unsigned renderbuffer) = nullptr;
    void (*GenRenderbuffers)(int count, unsigned* renderbuffers) = nullptr;
    void (*DeleteRenderbuffers)(int count, const unsigned* renderbuffers) = nullptr;
    void (*RenderbufferStorage)(unsigned target, unsigned format, int width, int height) = nullptr;
    void (*BindFramebuffer)(unsigned target, unsigned framebuffer) = nullptr;
    void (*DeleteFramebuffers)(int count, const unsigned* framebuffers) = nullptr;
    void (*GenFramebuffers)(int count, unsigned* framebuffers) = nullptr;
    unsigned (*CheckFramebufferStatus)(unsigned target) = nullptr;
    void (*FramebufferRenderbuffer)(unsigned target, unsigned attachment, unsigned renderbuffer_target,
                                    unsigned renderbuffer) = nullptr;
    void (*FramebufferTexture2D)(unsigned target, unsigned attachment, unsigned texture_target, unsigned texture,
                                 int level) = nullptr;

    // Looks the ten "...EXT" entry points up through `get_proc` (for instance
    // SDL_GL_GetProcAddress); supported when every one was found.  The caller
    // tests the extension string first.
    bool Load(void* (*get_proc)(const char* name));
};

class COglTarget : public ITarget,
                   public COglIncTexture,
                   public core::object_chain<COglTarget>,
                   public core::referrable {
public:
    // Makes the framebuffer, the texture and (with depth) the renderbuffer;
    // OpenGL errors on the way are logged as warnings.
    COglTarget(const OglFramebufferFunctions* functions, int width, int height, bool depth, bool alpha);
    ~COglTarget() override;

    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }

    core::dynamic_interface<ITexture> GetTexture() override;
    unsigned GetOglTexture() const override { return COglIncTexture::GetOglTexture(); }

    bool HasDepth() const { return depth_; }
    bool HasAlpha() const { return alpha_; }

    // Makes the target the drawing surface (BeginScene): unbinds GL_TEXTURE_2D,
    // remembers the current framebuffer, binds this one and switches the depth
    // test on with depth, off without (the current render state is not told).
    void Bind();
    // Binds the framebuffer found by Bind again (EndScene).
    void Unbind();

    // The service's destruction: the texture's OpenGL data, the framebuffer
    // and the renderbuffer go; the object stays for its holders.
    void ReleaseOglData();

private:
    bool depth_ = false;
    bool alpha_ = false;
    unsigned framebuffer_ = 0;
    unsigned renderbuffer_ = 0;
    int saved_framebuffer_ = 0;
    const OglFramebufferFunctions* functions_ = nullptr;
};

// A render target of width x height pixels (not rounded), or an empty handle
// without framebuffer-object support.
core::dynamic_interface<ITarget> CreateOglTarget(const OglFramebufferFunctions* functions, int width, int height,
                                                 bool depth, bool alpha);

// A service target behind a handle, or null.
COglTarget* AsOglTarget(const core::dynamic_interface<ITarget>& target);

} // namespace velmo::kernel_impl
