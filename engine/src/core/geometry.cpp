// Projection of a point to window coordinates.
#include "core/geometry.h"

namespace velmo::core {

bool vector3f::project(const vector3f& p, const float model[16], const float projection[16], const int viewport[4],
                       vector3f& out)
{
    // The matrices are column-major (element at column*4 + row), so eye is the model matrix times
    // (x, y, z, 1).
    float eye[4];
    for (int i = 0; i < 4; ++i)
        eye[i] = model[i] * p.x + model[4 + i] * p.y + model[8 + i] * p.z + model[12 + i];

    // The divisor is the negated eye z; a point whose eye z is 0 returns false and leaves out
    // untouched.
    const float w = -eye[2];
    if (w == 0.0f)
        return false;

    float clip[3];
    for (int i = 0; i < 3; ++i)
        clip[i] = projection[i] * eye[0] + projection[4 + i] * eye[1] + projection[8 + i] * eye[2] +
                  projection[12 + i] * eye[3];

    // Device x and y in -1..1 map across the viewport; depth maps to 0..1.
    out.x = static_cast<float>(viewport[0]) + static_cast<float>(viewport[2]) * (clip[0] / w * 0.5f + 0.5f);
    out.y = static_cast<float>(viewport[1]) + static_cast<float>(viewport[3]) * (clip[1] / w * 0.5f + 0.5f);
    out.z = (clip[2] / w + 1.0f) * 0.5f;
    return true;
}

} // namespace velmo::core
