/*
 * Records the engine's OpenGL draw calls and plays them back with plain OpenGL. glDrawElements and
 * glDrawArrays are defined here with C linkage, so the program's own calls reach them first. While
 * StartRecordingGl has set the shared `recording` vector, each call copies its indices, the client
 * arrays it reads and the fixed-function and program state into a GlDraw, then forwards to the
 * library's function found through dlsym(RTLD_NEXT). StopRecordingGl clears the pointer, and
 * ReplayGl later sets each saved state and draws with the real functions, saving and restoring
 * state around the whole replay.
 */
#include "board/gl_floor.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#ifndef GL_TEXTURE_RECTANGLE_ARB
// Enum values that an older GL/gl.h may lack, defined only where the header has not defined them.
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif
#ifndef GL_TEXTURE_BINDING_RECTANGLE_ARB
#define GL_TEXTURE_BINDING_RECTANGLE_ARB 0x84F6
#endif
#ifndef GL_CURRENT_PROGRAM
#define GL_CURRENT_PROGRAM 0x8B8D
#endif
#ifndef GL_BLEND_DST_RGB
#define GL_BLEND_DST_RGB 0x80C8
#define GL_BLEND_SRC_RGB 0x80C9
#define GL_BLEND_DST_ALPHA 0x80CA
#define GL_BLEND_SRC_ALPHA 0x80CB
#endif
#ifndef GL_BLEND_EQUATION_RGB
#define GL_BLEND_EQUATION_RGB 0x8009
#endif
#ifndef GL_COMBINE_RGB
#define GL_COMBINE_RGB 0x8571
#define GL_COMBINE_ALPHA 0x8572
#define GL_SOURCE0_RGB 0x8580
#define GL_SOURCE1_RGB 0x8581
#define GL_SOURCE2_RGB 0x8582
#define GL_SOURCE0_ALPHA 0x8588
#define GL_SOURCE1_ALPHA 0x8589
#define GL_SOURCE2_ALPHA 0x858A
#define GL_OPERAND0_RGB 0x8590
#define GL_OPERAND1_RGB 0x8591
#define GL_OPERAND2_RGB 0x8592
#define GL_OPERAND0_ALPHA 0x8598
#define GL_OPERAND1_ALPHA 0x8599
#define GL_OPERAND2_ALPHA 0x859A
#endif

namespace {

using DrawElements = void(APIENTRY*)(GLenum, GLsizei, GLenum, const GLvoid*);
using DrawArrays = void(APIENTRY*)(GLenum, GLint, GLsizei);

// Looked up once with RTLD_NEXT, so the call goes past this file's glDrawElements to the next
// object that defines it; calling glDrawElements by name here would reach the wrapper again and
// recurse.
DrawElements RealDrawElements()
{
    static const auto real = reinterpret_cast<DrawElements>(dlsym(RTLD_NEXT, "glDrawElements"));
    return real;
}

DrawArrays RealDrawArrays()
{
    static const auto real = reinterpret_cast<DrawArrays>(dlsym(RTLD_NEXT, "glDrawArrays"));
    return real;
}

// Null while not recording; otherwise the vector given to StartRecordingGl, which each wrapped
// draw call appends to.
std::vector<bench::GlDraw>* recording = nullptr;

// Capabilities whose on/off state is saved with each draw and set again before replaying it.
constexpr GLenum kCaps[] = {GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB,
                            GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE};
// Texture environment parameters read per draw with glGetTexEnviv and written back on replay with
// glTexEnvi.
constexpr GLenum kTextureEnv[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB, GL_COMBINE_ALPHA, GL_SOURCE0_RGB,
                                  GL_SOURCE1_RGB, GL_SOURCE2_RGB, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA,
                                  GL_SOURCE2_ALPHA, GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB,
                                  GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};

// Bytes per component of a client array type: one for byte types, two for short types, four for
// every other type.
GLsizei TypeSize(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;
    }
}

// Copies the part of one client array that a draw reads. The span is stride times (vertices - 1)
// plus one element: for 4 vertices of 2 floats with stride 0, element is 8, stride becomes 8 and
// 8*3+8 = 32 bytes are kept. A disabled array, a null pointer or no vertices gives a copy marked
// disabled, so replay turns that client state off.
bench::GlArray CopyArray(GLenum array, GLenum size_name, GLenum type_name, GLenum stride_name,
                         GLenum pointer_name, GLsizei vertices)
{
    bench::GlArray copy;
    copy.enabled = glIsEnabled(array) == GL_TRUE;
    if (!copy.enabled)
        return copy;
    GLint type = 0, stride = 0;
    glGetIntegerv(size_name, &copy.size);
    glGetIntegerv(type_name, &type);
    glGetIntegerv(stride_name, &stride);
    copy.type = static_cast<GLenum>(type);
    const GLsizei element = copy.size * TypeSize(copy.type);
    // A stride of zero means tightly packed, so the element size becomes the step between
    // vertices.
    copy.stride = stride != 0 ? stride : element;
    GLvoid* pointer = nullptr;
    glGetPointerv(pointer_name, &pointer);
    if (pointer == nullptr || vertices <= 0) {
        copy.enabled = false;
        return copy;
    }
    const auto bytes = static_cast<std::size_t>(copy.stride) * static_cast<std::size_t>(vertices - 1) +
                       static_cast<std::size_t>(element);
    const auto* from = static_cast<const std::uint8_t*>(pointer);
    copy.bytes.assign(from, from + bytes);
    return copy;
}

// The caller fills mode, count and indices; this adds the arrays and state the draw used, with
// `vertices` bounding how many array entries are copied.
void Record(bench::GlDraw draw, GLsizei vertices)
{
    draw.vertex = CopyArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                            GL_VERTEX_ARRAY_POINTER, vertices);
    draw.color = CopyArray(GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
                           GL_COLOR_ARRAY_POINTER, vertices);
    draw.texcoord = CopyArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                              GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER, vertices);
    glGetFloatv(GL_CURRENT_COLOR, draw.current_color);
    for (GLenum cap : kCaps)
        draw.caps.emplace_back(cap, glIsEnabled(cap) == GL_TRUE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &draw.program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &draw.texture_2d);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &draw.texture_rectangle);
    glGetIntegerv(GL_BLEND_SRC_RGB, &draw.blend[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &draw.blend[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &draw.blend[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &draw.blend[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &draw.blend[4]);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &draw.alpha_func);
    glGetFloatv(GL_ALPHA_TEST_REF, &draw.alpha_ref);
    for (GLenum name : kTextureEnv) {
        GLint value = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
        draw.texture_env.emplace_back(name, value);
    }
    glGetFloatv(GL_PROJECTION_MATRIX, draw.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, draw.modelview);
    glGetIntegerv(GL_VIEWPORT, draw.viewport);
    // Only reached from the wrappers, which call this only while `recording` is non-null.
    recording->push_back(std::move(draw));
}

// Enables and points a client array that was on at record time, or disables it; `point` is the
// matching gl*Pointer call, aimed at the copied bytes.
void Point(const bench::GlArray& array, GLenum client_state, void (*point)(const bench::GlArray&))
{
    if (array.enabled) {
        glEnableClientState(client_state);
        point(array);
    } else {
        glDisableClientState(client_state);
    }
}

// Fetches an entry point at run time through SDL; ReplayGl skips a call whose lookup came back
// null.
template <class Entry>
Entry Resolve(const char* name)
{
    return reinterpret_cast<Entry>(SDL_GL_GetProcAddress(name));
}

} // namespace

// The engine's draw calls reach these first while the program runs.
extern "C" {

// Only unsigned-short indices are recorded; other index types, null indices or empty counts still
// draw but leave no entry.
void APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    if (recording != nullptr && type == GL_UNSIGNED_SHORT && indices != nullptr && count > 0) {
        bench::GlDraw draw;
        draw.elements = true;
        draw.mode = mode;
        draw.count = count;
        const auto* from = static_cast<const std::uint16_t*>(indices);
        draw.indices.assign(from, from + count);
        // The highest index plus one is how many vertices are copied: indices {0,1,2,2,3,0} copy 4
        // vertices from each array.
        Record(std::move(draw), *std::max_element(from, from + count) + 1);
    }
    // Forwarded in every case, so the frame is drawn as usual while recording.
    RealDrawElements()(mode, count, type, indices);
}

// An array draw reads entries first to first + count - 1, so first + count entries are copied from
// each array's start.
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (recording != nullptr && count > 0) {
        bench::GlDraw draw;
        draw.mode = mode;
        draw.first = first;
        draw.count = count;
        Record(std::move(draw), first + count);
    }
    RealDrawArrays()(mode, first, count);
}

} // extern "C"

namespace bench {

// Empties `into` before pointing the wrappers at it, so a new recording replaces the last instead
// of appending to it.
void StartRecordingGl(std::vector<GlDraw>* into)
{
    into->clear();
    recording = into;
}

void StopRecordingGl()
{
    recording = nullptr;
}

// Each draw's record holds its full state, not changes from the draw before, so every piece is set
// again before each draw. Matrices and attributes are pushed first and popped at the end, and the
// program bound beforehand is read here and set again after the loop.
void ReplayGl(const std::vector<GlDraw>& draws)
{
    using UseProgram = void(APIENTRY*)(GLuint);
    using BlendFuncSeparate = void(APIENTRY*)(GLenum, GLenum, GLenum, GLenum);
    using BlendEquation = void(APIENTRY*)(GLenum);
    // Resolved once, on the first replay; a null entry means that piece of state is not set.
    static const auto use_program = Resolve<UseProgram>("glUseProgram");
    static const auto blend_func = Resolve<BlendFuncSeparate>("glBlendFuncSeparate");
    static const auto blend_equation = Resolve<BlendEquation>("glBlendEquation");
    GLint program_before = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_before);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (const GlDraw& draw : draws) {
        for (const auto& [cap, on] : draw.caps) {
            if (on)
                glEnable(cap);
            else
                glDisable(cap);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(draw.texture_2d));
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(draw.texture_rectangle));
        if (blend_func != nullptr)
            blend_func(static_cast<GLenum>(draw.blend[0]), static_cast<GLenum>(draw.blend[1]),
                       static_cast<GLenum>(draw.blend[2]), static_cast<GLenum>(draw.blend[3]));
        if (blend_equation != nullptr)
            blend_equation(static_cast<GLenum>(draw.blend[4]));
        glAlphaFunc(static_cast<GLenum>(draw.alpha_func), draw.alpha_ref);
        for (const auto& [name, value] : draw.texture_env)
            glTexEnvi(GL_TEXTURE_ENV, name, value);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(draw.projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(draw.modelview);
        glViewport(draw.viewport[0], draw.viewport[1], draw.viewport[2], draw.viewport[3]);
        if (use_program != nullptr)
            use_program(static_cast<GLuint>(draw.program));
        glColor4fv(draw.current_color);
        Point(draw.vertex, GL_VERTEX_ARRAY,
              [](const GlArray& a) { glVertexPointer(a.size, a.type, a.stride, a.bytes.data()); });
        Point(draw.color, GL_COLOR_ARRAY,
              [](const GlArray& a) { glColorPointer(a.size, a.type, a.stride, a.bytes.data()); });
        Point(draw.texcoord, GL_TEXTURE_COORD_ARRAY,
              [](const GlArray& a) { glTexCoordPointer(a.size, a.type, a.stride, a.bytes.data()); });
        // The real functions are called directly, so replaying while a recording is on adds
        // nothing to it.
        if (draw.elements)
            RealDrawElements()(draw.mode, draw.count, GL_UNSIGNED_SHORT, draw.indices.data());
        else
            RealDrawArrays()(draw.mode, draw.first, draw.count);
    }
    // Puts back the program that was current before the replay.
    if (use_program != nullptr)
        use_program(static_cast<GLuint>(program_before));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace bench
