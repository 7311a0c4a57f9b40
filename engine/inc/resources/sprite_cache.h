// Sprite kinds by alias: a picture cut from a texture, with its placement,
// colour, depth, flips, bounding polygon and animation frames.  Kinds come
// from `Sprite` elements of resource scripts; the cache attaches the texture
// and the render state the first time a kind is asked for.  Reached through
// `velmo::rm_sprite_cache`.
#pragma once

#include "core/geometry.h"
#include "kernel/graphics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

// The still picture of a sprite kind.
struct StaticSpriteDesc {
    enum : std::uint32_t {
        flag_h_flip = 1,
        flag_v_flip = 2,
        flag_single_color = 4, // one colour for all four vertices
    };

    // Vertices (the cache sets their z and colour), texture and render state.
    Quad quad{core::dynamic_interface<ITexture>(), RS_DEFAULT};
    // The texture's allocated size; 0, 0 without a texture.
    core::size2f tex_size;
    // The picture in texture pixels; never outside the texture's picture.
    core::rect2f rect;
    core::vector2f hot_spot;
    std::uint32_t flags = 0;
    // Bounding polygon; empty for none.
    std::vector<core::point2f> bound;
};

struct SpriteDesc : StaticSpriteDesc {
    struct Frame {
        core::rect2f rect; // texture pixels
        core::vector2f offset;
        float duration = 0.0f; // seconds
    };

    // Empty for a still sprite.
    std::vector<Frame> frames;
    // Animation flags of ParseAniMode (utils/parsers.h).
    int ani_mode = 0;
    std::int64_t loops = 0;
    std::int64_t start_frame = 0;
};

class ISpriteCache {
public:
    virtual unsigned long LoadScript(const char* path) = 0;
    virtual bool UnloadScript(const char* path) = 0;
    virtual bool UnloadScriptById(unsigned long id) = 0;
    virtual void Clear() = 0;
    // Attaches the kinds of one script (null: of every script) that are not
    // attached; false only for a path that is not a loaded script.
    virtual bool Precache(const char* path) = 0;
    // Nothing to do for sprite kinds: returns true.
    virtual bool PrecacheById(long group) = 0;
    // Detaches the textures that only the sprite kinds and the texture cache
    // still hold; true when it detached any.
    virtual bool PurgeUnused() = 0;
    // The kind, attached on first use; an empty kind (no texture, no frames)
    // for a null, empty or undeclared alias.  The reference stays valid until
    // the kind is erased or redeclared: copy what you keep.
    virtual const SpriteDesc& GetDesc(const char* alias) = 0;
    // The alias is declared.
    virtual bool Has(const char* alias) = 0;
    virtual bool Has(const std::string& alias) { return Has(alias.c_str()); }

    virtual ~ISpriteCache() = default;
};

// Frees the pictures nothing draws any more: the sprite kinds hand back the
// textures only they and the texture cache hold, then the texture cache
// frees those it alone holds.  A cache that is not there is skipped.
void PurgeUnusedPictures();

} // namespace velmo
