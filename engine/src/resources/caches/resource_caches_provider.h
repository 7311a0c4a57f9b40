// Creation and life of the resource caches; only the engine start and
// shutdown (and tests) use this header.  The provider creates the caches in
// a fixed order, each complete before the next (a cache loads its script in
// its constructor), owns them, and hands out their handles.
#pragma once

#include "core/static_interface.h"
#include "kernel/ini.h"

namespace velmo {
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
} // namespace velmo

namespace velmo::resources_impl {

class IResourceCachesProvider : public core::ISingleton {
public:
    using Ini = resources_ini;

    // Handles whose availability is the provider's: they read "unavailable"
    // once it is destroyed.  A cache the engine does not have yet gives an
    // empty handle.
    virtual core::static_interface<IXmlCache> GetXmlCache() = 0;
    virtual core::static_interface<IRenderStateCache> GetRenderStateCache() = 0;
    virtual core::static_interface<ITextureCache> GetTextureCache() = 0;
    virtual core::static_interface<ISoundCache> GetSoundCache() = 0;
    virtual core::static_interface<IMusicCache> GetMusicCache() = 0;
    virtual core::static_interface<ISpriteCache> GetSpriteCache() = 0;
    virtual core::static_interface<IFontCache> GetFontCache() = 0;
    virtual core::static_interface<ILocaleCache> GetLocaleCache() = 0;
    virtual core::static_interface<IGuiCache> GetGuiCache() = 0;
    virtual core::static_interface<ICursorCache> GetCursorCache() = 0;
};

// Creates the caches in the order XML, render states, textures, sounds,
// music, sprites, fonts, locale, GUI, cursors and installs the provider as
// the singleton.  A cache that cannot be built destroys the ones built before
// it and ends in a crash report.
core::static_interface<IResourceCachesProvider> CreateResourceCachesProvider(
    const IResourceCachesProvider::Ini& ini);

} // namespace velmo::resources_impl
