// Quads for the graphics tests: an axis-aligned rectangle with the whole
// texture on it.
#pragma once

#include "kernel/graphics.h"

#include <cstdint>

namespace velmo::test {

inline Quad MakeQuad(float x, float y, float w, float h, std::uint32_t color,
                     const core::dynamic_interface<ITexture>& texture = {}, unsigned long state = RS_DEFAULT)
{
    Quad q(texture, state);
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        q.v[i] = Vertex{xs[i], ys[i], 0.5f, color, us[i], vs[i]};
    return q;
}

} // namespace velmo::test
