// The sprite cache: `Sprite` elements of resource scripts (top level, or
// inside the `Texture` element whose texture they use) turned into sprite
// kinds.  A kind is attached on first use: its texture, its render state and,
// for a frame grid, its frames cut from the picture.  Rectangles and frames
// are checked against the picture then; what lies outside is reported and
// pulled inside, so a kind never shows texels beyond its picture.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/render_state_cache.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"

#include <string>
#include <vector>

namespace velmo::resources_impl {

struct SpriteCacheEntry {
    SpriteDesc desc; // what GetDesc hands out
    unsigned long script_id = 0;
    std::string texture;     // alias or path in the texture cache
    std::string render_mode; // alias in the render-state cache
    unsigned long frame_count = 0;
    float frame_duration = 0.0f; // seconds per frame of a grid, default of Frame elements
    bool grid_frames = false;    // frames are cut from the texture when it is attached
    // As the script gives them; desc.rect and desc.frames are made from these
    // at each attach.
    core::rect2f rect;
    std::vector<SpriteDesc::Frame> frames;
};

class CSpriteCache final : public CScriptCache<ISpriteCache, SpriteCacheEntry> {
public:
    // Grids longer than this are cut short: a script cannot make a kind
    // allocate without bound.
    static constexpr unsigned long max_grid_frames = 16384;

    CSpriteCache(core::static_interface<IXmlCache> xml, core::static_interface<IRenderStateCache> render_states,
                 core::static_interface<ITextureCache> textures, const std::string& script, bool precache, float fps);

    bool Precache(const char* path) override;
    bool PrecacheById(long group) override;
    bool PurgeUnused() override;
    const SpriteDesc& GetDesc(const char* alias) override;
    bool Has(const char* alias) override;
    using ISpriteCache::Has;

private:
    // The frames per second sprite timings count in.
    float Fps() const;
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
    void ReadSprite(const CXmlNode& node, const std::string& default_texture, unsigned long id);
    // `report`: write the coordinate error lines (GetDesc does, Precache not).
    void Attach(const std::string& alias, SpriteCacheEntry& entry, bool report);

    core::static_interface<IRenderStateCache> render_states_;
    core::static_interface<ITextureCache> textures_;
    float fps_;
    const SpriteDesc empty_;
};

} // namespace velmo::resources_impl
