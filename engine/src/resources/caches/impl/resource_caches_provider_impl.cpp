/*
 * Owns the resource caches and hands out handles on them. CreateCaches builds them one at a time
 * in dependency order: the XML cache first, then caches that take handles on ones built earlier.
 * Sprites read through render states and textures, fonts through textures, and the locale cache
 * through render states and fonts. A failure at any step destroys whatever was already built, in
 * reverse order, before the error is reported or rethrown. The getters pair each cache with the
 * provider, while the caches get handles on each other made from the raw pointer alone.
 */
#include "resources/caches/impl/resource_caches_provider_impl.h"

#include "core/assert.h"
#include "kernel/kernel.h"

#include <new>

namespace velmo::resources_impl {

namespace {

// A handle for a cache's own use: always available, whatever the provider.
template <class I>
core::static_interface<I> use_handle(I* cache)
{
    return core::static_interface<I>(cache);
}

// Builds one cache into its slot.  Each step is announced to the start
// probe, through which tests make a chosen step fail.
template <class Cache, class... Args>
void build(std::unique_ptr<Cache>& slot, const char* step, Args&&... args)
{
    // Announced before the cache is allocated, so a step made to fail leaves this slot empty and
    // only the earlier slots filled.
    kernel_impl::ProbeCreating(step);
    slot = std::make_unique<Cache>(std::forward<Args>(args)...);
}

} // namespace

CResourceCachesProvider::CResourceCachesProvider(const Ini& ini)
{
    // Whatever fails, the caches already built are destroyed before the error leaves.
    // Out-of-memory and unknown exceptions are reported as crashes, while a crush_exception is
    // passed on unchanged.
    try {
        CreateCaches(ini);
    } catch (const std::bad_alloc&) {
        DestroyCaches();
        VELMO_REPORT(crash, "Resource caches creation fails - no memory");
    } catch (const core::crush_exception&) {
        DestroyCaches();
        throw;
    } catch (...) {
        DestroyCaches();
        VELMO_REPORT(crash, "Resource caches creation fails - unknown exception.");
    }
}

CResourceCachesProvider::~CResourceCachesProvider()
{
    DestroyCaches();
}

void CResourceCachesProvider::CreateCaches(const Ini& ini)
{
    build(xml_, "xml_cache", ini.keep_xml);
    // Made once from the raw pointer and shared by every later cache; the XML slot must already be
    // filled, which the order of these steps ensures.
    const auto xml = use_handle<IXmlCache>(xml_.get());
    build(render_states_, "render_state_cache", xml, ini.render_state_script, ini.render_state_precache);
    build(textures_, "texture_cache", xml, ini.texture_script, ini.texture_precache);
    build(sounds_, "sound_cache", xml, ini.sound_script, ini.sound_precache);
    build(music_, "music_cache", xml, ini.music_script, ini.music_precache);
    // Sprites read through the render-state and texture caches, so both must be built above this
    // step.
    build(sprites_, "sprite_cache", xml, use_handle<IRenderStateCache>(render_states_.get()),
          use_handle<ITextureCache>(textures_.get()), ini.sprite_script, ini.sprite_precache, ini.sprite_fps);
    build(fonts_, "font_cache", xml, use_handle<ITextureCache>(textures_.get()), ini.font_script, ini.font_precache);
    // The locale cache depends on render states and fonts, hence its place after the font cache.
    build(locale_, "locale_cache", xml, use_handle<IRenderStateCache>(render_states_.get()),
          use_handle<IFontCache>(fonts_.get()), ini.locale_script, ini.locale_language);
    // The GUI cache (XML, textures) is built here when the engine has it.
    build(cursors_, "cursor_cache", xml, ini.cursor_script, ini.cursor_precache);
}

void CResourceCachesProvider::DestroyCaches()
{
    // Dependents go first: cursors, locale, fonts and sprites before the caches they hold handles
    // on, and the XML cache that every one reads through goes last.
    cursors_.reset();
    locale_.reset();
    fonts_.reset();
    sprites_.reset();
    music_.reset();
    sounds_.reset();
    textures_.reset();
    render_states_.reset();
    xml_.reset();
}

core::static_interface<IXmlCache> CResourceCachesProvider::GetXmlCache()
{
    return core::static_interface<IXmlCache>(xml_.get(), this);
}

core::static_interface<IRenderStateCache> CResourceCachesProvider::GetRenderStateCache()
{
    return core::static_interface<IRenderStateCache>(render_states_.get(), this);
}

core::static_interface<ITextureCache> CResourceCachesProvider::GetTextureCache()
{
    return core::static_interface<ITextureCache>(textures_.get(), this);
}

core::static_interface<ISoundCache> CResourceCachesProvider::GetSoundCache()
{
    return core::static_interface<ISoundCache>(sounds_.get(), this);
}

core::static_interface<IMusicCache> CResourceCachesProvider::GetMusicCache()
{
    return core::static_interface<IMusicCache>(music_.get(), this);
}

core::static_interface<ISpriteCache> CResourceCachesProvider::GetSpriteCache()
{
    return core::static_interface<ISpriteCache>(sprites_.get(), this);
}

core::static_interface<IFontCache> CResourceCachesProvider::GetFontCache()
{
    return core::static_interface<IFontCache>(fonts_.get(), this);
}

core::static_interface<ILocaleCache> CResourceCachesProvider::GetLocaleCache()
{
    return core::static_interface<ILocaleCache>(locale_.get(), this);
}

core::static_interface<IGuiCache> CResourceCachesProvider::GetGuiCache()
{
    // No GUI cache is built, so an empty handle is returned.
    return {};
}

core::static_interface<ICursorCache> CResourceCachesProvider::GetCursorCache()
{
    return core::static_interface<ICursorCache>(cursors_.get(), this);
}

core::static_interface<IResourceCachesProvider> CreateResourceCachesProvider(
    const IResourceCachesProvider::Ini& ini)
{
    // Registered as the singleton instance only once its constructor has returned.
    auto* instance = new CResourceCachesProvider(ini);
    CResourceCachesProvider::Reset(instance);
    return core::interface_of<IResourceCachesProvider>(instance);
}

} // namespace velmo::resources_impl
