// Context creation through SDL; entry points beyond OpenGL 1.1 come from
// SDL_GL_GetProcAddress, never from the link.
#include "kernel/graphics/impl/gl_context.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

namespace velmo::kernel_impl {
namespace {

// What the service reports when the driver cannot tell.
constexpr unsigned kDefaultVideoMemoryMb = 256;
// GLX_MESA_query_renderer's attribute for the video memory in megabytes.
constexpr int kGlxRendererVideoMemoryMesa = 0x8187;

} // namespace

GlContext CreateGlContext(SDL_Window* window, bool depth)
{
    if (window == nullptr) {
        SDL_SetError("no window");
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 16 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return nullptr;
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // Frames wait for the display's refresh: adaptive where the driver has
    // it (a late frame is shown at once), else plain.  A driver without
    // either (a virtual display) leaves the run loop's own pacing alone.
    if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    return context;
}

void DestroyGlContext(GlContext context)
{
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void FlushGlContext(SDL_Window* window)
{
    if (window != nullptr)
        SDL_GL_SwapWindow(window);
}

unsigned GetVideoMemoryMb()
{
    using QueryInteger = int (*)(int attribute, unsigned* value);
    auto query = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned megabytes = 0;
    if (query != nullptr && query(kGlxRendererVideoMemoryMesa, &megabytes) != 0 && megabytes != 0)
        return megabytes;
    return kDefaultVideoMemoryMb;
}

bool HasGlExtension(const char* extension)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return text != nullptr && extension != nullptr && std::strstr(text, extension) != nullptr;
}

void* GetGlProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace velmo::kernel_impl
