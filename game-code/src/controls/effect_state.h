// Whether a drawable still has a playing effect: a finished fade that stays
// attached, stopped, does not count.
#pragma once

#include "objects/gfx_object.h"

inline bool HasPlayingEffect(const velmo::AGfxObject& object)
{
    for (unsigned long slot = 0; slot < velmo::AGfxObject::effect_slots; ++slot)
        if (object.IsEffectPlaying(slot))
            return true;
    return false;
}
