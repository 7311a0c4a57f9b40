// Constructors and comparison of the records the renderer draws.
#include "kernel/graphics.h"

#include <cstddef>

namespace velmo {
namespace {

// N comes from both array types, so the two arrays always have the same length. Elements are
// compared with != and the first difference ends the loop.
template <class T, std::size_t N>
bool SameArray(const T (&a)[N], const T (&b)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace


Quad::Quad(const core::dynamic_interface<ITexture>& texture, unsigned long render_state)
    : tex(texture), state(render_state)
{
    // Every corner starts from the same vertex: zero floats, 0.5 in the third field and all bits
    // set in the integer field. The caller fills in the real values afterwards.
    for (Vertex& corner : v)
        corner = Vertex{0.0f, 0.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
}

// Every field is compared with ==, and the array fields through SameArray. As a result, a float
// NaN makes two states unequal, while -0 and 0 compare equal. A field added to RenderState must be
// added here too; otherwise two states that differ only in that field compare equal.
bool operator==(const RenderState& a, const RenderState& b)
{
    return a.z_enable == b.z_enable && a.fill_mode == b.fill_mode && a.cull_mode == b.cull_mode &&
           a.z_write == b.z_write && a.alpha_test_enable == b.alpha_test_enable && a.alpha_func == b.alpha_func &&
           a.alpha_ref == b.alpha_ref && a.blend_enable == b.blend_enable && a.blend_op == b.blend_op &&
           a.src_blend == b.src_blend && a.dest_blend == b.dest_blend && SameArray(a.color_op, b.color_op) &&
           SameArray(a.color_arg1, b.color_arg1) && SameArray(a.color_arg2, b.color_arg2) &&
           SameArray(a.alpha_op, b.alpha_op) && SameArray(a.alpha_arg1, b.alpha_arg1) &&
           SameArray(a.alpha_arg2, b.alpha_arg2) && a.extended == b.extended && a.depth_mask == b.depth_mask &&
           a.fog == b.fog && a.normalize == b.normalize && a.reserved == b.reserved && a.lighting == b.lighting &&
           a.shade_mode == b.shade_mode && a.diffuse == b.diffuse && a.ambient == b.ambient &&
           a.specular == b.specular && a.emissive == b.emissive && a.shininess == b.shininess &&
           a.point_size == b.point_size && SameArray(a.stage_settings, b.stage_settings);
}

} // namespace velmo
