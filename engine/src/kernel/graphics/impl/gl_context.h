// The OpenGL context of the graphics service on the SDL window, and the few
// driver queries the service needs.
#pragma once

#include <cstddef>

struct SDL_Window;

namespace velmo::kernel_impl {

using GlContext = void*;

// A compatibility context (asked as 2.1) on the window, made current.  Null
// when none can be made: SDL_GetError tells why.
GlContext CreateGlContext(SDL_Window* window, bool depth);
void DestroyGlContext(GlContext context);
// Shows the back buffer.
void FlushGlContext(SDL_Window* window);

// Showing a part of the back buffer without swapping (GLX_MESA_copy_sub_buffer):
// the back buffer keeps what was drawn.  Whether the window can, and the
// copy of the part (x, y from the bottom left, in pixels); false when it
// cannot.  It flushes drawing first.  Where the display tells its refresh
// and the driver has GLX_SGI_video_sync, the copy waits for the next
// retrace, as a swap with its interval does; elsewhere (a virtual display,
// which tells none) it is paced by the run loop alone.
bool CanShowPart();
bool ShowPart(int x, int y, int width, int height);
// A part of the window in pixels, x and y from the bottom left.
struct WindowPart {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Several parts of one frame, copied one after the other after a single
// wait for the retrace; false when the window cannot show parts.
bool ShowParts(const WindowPart* parts, std::size_t count);

// Video memory in megabytes from GLX_MESA_query_renderer, or a fixed guess
// when the driver does not answer.
unsigned GetVideoMemoryMb();

// Whether the extensions text names `extension`.
bool HasGlExtension(const char* extension);

// An entry point of the current context, or null.
void* GetGlProcAddress(const char* name);

} // namespace velmo::kernel_impl
