// What OpenGL holds for a texture of the graphics service, for tests that
// check drawn or uploaded pixels (needs the service's GL context).
#pragma once

#include "kernel/graphics/impl/ogl_texture.h"
#include "kernel/graphics_resources.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace velmo::test {

// 0xAARRGGBB words, rows from the top.
inline std::vector<std::uint32_t> ReadBackTexture(const core::dynamic_interface<ITexture>& texture)
{
    auto* body = dynamic_cast<kernel_impl::COglIncTexture*>(texture.get());
    std::vector<std::uint32_t> words(static_cast<std::size_t>(texture->GetWidth()) * texture->GetHeight());
    glBindTexture(body->GetOglTarget(), texture->GetOglTexture());
    glGetTexImage(body->GetOglTarget(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, words.data());
    glBindTexture(body->GetOglTarget(), 0);
    return words;
}

} // namespace velmo::test
