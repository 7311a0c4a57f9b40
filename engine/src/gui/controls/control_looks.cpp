/*
 * Looks up a sprite description by alias, giving one shared empty description when the sprite
 * cache is unavailable.
 */
#include "gui/controls/control_looks.h"

#include "core/handles.h"

namespace velmo::gui_impl {

const SpriteDesc& SpriteKind(const std::string& alias)
{
    static const SpriteDesc none;
    return rm_sprite_cache.is_available() ? rm_sprite_cache->GetDesc(alias.c_str()) : none;
}

} // namespace velmo::gui_impl
