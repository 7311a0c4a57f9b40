// The provider of the resource caches: builds them in order, each with
// handles on the caches it reads through, and destroys them in reverse.
#pragma once

#include "core/singleton.h"
#include "resources/caches/impl/cursor_cache_impl.h"
#include "resources/caches/impl/font_cache_impl.h"
#include "resources/caches/impl/locale_cache_impl.h"
#include "resources/caches/impl/music_cache_impl.h"
#include "resources/caches/impl/render_state_cache_impl.h"
#include "resources/caches/impl/sound_cache_impl.h"
#include "resources/caches/impl/sprite_cache_impl.h"
#include "resources/caches/impl/texture_cache_impl.h"
#include "resources/caches/impl/xml_cache_impl.h"
#include "resources/caches/resource_caches_provider.h"

#include <memory>

namespace velmo::resources_impl {

class CResourceCachesProvider final : public IResourceCachesProvider,
                                      public core::singleton<CResourceCachesProvider> {
public:
    explicit CResourceCachesProvider(const Ini& ini);
    ~CResourceCachesProvider() override;

    VELMO_SINGLETON_LIFE(CResourceCachesProvider)
    core::static_interface<IXmlCache> GetXmlCache() override;
    core::static_interface<IRenderStateCache> GetRenderStateCache() override;
    core::static_interface<ITextureCache> GetTextureCache() override;
    core::static_interface<ISoundCache> GetSoundCache() override;
    core::static_interface<IMusicCache> GetMusicCache() override;
    core::static_interface<ISpriteCache> GetSpriteCache() override;
    core::static_interface<IFontCache> GetFontCache() override;
    core::static_interface<ILocaleCache> GetLocaleCache() override;
    core::static_interface<IGuiCache> GetGuiCache() override;
    core::static_interface<ICursorCache> GetCursorCache() override;

private:
    void CreateCaches(const Ini& ini);
    // In reverse order of creation; a cache not built is skipped.
    void DestroyCaches();

    // In the order of creation.  The GUI cache takes its place between the
    // locale and the cursor caches.
    std::unique_ptr<CXmlCache> xml_;
    std::unique_ptr<CRenderStateCache> render_states_;
    std::unique_ptr<CTextureCache> textures_;
    std::unique_ptr<CSoundCache> sounds_;
    std::unique_ptr<CMusicCache> music_;
    std::unique_ptr<CSpriteCache> sprites_;
    std::unique_ptr<CFontCache> fonts_;
    std::unique_ptr<CLocaleCache> locale_;
    std::unique_ptr<CCursorCache> cursors_;
};

} // namespace velmo::resources_impl
