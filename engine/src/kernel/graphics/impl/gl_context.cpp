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

// Whether a space-separated list of extensions names `extension` whole (not
// as the start of a longer name).
bool NamesExtension(const char* names, const char* extension)
{
    const std::size_t length = std::strlen(extension);
    if (length == 0)
        return false;
    for (const char* at = std::strstr(names, extension); at != nullptr; at = std::strstr(at + 1, extension)) {
        const bool starts = at == names || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// GLX 1.3's screen of a context.
constexpr int kGlxScreen = 0x800C;

// GLX_MESA_copy_sub_buffer, resolved once per context: null where the window
// system is not X11 or lacks the extension.
struct SubBufferCopy {
    using Pointer = void*;
    Pointer (*current_display)() = nullptr;
    unsigned long (*current_drawable)() = nullptr;
    void (*copy)(Pointer display, unsigned long drawable, int x, int y, int width, int height) = nullptr;
    // GLX_SGI_video_sync, where the display tells its refresh: a copy waits
    // for the next retrace, as a swap does, instead of being paced by the
    // run loop's sleep alone.
    int (*get_retrace)(unsigned* count) = nullptr;
    int (*wait_retrace)(int divisor, int remainder, unsigned* count) = nullptr;
};

SubBufferCopy ResolveSubBufferCopy()
{
    SubBufferCopy found;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return found;
    using Pointer = SubBufferCopy::Pointer;
    auto current_display = reinterpret_cast<Pointer (*)()>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto current_context = reinterpret_cast<Pointer (*)()>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    auto query_context =
        reinterpret_cast<int (*)(Pointer, Pointer, int, int*)>(SDL_GL_GetProcAddress("glXQueryContext"));
    auto extensions =
        reinterpret_cast<const char* (*)(Pointer, int)>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (current_display == nullptr || current_context == nullptr || query_context == nullptr ||
        extensions == nullptr)
        return found;
    Pointer display = current_display();
    Pointer context = current_context();
    int screen = 0;
    if (display == nullptr || context == nullptr || query_context(display, context, kGlxScreen, &screen) != 0)
        return found;
    const char* names = extensions(display, screen);
    if (names == nullptr || !NamesExtension(names, "GLX_MESA_copy_sub_buffer"))
        return found;
    found.current_display = current_display;
    found.current_drawable = reinterpret_cast<unsigned long (*)()>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    found.copy = reinterpret_cast<void (*)(Pointer, unsigned long, int, int, int, int)>(
        SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (found.current_drawable == nullptr || found.copy == nullptr)
        return SubBufferCopy();
    SDL_DisplayMode mode{};
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const bool tells_refresh =
        window != nullptr && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0;
    if (tells_refresh && NamesExtension(names, "GLX_SGI_video_sync")) {
        found.get_retrace = reinterpret_cast<int (*)(unsigned*)>(SDL_GL_GetProcAddress("glXGetVideoSyncSGI"));
        found.wait_retrace =
            reinterpret_cast<int (*)(int, int, unsigned*)>(SDL_GL_GetProcAddress("glXWaitVideoSyncSGI"));
        if (found.get_retrace == nullptr || found.wait_retrace == nullptr) {
            found.get_retrace = nullptr;
            found.wait_retrace = nullptr;
        }
    }
    return found;
}

SubBufferCopy sub_buffer_copy;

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
    sub_buffer_copy = ResolveSubBufferCopy();
    return context;
}

void DestroyGlContext(GlContext context)
{
    sub_buffer_copy = SubBufferCopy();
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void FlushGlContext(SDL_Window* window)
{
    if (window != nullptr)
        SDL_GL_SwapWindow(window);
}

bool CanShowPart()
{
    return sub_buffer_copy.copy != nullptr;
}

bool ShowPart(int x, int y, int width, int height)
{
    const WindowPart part{x, y, width, height};
    return ShowParts(&part, 1);
}

bool ShowParts(const WindowPart* parts, std::size_t count)
{
    const SubBufferCopy& found = sub_buffer_copy;
    if (found.copy == nullptr)
        return false;
    SubBufferCopy::Pointer display = found.current_display();
    const unsigned long drawable = found.current_drawable();
    if (display == nullptr || drawable == 0)
        return false;
    bool waited = false;
    for (std::size_t i = 0; i < count; ++i) {
        const WindowPart& part = parts[i];
        if (part.width <= 0 || part.height <= 0)
            continue;
        if (!waited) {
            unsigned retrace = 0;
            if (found.wait_retrace != nullptr && found.get_retrace(&retrace) == 0)
                found.wait_retrace(2, static_cast<int>((retrace + 1) % 2), &retrace);
            waited = true;
        }
        found.copy(display, drawable, part.x, part.y, part.width, part.height);
    }
    return true;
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
    return text != nullptr && extension != nullptr && NamesExtension(text, extension);
}

void* GetGlProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace velmo::kernel_impl
