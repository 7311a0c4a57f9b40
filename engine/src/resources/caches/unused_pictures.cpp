#include "core/handles.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"

namespace velmo {

void PurgeUnusedPictures()
{
    // The kinds first: while a kind holds a texture the texture cache sees
    // it as used.
    if (rm_sprite_cache.is_available())
        rm_sprite_cache->PurgeUnused();
    if (rm_texture_cache.is_available())
        rm_texture_cache->PurgeUnused();
}

} // namespace velmo
