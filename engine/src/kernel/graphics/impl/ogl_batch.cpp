// The batch: consecutive primitives of one kind, texture and render state are
// written into the locked system-memory vertex buffer and drawn with one call
// when something changes.  Quads share the fixed quad index list.  No memory
// is allocated per primitive.
#include "kernel/graphics/impl/ogl_graphics.h"

#include "kernel/graphics/impl/gl_context.h"
#include "kernel/graphics/impl/ogl_buffer.h"
#include "kernel/graphics/impl/ogl_texture.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace velmo::kernel_impl {
namespace {

enum BatchKind : int { kLines = 0, kTriangles = 1, kQuads = 2 };

constexpr GLsizei kStride = sizeof(Vertex);

// The batch program reproduces the fixed-function pipeline for one state: a
// 2D texture on unit 0 modulated by the vertex colour, no lighting, no fog.
// Fixed function treats every texture coordinate as projective (s/q, t/q
// per fragment); the batch's coordinates have q = 1, and dropping that divide
// is what makes the program cheaper on software rasterisers.  ftransform()
// keeps positions invariant with fixed function, the built-in colour
// varyings keep its clamping, and the per-fragment operations (alpha test,
// blending) follow the program as they follow fixed function, so the pixels
// are the same.  The texture matrix is never set by the service and stays
// the identity.
const char* const kBatchVertexShader =
    "#version 110\n"
    "varying vec2 uv;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = ftransform();\n"
    "    gl_FrontColor = gl_Color;\n"
    "    uv = gl_MultiTexCoord0.xy;\n"
    "}\n";

// The fragment program for a texture target: the texel modulated by the
// vertex colour, or the texel alone.  Rectangle textures (the atlases the
// engine makes at run time) take the texel coordinates the batch writes for
// them, as fixed function does.
std::string FragmentShader(bool rectangle, bool modulated)
{
    std::string text = "#version 110\n";
    if (rectangle)
        text += "#extension GL_ARB_texture_rectangle : require\n";
    text += rectangle ? "uniform sampler2DRect picture;\n" : "uniform sampler2D picture;\n";
    text += "varying vec2 uv;\nvoid main()\n{\n    gl_FragColor = ";
    text += rectangle ? "texture2DRect(picture, uv)" : "texture2D(picture, uv)";
    text += modulated ? " * gl_Color;\n}\n" : ";\n}\n";
    return text;
}

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool AllOpaqueWhite(const Vertex* first, unsigned long count)
{
    for (const Vertex* v = first; v != first + count; ++v)
        if (v->color != kOpaqueWhite)
            return false;
    return true;
}

// OpenGL 2.0 entry points, looked up at run time like every entry point
// beyond 1.1.
struct ShaderFunctions {
    GLuint (*CreateShader)(GLenum kind) = nullptr;
    void (*ShaderSource)(GLuint shader, GLsizei count, const char* const* text, const GLint* lengths) = nullptr;
    void (*CompileShader)(GLuint shader) = nullptr;
    void (*GetShaderiv)(GLuint shader, GLenum name, GLint* value) = nullptr;
    void (*DeleteShader)(GLuint shader) = nullptr;
    GLuint (*CreateProgram)() = nullptr;
    void (*AttachShader)(GLuint program, GLuint shader) = nullptr;
    void (*LinkProgram)(GLuint program) = nullptr;
    void (*GetProgramiv)(GLuint program, GLenum name, GLint* value) = nullptr;
    void (*UseProgram)(GLuint program) = nullptr;
    void (*DeleteProgram)(GLuint program) = nullptr;

    template <class F>
    static bool Entry(F& function, const char* name)
    {
        function = reinterpret_cast<F>(GetGlProcAddress(name));
        return function != nullptr;
    }

    bool Load()
    {
        return Entry(CreateShader, "glCreateShader") && Entry(ShaderSource, "glShaderSource") &&
               Entry(CompileShader, "glCompileShader") && Entry(GetShaderiv, "glGetShaderiv") &&
               Entry(DeleteShader, "glDeleteShader") && Entry(CreateProgram, "glCreateProgram") &&
               Entry(AttachShader, "glAttachShader") && Entry(LinkProgram, "glLinkProgram") &&
               Entry(GetProgramiv, "glGetProgramiv") && Entry(UseProgram, "glUseProgram") &&
               Entry(DeleteProgram, "glDeleteProgram");
    }
};

// A compiled shader, or 0.
GLuint CompileShader(const ShaderFunctions& gl, GLenum kind, const char* text)
{
    const GLuint shader = gl.CreateShader(kind);
    if (shader == 0)
        return 0;
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// A linked program of the two shaders, or 0.
GLuint LinkProgram(const ShaderFunctions& gl, GLuint vertex, GLuint fragment)
{
    if (vertex == 0 || fragment == 0)
        return 0;
    const GLuint program = gl.CreateProgram();
    if (program == 0)
        return 0;
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

// Whether the context's version is 2.0 or later ("2.1 Mesa ...").
bool HasOpenGl2()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && version[0] >= '2' && version[0] <= '9';
}

} // namespace

void COglGraphics::CreateBatchProgram()
{
    ShaderFunctions gl;
    if (!HasOpenGl2() || !gl.Load())
        return;
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, kBatchVertexShader);
    if (vertex == 0)
        return;
    // Each target's pair, the modulating program first; a target whose
    // modulating program the driver cannot make draws with fixed function.
    for (const bool rectangle : {false, true}) {
        BatchPrograms& made = rectangle ? rectangle_programs_ : texture_2d_programs_;
        for (const bool modulated : {true, false}) {
            const GLuint fragment =
                CompileShader(gl, GL_FRAGMENT_SHADER, FragmentShader(rectangle, modulated).c_str());
            const GLuint program = LinkProgram(gl, vertex, fragment);
            // The program keeps the shaders it links; the name goes.
            if (fragment != 0)
                gl.DeleteShader(fragment);
            (modulated ? made.modulated : made.textured) = program;
            if (program == 0)
                break;
        }
    }
    gl.DeleteShader(vertex);
    // The sampler uniforms start at 0: texture unit 0, where textures are bound.
    use_program_ = gl.UseProgram;
    delete_program_ = gl.DeleteProgram;
}

void COglGraphics::DestroyBatchProgram()
{
    for (BatchPrograms* made : {&texture_2d_programs_, &rectangle_programs_}) {
        for (const unsigned program : {made->modulated, made->textured})
            if (program != 0)
                delete_program_(program);
        *made = BatchPrograms{};
    }
}

bool COglGraphics::BatchProgramApplies() const
{
    return BatchProgramsForTarget() != nullptr && texture_env_modulate_ && !current_state_.lighting &&
           !current_state_.fog;
}

const COglGraphics::BatchPrograms* COglGraphics::BatchProgramsForTarget() const
{
    const BatchPrograms* made = nullptr;
    if (texture_ && texture_target_ == GL_TEXTURE_2D)
        made = &texture_2d_programs_;
    else if (texture_ && texture_target_ == GL_TEXTURE_RECTANGLE_ARB)
        made = &rectangle_programs_;
    return made != nullptr && made->modulated != 0 ? made : nullptr;
}

void COglGraphics::DrawBatch(const char* base, int count, unsigned program)
{
    if (program != 0)
        use_program_(program);
    switch (batch_kind_) {
    case kQuads:
        glVertexPointer(3, GL_FLOAT, kStride, base);
        glTexCoordPointer(2, GL_FLOAT, kStride, base + 16);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + 12);
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, indices_in_use_->GetBuffer());
        break;
    case kTriangles:
        glVertexPointer(3, GL_FLOAT, kStride, base);
        glTexCoordPointer(2, GL_FLOAT, kStride, base + 16);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + 12);
        glDrawArrays(GL_TRIANGLES, 0, count * 3);
        break;
    default:
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, kStride, base);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + 12);
        glDrawArrays(GL_LINES, 0, count * 2);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    }
    if (program != 0) {
        use_program_(0);
        ++program_draws_;
    }
    ++draw_calls_;
}

void COglGraphics::Flush(bool final)
{
    if (batch_base_ == nullptr)
        return;
    batch_vertices_->Unlock();
    if (batch_count_ != 0) {
        const auto* base = reinterpret_cast<const char*>(batch_base_);
        auto count = static_cast<GLsizei>(batch_count_);
        // Bound for this draw only: raw OpenGL drawing between engine calls
        // keeps meeting the fixed-function pipeline.
        GLuint program = 0;
        if (batch_kind_ != kLines && BatchProgramApplies()) {
            const BatchPrograms& made = *BatchProgramsForTarget();
            program = batch_opaque_white_ && made.textured != 0 ? made.textured : made.modulated;
        }
        if (screen_scene_) {
            std::uint64_t setting = Mix(kHashStart, batch_kind_);
            setting = Mix(setting, texture_.get());
            setting = Mix(setting, current_index_);
            setting = Mix(setting, program);
            setting = Mix(setting, world_transform_);
            setting = Mix(setting, viewport_);
            setting = Mix(setting, *screen_transform_);
            if (batch_kind_ == kQuads) {
                KeepQuadBatch(setting, batch_base_, batch_cursor_);
            } else {
                std::uint64_t key = Mix(setting, count);
                key = MixBytes(key, base, static_cast<std::size_t>(batch_cursor_ - batch_base_) * sizeof(Vertex));
                KeepBatch({key, BoxOf(batch_base_, batch_cursor_, CurrentVertexMap())});
            }
        }
        if (!probing_) {
            if (screen_scene_ && patching_ && batch_kind_ == kQuads) {
                // Each box of the patch draws the quads reaching it, gathered
                // apart from the batch: every box reads the batch as it was
                // made.
                if (patch_quads_.size() < kBatchVertices)
                    patch_quads_.resize(kBatchVertices);
                DrawInBoxes(scene_batches_.batches.back().box, [this, program](const PixelBox& box) {
                    std::uint32_t kept = 0;
                    const Vertex* quads = QuadsIn(box, patch_quads_.data(), kept);
                    if (kept != 0)
                        DrawBatch(reinterpret_cast<const char*>(quads), static_cast<int>(kept), program);
                });
            } else {
                const PixelBox reach = screen_scene_ ? scene_batches_.batches.back().box : WindowBox();
                DrawInBoxes(reach, [this, base, count, program](const PixelBox&) { DrawBatch(base, count, program); });
            }
        }
        batch_count_ = 0;
        batch_opaque_white_ = true;
    }
    if (final) {
        batch_base_ = batch_cursor_ = nullptr;
    } else {
        batch_base_ = batch_cursor_ = static_cast<Vertex*>(batch_vertices_->Lock(0));
    }
}

const Vertex* COglGraphics::QuadsIn(const PixelBox& box, Vertex* out, std::uint32_t& kept) const
{
    // A quad that reaches no pixel of the box changes nothing the scissor
    // lets through; the driver would still set it up and bin it.  The batch
    // was kept whole for the frame's comparison already.
    const DrawnBatch& batch = scene_batches_.batches.back();
    kept = 0;
    bool gathered = false;
    for (std::uint32_t i = 0; i < batch.parts; ++i) {
        if (Clip(scene_batches_.parts[batch.first_part + i].box, box).Empty()) {
            // The quads before it all reach the box: gathered from here on.
            if (!gathered)
                std::copy_n(batch_base_, 4 * kept, out);
            gathered = true;
            continue;
        }
        if (gathered)
            std::copy_n(batch_base_ + 4 * i, 4, out + 4 * kept);
        ++kept;
    }
    return gathered ? out : batch_base_;
}

void COglGraphics::LeaveVertexArrayMode()
{
    if (!vertex_array_mode_)
        return;
    array_vertices_.reset();
    array_indices_.reset();
    array_first_ = 0;
    indices_in_use_ = batch_indices_;
    vertex_array_mode_ = false;
}

void COglGraphics::SetBatchKind(int kind)
{
    if (batch_kind_ == kind)
        return;
    FlushIfAny();
    batch_kind_ = kind;
}

void COglGraphics::UseStateOf(unsigned long state)
{
    if (state >= states_.size())
        state = RS_DEFAULT;
    if (state != RS_KEEP && state != current_index_) {
        FlushIfAny();
        ApplyRenderState(state);
    }
}

void COglGraphics::BindTexture(ITexture* texture)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    texture_is_rectangle_ = false;
    texture_target_ = 0;
    auto* body = dynamic_cast<COglIncTexture*>(texture);
    if (body == nullptr)
        return;
    glEnable(body->GetOglTarget());
    texture_target_ = body->GetOglTarget();
    glBindTexture(body->GetOglTarget(), body->GetOglTexture());
    texture_is_rectangle_ = body->GetOglTarget() == GL_TEXTURE_RECTANGLE_ARB;
    texture_width_ = static_cast<float>(body->GetWidth());
    texture_height_ = static_cast<float>(body->GetHeight());
}

void COglGraphics::UseTexture(const core::dynamic_interface<ITexture>& texture)
{
    if (texture == texture_)
        return;
    FlushIfAny();
    texture_ = texture;
    BindTexture(texture_.get());
}

void COglGraphics::ApplyAlphaFactor(Vertex* first, unsigned long count)
{
    if (alpha_factor_ == 1.0f)
        return;
    for (Vertex* v = first; v != first + count; ++v) {
        const float alpha = static_cast<float>(v->color >> 24) * alpha_factor_ + 0.5f;
        // Rounded to the nearest, ties to even: 50.5 gives 50.
        auto scaled = static_cast<std::uint32_t>(std::nearbyint(alpha));
        if (scaled > 255)
            scaled = 255;
        v->color = (v->color & 0x00FFFFFFu) | (scaled << 24);
    }
}

void COglGraphics::RenderLine(const Line& line)
{
    if (batch_base_ == nullptr)
        return;
    LeaveVertexArrayMode();
    SetBatchKind(kLines);
    if (batch_count_ >= kMaxLines)
        Flush(false);
    if (current_index_ != RS_DEFAULT) {
        FlushIfAny();
        ApplyRenderState(RS_DEFAULT);
    }
    if (texture_) {
        FlushIfAny();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        texture_.reset();
        texture_is_rectangle_ = false;
        texture_target_ = 0;
    }
    Vertex* v = batch_cursor_;
    v[0] = Vertex{line.x1, line.y1, line.z, line.color, 0.0f, 0.0f};
    v[1] = Vertex{line.x2, line.y2, line.z, line.color, 0.0f, 0.0f};
    ApplyAlphaFactor(v, 2);
    batch_cursor_ += 2;
    ++batch_count_;
}

void COglGraphics::RenderTriple(const Triple& triple)
{
    if (batch_base_ == nullptr)
        return;
    LeaveVertexArrayMode();
    SetBatchKind(kTriangles);
    if (batch_count_ >= kMaxTriangles)
        Flush(false);
    UseStateOf(triple.state);
    UseTexture(triple.tex);
    std::memcpy(batch_cursor_, triple.v, sizeof triple.v);
    ApplyAlphaFactor(batch_cursor_, 3);
    if (batch_opaque_white_)
        batch_opaque_white_ = AllOpaqueWhite(batch_cursor_, 3);
    batch_cursor_ += 3;
    ++batch_count_;
}

void COglGraphics::RenderQuad(const Quad& quad)
{
    BatchQuads(quad.v, 1, quad.tex, quad.state, false);
}

void COglGraphics::RenderQuads(const QuadArray& quads)
{
    // Never read past the vertices the array holds.
    const unsigned long count = std::min<unsigned long>(quads.count, quads.vertices.size() / 4);
    BatchQuads(quads.vertices.data(), count, quads.tex, quads.state, true);
}

void COglGraphics::BatchQuads(const Vertex* vertices, unsigned long count,
                              const core::dynamic_interface<ITexture>& texture, unsigned long state, bool is_array)
{
    if (batch_base_ == nullptr || count == 0)
        return;
    LeaveVertexArrayMode();
    SetBatchKind(kQuads);
    // An array larger than the batch goes in batch-sized pieces.
    while (count > 0) {
        const unsigned long piece = std::min(count, kMaxQuads);
        const bool full = is_array ? batch_count_ + piece >= kMaxQuads : batch_count_ >= kMaxQuads;
        if (full)
            FlushIfAny();
        UseStateOf(state);
        UseTexture(texture);

        Vertex* out = batch_cursor_;
        const unsigned long written = piece * 4;
        std::memcpy(out, vertices, written * sizeof(Vertex));
        if (texture_is_rectangle_) {
            for (Vertex* v = out; v != out + written; ++v) {
                v->u *= texture_width_;
                v->v *= texture_height_;
            }
        }
        ApplyAlphaFactor(out, written);
        if (batch_opaque_white_)
            batch_opaque_white_ = AllOpaqueWhite(out, written);
        batch_cursor_ += written;
        batch_count_ += piece;

        vertices += written;
        count -= piece;
    }
}

void COglGraphics::RenderVertexArray(const VertexArray& array)
{
    if (batch_base_ == nullptr)
        return;
    if (screen_scene_) {
        // Buffers the kept batches cannot follow: such a frame is always new,
        // and drawn whole.
        probe_unknown_ = true;
        KeepBatch({Mix(kHashStart, ++unbounded_draws_), WindowBox()});
    }
    if (!vertex_array_mode_) {
        FlushIfAny();
        vertex_array_mode_ = true;
    }
    if (array.vertex_buffer != array_vertices_)
        array_vertices_ = array.vertex_buffer;
    auto* vertices = dynamic_cast<COglVertexBuffer*>(array_vertices_.get());
    if (vertices == nullptr)
        return;
    if (array.index_buffer != array_indices_)
        array_indices_ = array.index_buffer;
    if (array_indices_ && dynamic_cast<COglIndexBuffer*>(array_indices_.get()) == nullptr)
        return;
    indices_in_use_ = array_indices_ ? array_indices_ : batch_indices_;

    if (array.state != RS_KEEP && array.state != current_index_)
        ApplyRenderState(array.state);
    if (array.tex != texture_) {
        texture_ = array.tex;
        BindTexture(texture_.get());
    }

    const auto* base = static_cast<const char*>(vertices->GetBuffer());
    const void* indices = indices_in_use_ ? indices_in_use_->GetBuffer() : nullptr;
    if (base == nullptr)
        return;
    const auto stride = static_cast<GLsizei>(vertices->GetVertexSize());
    const unsigned long vertex_count = vertices->GetVertexCount();
    const unsigned long index_count = indices_in_use_ ? indices_in_use_->GetIndexCount() : 0;
    if (array.kind != VA_LINES && array.kind != VA_TRIANGLES_NORMALS &&
        (array.kind != VA_INDEXED_TRIANGLES || indices == nullptr))
        return;
    // Drawn once, or once in each box of a patched frame.
    DrawInBoxes(WindowBox(), [&](const PixelBox&) {
        // Draw no more than the buffers hold.
        switch (array.kind) {
        case VA_LINES: {
            const auto count = static_cast<GLsizei>(std::min(array.count * 2, vertex_count));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glVertexPointer(4, GL_FLOAT, stride, base);
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + 16);
            glDrawArrays(GL_LINES, 0, count);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            break;
        }
        case VA_TRIANGLES_NORMALS: {
            const auto count = static_cast<GLsizei>(std::min(array.count * 3, vertex_count));
            glVertexPointer(3, GL_FLOAT, stride, base);
            glDisableClientState(GL_COLOR_ARRAY);
            // Without vertex colours the triangles take the state's diffuse
            // colour; with lighting on it is the diffuse material colour, the
            // other material colours staying the state's.
            const std::uint32_t diffuse = current_state_.diffuse;
            glColor4ub(static_cast<GLubyte>(diffuse & 0xFF), static_cast<GLubyte>((diffuse >> 8) & 0xFF),
                       static_cast<GLubyte>((diffuse >> 16) & 0xFF), static_cast<GLubyte>(diffuse >> 24));
            glEnableClientState(GL_NORMAL_ARRAY);
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            glNormalPointer(GL_FLOAT, stride, base + 12);
            glTexCoordPointer(2, GL_FLOAT, stride, base + 24);
            // Meshes give texture coordinates from 0 to 1 and tile beyond: a
            // rectangle texture draws through its repeating 2D twin.  The texture
            // matrix stays the identity.
            auto* body = texture_is_rectangle_ ? dynamic_cast<COglIncTexture*>(texture_.get()) : nullptr;
            const unsigned twin = body != nullptr ? body->GetRepeatingTexture() : 0;
            if (twin != 0) {
                glDisable(GL_TEXTURE_RECTANGLE_ARB);
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, twin);
            }
            glDrawArrays(GL_TRIANGLES, 0, count);
            if (twin != 0)
                BindTexture(body);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisable(GL_COLOR_MATERIAL);
            glEnableClientState(GL_COLOR_ARRAY);
            break;
        }
        case VA_INDEXED_TRIANGLES: {
            const auto count = static_cast<GLsizei>(std::min(array.count * 6, index_count));
            glVertexPointer(4, GL_FLOAT, stride, base);
            glTexCoordPointer(2, GL_FLOAT, stride, base + 20);
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + 16);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
            break;
        }
        default:
            break;
        }
        ++draw_calls_;
    });
}

} // namespace velmo::kernel_impl
