// Render targets: a framebuffer object with a texture as its colour
// attachment and an optional depth renderbuffer.
#include "kernel/graphics/impl/ogl_target.h"

#include "core/handles.h"
#include "kernel/log.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

namespace velmo::kernel_impl {

namespace {

// Reads a single pending OpenGL error flag and logs it as a warning tagged with the caller's line
// and this file; when the log is unavailable the flag is still consumed but nothing is reported.
void PollGlError(unsigned line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR && kernel_log.is_available())
        kernel_log->Warning(line, __FILE__, "Gl error: 0x%x", error);
}

template <class Fn>
bool LoadEntry(Fn& entry, void* (*get_proc)(const char*), const char* name)
{
    // The pointer is stored even when the lookup yields null, so a missing entry leaves its slot
    // null.
    entry = reinterpret_cast<Fn>(get_proc(name));
    return entry != nullptr;
}

} // namespace

bool OglFramebufferFunctions::Load(void* (*get_proc)(const char* name))
{
    // Without a lookup function the record is marked unsupported and no pointer is touched.
    supported = get_proc != nullptr;
    if (!supported)
        return false;
    // The && chain stops at the first missing name, so later entries keep their earlier values
    // (null on a fresh record) and supported ends false.
    supported = LoadEntry(BindRenderbuffer, get_proc, "glBindRenderbufferEXT") &&
                LoadEntry(GenRenderbuffers, get_proc, "glGenRenderbuffersEXT") &&
                LoadEntry(DeleteRenderbuffers, get_proc, "glDeleteRenderbuffersEXT") &&
                LoadEntry(RenderbufferStorage, get_proc, "glRenderbufferStorageEXT") &&
                LoadEntry(BindFramebuffer, get_proc, "glBindFramebufferEXT") &&
                LoadEntry(DeleteFramebuffers, get_proc, "glDeleteFramebuffersEXT") &&
                LoadEntry(GenFramebuffers, get_proc, "glGenFramebuffersEXT") &&
                LoadEntry(CheckFramebufferStatus, get_proc, "glCheckFramebufferStatusEXT") &&
                LoadEntry(FramebufferRenderbuffer, get_proc, "glFramebufferRenderbufferEXT") &&
                LoadEntry(FramebufferTexture2D, get_proc, "glFramebufferTexture2DEXT");
    return supported;
}

COglTarget::COglTarget(const OglFramebufferFunctions* functions, int width, int height, bool depth, bool alpha)
    : COglIncTexture(0, GL_TEXTURE_2D, nullptr, true, static_cast<ITarget*>(this)),
      depth_(depth),
      alpha_(alpha),
      functions_(functions)
{
    // Discards any error left by earlier code so the first PollGlError reports only this
    // construction's failures.
    glGetError();
    GLint previous = 0;
    // Saved so the caller's framebuffer is bound again at the end and constructing a target never
    // changes the drawing surface.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    functions_->GenFramebuffers(1, &framebuffer_);
    functions_->BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
    PollGlError(__LINE__);

    if (depth_) {
        functions_->GenRenderbuffers(1, &renderbuffer_);
        functions_->BindRenderbuffer(GL_RENDERBUFFER_EXT, renderbuffer_);
        // Depth storage has the texture's width x height, since attachments of one framebuffer
        // object must share dimensions to be complete.
        functions_->RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLint previous_texture = 0;
    // Saved and restored like the framebuffer, so the caller's bound 2D texture is unchanged.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLenum format = alpha_ ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_INT, nullptr);
    // Must precede SetSizes, which zeroes both sizes while the OpenGL name is 0; a 300 x 200
    // target keeps 300 x 200 for size and picture, with no power-of-two rounding.
    SetOglName(texture);
    SetSizes(core::size2<int>(width, height), core::size2<int>(width, height));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));

    // Attaches to the new framebuffer, still bound since its creation.
    functions_->FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    PollGlError(__LINE__);
    if (depth_)
        functions_->FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                            renderbuffer_);
    functions_->BindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    PollGlError(__LINE__);
}

COglTarget::~COglTarget()
{
    // ReleaseOglData zeroes the names it deletes, so running it at service teardown and again here
    // deletes nothing twice.
    ReleaseOglData();
}

void COglTarget::ReleaseOglData()
{
    COglIncTexture::ReleaseOglData();
    if (framebuffer_ != 0)
        functions_->DeleteFramebuffers(1, &framebuffer_);
    if (renderbuffer_ != 0)
        functions_->DeleteRenderbuffers(1, &renderbuffer_);
    framebuffer_ = renderbuffer_ = 0;
}

core::dynamic_interface<ITexture> COglTarget::GetTexture()
{
    // The texture sub-object's AddRef and Release forward to its owner, this target.
    return static_cast<ITexture*>(static_cast<COglIncTexture*>(this));
}

void COglTarget::Bind()
{
    // Sampling a texture attached to the framebuffer being drawn is undefined in OpenGL, so no 2D
    // texture stays bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Overwritten by each call: Bind twice without Unbind saves this framebuffer itself, and
    // Unbind then leaves the target bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &saved_framebuffer_);
    functions_->BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
    if (depth_)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    PollGlError(__LINE__);
}

void COglTarget::Unbind()
{
    // Before any Bind the saved value is 0, the default framebuffer.
    functions_->BindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(saved_framebuffer_));
    PollGlError(__LINE__);
}

core::dynamic_interface<ITarget> CreateOglTarget(const OglFramebufferFunctions* functions, int width, int height,
                                                 bool depth, bool alpha)
{
    // Zero or negative sides give an empty handle, e.g. 0 x 64.
    if (functions == nullptr || !functions->supported || width <= 0 || height <= 0)
        return {};
    // Allocation failure yields null rather than throwing; OpenGL errors during construction only
    // log warnings and the target is still returned.
    return new (std::nothrow) COglTarget(functions, width, height, depth, alpha);
}

COglTarget* AsOglTarget(const core::dynamic_interface<ITarget>& target)
{
    // Null for an empty handle or an ITarget of another class.
    return dynamic_cast<COglTarget*>(target.get());
}

} // namespace velmo::kernel_impl
