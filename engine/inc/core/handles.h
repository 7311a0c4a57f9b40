// The 41 global service handles.  Include the interface's own header to call
// through a handle; this one only names them:
//     velmo::kernel_log->Info("...")  (after checking .is_available() where the
//     log may be absent)
#pragma once

#include "core/unique_interface.h"

namespace velmo {

// Declared only, so a handle can be named here, but calling through one needs the interface's own
// header to complete the type.
class IOsIo;
class IOsRun;
class IOsSys;
class IOsMouse;
class IOsKeyboard;

// Kernel interfaces; several have an Internal twin that gets its own handle, so each side is
// reached separately.
class IFileSystem;
class IFileSystemInternal;
class IStore;
class ILog;
class IWindow;
class IWindowInternal;
class IGraphics;
class IGraphicsInternal;
class IGraphics3d;
class IAudio;
class IInput;
class IInputInternal;
class IMouse;
class IKeyboard;

// Resource caches, all tagged engine::rm below.
class IXmlCache;
class IRenderStateCache;
class ITextureCache;
class ISoundCache;
class IMusicCache;
class ISpriteCache;
class IFontCache;
class ILocaleCache;
class IGuiCache;
class ICursorCache;

// Engine services, tagged engine.
class IText;
class IValues;
class IMedia;
class IMediaInternal;
class IParticles;
class IControls;
class IObservers;
class ICursor;
class ICursorInternal;
class ILoop;

// Particle systems, tagged engine::particles.
class IPyro;
class IMagic;

// A Tag and interface pair picks one unique_interface specialisation, so the same interface under
// two tags would get two separate slots.
template <class Tag, class I>
using global_handle = core::unique_interface<Tag, I>;

// Short references to the handles, one per interface.
#define VELMO_HANDLE(name, Tag, I) \
    inline core::static_interface<I>& name = core::unique_interface<Tag, I>::_s_interface;

// Each name is an inline reference bound to that specialisation's _s_interface, so every
// translation unit sees the same single object rather than a copy. Assigning through the name, as
// the benchmark's setup does with kernel_file_system, fills the shared slot. The macro is
// undefined at the end so it does not reach files that include this header.
VELMO_HANDLE(os_io, os, IOsIo)
VELMO_HANDLE(os_run, os, IOsRun)
VELMO_HANDLE(os_sys, os, IOsSys)
VELMO_HANDLE(os_mouse, os, IOsMouse)
VELMO_HANDLE(os_keyboard, os, IOsKeyboard)

VELMO_HANDLE(kernel_file_system, kernel, IFileSystem)
VELMO_HANDLE(kernel_file_system_internal, kernel, IFileSystemInternal)
VELMO_HANDLE(kernel_store, kernel, IStore)
VELMO_HANDLE(kernel_log, kernel, ILog)
VELMO_HANDLE(kernel_window, kernel, IWindow)
VELMO_HANDLE(kernel_window_internal, kernel, IWindowInternal)
VELMO_HANDLE(kernel_graphics, kernel, IGraphics)
VELMO_HANDLE(kernel_graphics_internal, kernel, IGraphicsInternal)
VELMO_HANDLE(kernel_graphics3d, kernel, IGraphics3d)
VELMO_HANDLE(kernel_audio, kernel, IAudio)
VELMO_HANDLE(kernel_input, kernel, IInput)
VELMO_HANDLE(kernel_input_internal, kernel, IInputInternal)
VELMO_HANDLE(kernel_mouse, kernel, IMouse)
VELMO_HANDLE(kernel_keyboard, kernel, IKeyboard)

VELMO_HANDLE(rm_xml_cache, engine::rm, IXmlCache)
VELMO_HANDLE(rm_render_state_cache, engine::rm, IRenderStateCache)
VELMO_HANDLE(rm_texture_cache, engine::rm, ITextureCache)
VELMO_HANDLE(rm_sound_cache, engine::rm, ISoundCache)
VELMO_HANDLE(rm_music_cache, engine::rm, IMusicCache)
VELMO_HANDLE(rm_sprite_cache, engine::rm, ISpriteCache)
VELMO_HANDLE(rm_font_cache, engine::rm, IFontCache)
VELMO_HANDLE(rm_locale_cache, engine::rm, ILocaleCache)
VELMO_HANDLE(rm_gui_cache, engine::rm, IGuiCache)
VELMO_HANDLE(rm_cursor_cache, engine::rm, ICursorCache)

VELMO_HANDLE(engine_text, engine, IText)
VELMO_HANDLE(engine_values, engine, IValues)
VELMO_HANDLE(engine_media, engine, IMedia)
VELMO_HANDLE(engine_media_internal, engine, IMediaInternal)
VELMO_HANDLE(engine_particles, engine, IParticles)
VELMO_HANDLE(engine_controls, engine, IControls)
VELMO_HANDLE(engine_observers, engine, IObservers)
VELMO_HANDLE(engine_cursor, engine, ICursor)
VELMO_HANDLE(engine_cursor_internal, engine, ICursorInternal)
VELMO_HANDLE(engine_loop, engine, ILoop)

VELMO_HANDLE(particles_pyro, engine::particles, IPyro)
VELMO_HANDLE(particles_magic, engine::particles, IMagic)

#undef VELMO_HANDLE

} // namespace velmo
