// The floor under a frame the engine draws: its OpenGL draw calls recorded
// with everything they draw with (client arrays, indices, program, textures,
// blending, matrices) and played back by plain OpenGL, with no engine in
// between.  A frame so replayed draws the same quads with the same textures
// and the same programs: what remains of the engine's frame above it is the
// engine's own work.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace bench {

struct GlArray {
    bool enabled = false;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    std::vector<std::uint8_t> bytes;
};

struct GlDraw {
    bool elements = false;
    GLenum mode = 0;
    GLsizei count = 0;
    GLint first = 0;
    std::vector<std::uint16_t> indices;
    GlArray vertex, color, texcoord;
    GLfloat current_color[4] = {1, 1, 1, 1};
    std::vector<std::pair<GLenum, bool>> caps;
    GLint program = 0;
    GLint texture_2d = 0, texture_rectangle = 0;
    GLint blend[5] = {}; // source and destination, colour and alpha; equation
    GLint alpha_func = GL_ALWAYS;
    GLfloat alpha_ref = 0;
    std::vector<std::pair<GLenum, GLint>> texture_env;
    GLfloat projection[16] = {}, modelview[16] = {};
    GLint viewport[4] = {};
};

// Draw calls made while recording is on are kept (and drawn as usual).
void StartRecordingGl(std::vector<GlDraw>* into);
void StopRecordingGl();
// Draws them again with plain OpenGL, leaving the state as it found it.
void ReplayGl(const std::vector<GlDraw>& draws);

} // namespace bench
