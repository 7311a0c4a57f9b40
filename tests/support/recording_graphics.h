// A graphics service for the tests: it draws nothing and records what it is
// asked.  Vertex arrays are recorded with a copy of the vertices they draw;
// vertex buffers carry a guard zone behind their vertices that must stay
// untouched; textures keep their pixels in memory.  Given a journal, it also
// writes the world transforms and alpha factors set on it there as text.
#pragma once

#include "kernel/graphics.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmo::test {

using Journal = std::vector<std::string>;

// A width x height texture (powers of two expected) with lockable pixels.
class MemoryTexture final : public core::referrable_of<ITexture> {
public:
    // Pixels are stored row by row, width times height of them, each set to `fill`; textures made
    // through CreateTexture pass 0, so they start all zero, while a texture built directly without
    // a fill starts with every bit set.
    MemoryTexture(int width, int height, std::uint32_t fill = 0xFFFFFFFFu)
        : size_(width, height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }

    // Row-major index y * width + x, so in a 4x2 texture At(1, 1) is element 5; Pixel reads the
    // same element through GetWidth.
    std::uint32_t& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * size_.width + x]; }
    std::uint32_t Pixel(unsigned x, unsigned y) const { return pixels_[y * GetWidth() + x]; }
    bool IsLocked() const { return locked_; }
    bool last_lock_read_only = false;

    const std::string& GetName() const override { return name_; }
    bool IsGrayed() const override { return false; }
    const core::size2<int>& GetSize() const override { return size_; }
    unsigned GetWidth() const override { return static_cast<unsigned>(size_.width); }
    unsigned GetHeight() const override { return static_cast<unsigned>(size_.height); }
    const core::size2<int>& GetImgSize() const override { return size_; }
    unsigned GetImgWidth() const override { return GetWidth(); }
    unsigned GetImgHeight() const override { return GetHeight(); }
    // Only one lock at a time: a second Lock before Unlock returns nullptr. The width and height
    // asked for are ignored; the pointer is to pixel (x, y) in the whole image, so a caller walks
    // its rows with a stride of GetWidth.
    std::uint32_t* Lock(bool read_only, int x, int y, int, int) override
    {
        if (locked_)
            return nullptr;
        locked_ = true;
        // Kept so a test can check whether the code under test asked only to read.
        last_lock_read_only = read_only;
        return &At(x, y);
    }
    // Clears the lock whether or not one was taken.
    void Unlock() override { locked_ = false; }
    unsigned GetOglTexture() const override { return 0; }

private:
    std::string name_;
    core::size2<int> size_;
    std::vector<std::uint32_t> pixels_;
    bool locked_ = false;
};

// Holds count * size bytes of vertices followed by kGuardBytes bytes of kGuard, all starting as
// kGuard, so anything written past the last vertex can be detected.
class CFakeVertexBuffer : public core::referrable_of<IVertexBuffer> {
public:
    static constexpr std::uint8_t kGuard = 0xA5;
    static constexpr std::size_t kGuardBytes = 1 << 19; // more than any test list could overrun

    CFakeVertexBuffer(unsigned count, unsigned size, unsigned format)
        : count_(count), size_(size), format_(format),
          bytes_(static_cast<std::size_t>(count) * size + kGuardBytes, kGuard)
    {
    }

    // Returns the address of vertex `first` with no range check against the count asked; locks and
    // unlocks are counted so a test can check that they balance.
    void* Lock(unsigned first, unsigned, unsigned) override
    {
        ++locks;
        return bytes_.data() + static_cast<std::size_t>(first) * size_;
    }
    void Unlock() override { ++unlocks; }
    unsigned GetVertexCount() const override { return count_; }
    unsigned GetVertexSize() const override { return size_; }
    unsigned GetVertexFormat() const override { return format_; }
    int GetLastError() const override { return 0; }
    // The start of the vertices, which RenderVertexArray reads back when a draw uses this buffer.
    void* GetBuffer() override { return bytes_.data(); }

    // Whether nothing was written behind the last vertex.
    bool GuardIntact() const
    {
        // Scanning starts right after the last vertex: with 4 vertices of 32 bytes it checks from
        // byte 128 to the end.
        for (std::size_t i = static_cast<std::size_t>(count_) * size_; i < bytes_.size(); ++i)
            if (bytes_[i] != kGuard)
                return false;
        return true;
    }

    int locks = 0;
    int unlocks = 0;

private:
    unsigned count_;
    unsigned size_;
    unsigned format_;
    std::vector<std::uint8_t> bytes_;
};

class CRecordingGraphics : public IGraphics {
public:
    // One vertex of a drawn array: position, normal, texture coordinates.
    struct DrawnVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // One RenderVertexArray call; `buffer` and `texture` are raw pointers taken from the array's
    // handles and are not kept alive by this record.
    struct Draw {
        int kind;
        unsigned long count;
        bool has_index_buffer;
        IVertexBuffer* buffer;
        ITexture* texture;
        RenderState state; // the state applied when the array was drawn
        std::vector<DrawnVertex> vertices;
    };
    struct MatrixCall {
        int index;
        Matrix4 matrix;
    };
    struct LightCall {
        Light light;
        int number;
        Matrix4 world; // the world matrix in force when the light was set
    };
    struct ViewportCall {
        int x, y, width, height;
    };
    struct BufferRequest {
        unsigned count, size, format;
    };

    CRecordingGraphics() = default;
    explicit CRecordingGraphics(Journal& journal) : journal_(&journal) {}

    unsigned GetVideoMemory() override { return 0; }
    // A fixed 1024 x 768 world, and screen and world points map to themselves, so positions tests
    // give come back unchanged.
    int GetWorldWidth() override { return 1024; }
    int GetWorldHeight() override { return 768; }
    int GetBpp() override { return 32; }
    core::point2<float> ScreenToWorld(const core::point2<float>& screen) override { return screen; }
    core::point2<float> WorldToScreen(const core::point2<float>& world) override { return world; }
    int GetGamma() override { return 0; }
    void SetGamma(int) override {}
    void BeginScene(const core::dynamic_interface<ITarget>&) override {}
    void Clear(unsigned color, unsigned flags) override { clears.push_back({color, flags}); }
    void EndScene() override {}
    void SetViewport(int x, int y, int width, int height) override { viewports.push_back({x, y, width, height}); }
    // Transforms go only to the journal, not to any vector, so without a journal they leave no
    // trace. The angle has four decimals and the rest use %g, so an angle of 0.5 is written as
    // 0.5000 and a scale of 2 as 2.
    void SetWorldTransform(float cx, float cy, float ox, float oy, float angle, float sx, float sy) override
    {
        char text[160];
        std::snprintf(text, sizeof text, "transform %g %g %g %g %.4f %g %g", cx, cy, ox, oy, angle, sx, sy);
        Note(text);
    }
    // Index 2 is kept as the current world matrix, so SetLight can record the matrix that was in
    // force when the light was set.
    void SetMatrix(int index, const Matrix4& matrix) override
    {
        matrices.push_back({index, matrix});
        if (index == 2)
            world_ = matrix;
    }
    // The factor is journaled and also kept, so GetAlphaFactor returns the last value set.
    void SetAlphaFactor(float factor) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "alpha %g", factor);
        Note(text);
        alpha_ = factor;
    }
    float GetAlphaFactor() override { return alpha_; }
    // Records world_ as it stands at the moment of the call, so a test sees the light's world only
    // if the matrix at index 2 was set before SetLight.
    void SetLight(const Light& light, int number) override { lights.push_back({light, number, world_}); }
    void DisableLight(int number) override { disabled_lights.push_back(number); }

    void RenderLine(const Line&) override {}
    void RenderTriple(const Triple&) override {}
    void RenderQuad(const Quad& quad) override
    {
        quad_colors.push_back(quad.v[0].color);
        quads.push_back(quad);
    }
    void RenderQuads(const QuadArray& array) override { quad_arrays.push_back(array.count); }
    // Vertices are copied from the start of the buffer at a stride of GetVertexSize, taking the
    // first sizeof(DrawnVertex) bytes of each. At most count * 3 vertices are copied and never
    // more than the buffer holds: a count of 2 with a 4-vertex buffer gives 4 vertices, not 6.
    void RenderVertexArray(const VertexArray& array) override
    {
        // The render state copied is the one from the latest SetRenderState, so a test sees the
        // state that was in force at the moment of drawing.
        Draw draw{array.kind, array.count, bool(array.index_buffer), array.vertex_buffer.get(), array.tex.get(),
                  state_, {}};
        if (array.vertex_buffer) {
            const auto* bytes = static_cast<const std::uint8_t*>(array.vertex_buffer->GetBuffer());
            const unsigned size = array.vertex_buffer->GetVertexSize();
            for (unsigned long i = 0; i < array.count * 3 && i < array.vertex_buffer->GetVertexCount(); ++i) {
                DrawnVertex v{};
                std::memcpy(&v, bytes + i * size, sizeof v);
                draw.vertices.push_back(v);
            }
        }
        draws.push_back(std::move(draw));
    }

    // The request is recorded even when refused; with refuse_textures set the caller gets an empty
    // handle, as if creation had failed.
    core::dynamic_interface<ITexture> CreateTexture(int width, int height) override
    {
        texture_requests.push_back({width, height});
        if (refuse_textures)
            return {};
        return core::dynamic_interface<ITexture>(new MemoryTexture(width, height, 0u));
    }
    core::dynamic_interface<ITexture> LoadTexture(const char*, unsigned, unsigned, const char*) override { return {}; }
    core::dynamic_interface<ITexture> CopyTexture(const core::dynamic_interface<ITexture>&, const char*) override
    {
        return {};
    }
    core::dynamic_interface<ITexture> CreateGrayTexture(const core::dynamic_interface<ITexture>&, const char*) override
    {
        return {};
    }
    bool SetTextureName(const core::dynamic_interface<ITexture>&, const char*) override { return false; }
    core::dynamic_interface<ITarget> CreateTarget(int, int, bool, bool) override { return {}; }
    core::dynamic_interface<IIndexBuffer> CreateIndexBuffer(unsigned) override { return {}; }
    // The returned handle owns the buffer; `buffers` keeps only a raw pointer to it, which stays
    // valid only while the code under test holds that handle.
    core::dynamic_interface<IVertexBuffer> CreateVertexBuffer(unsigned count, unsigned vertex_size,
                                                              unsigned format) override
    {
        buffer_requests.push_back({count, vertex_size, format});
        auto* buffer = new CFakeVertexBuffer(count, vertex_size, format);
        buffers.push_back(buffer);
        return core::dynamic_interface<IVertexBuffer>(buffer);
    }

    void SetZEnable(bool, unsigned long) override {}
    void SetZWriteEnable(bool, unsigned long) override {}
    void SetFillMode(int, unsigned long) override {}
    void SetCullMode(int, unsigned long) override {}
    void SetAlphaTestEnable(bool, unsigned long) override {}
    void SetAlphaFunc(int, int, unsigned long) override {}
    void SetBlendEnable(bool, unsigned long) override {}
    void SetBlendMode(int, int, int, unsigned long) override {}
    void SetTextureColorOp(unsigned, int, int, int, unsigned long) override {}
    void SetTextureAlphaOp(unsigned, int, int, int, unsigned long) override {}
    unsigned long AddRenderState(const RenderState&) override { return 1; }
    void ApplyRenderState(unsigned long) override {}
    // Becomes the state that later draws record, and that GetRenderState and GetRenderStateAt
    // return whatever index is asked.
    void SetRenderState(const RenderState& state) override
    {
        state_ = state;
        states.push_back(state);
    }
    const RenderState& GetRenderState() override { return state_; }
    const RenderState& GetRenderStateAt(unsigned long) override { return state_; }

    // Forgets what was recorded (not the buffers made).
    void ClearRecords()
    {
        draws.clear();
        matrices.clear();
        lights.clear();
        disabled_lights.clear();
        viewports.clear();
        states.clear();
        clears.clear();
        quad_colors.clear();
        quads.clear();
    }
    // The vertex buffer the driver made (the first one).
    CFakeVertexBuffer* Buffer() const { return buffers.empty() ? nullptr : buffers.front(); }
    // The matrices given since the last ClearRecords, by engine index.
    std::vector<int> MatrixIndices() const
    {
        std::vector<int> out;
        for (const MatrixCall& call : matrices)
            out.push_back(call.index);
        return out;
    }

    std::vector<Draw> draws;
    std::vector<MatrixCall> matrices;
    std::vector<LightCall> lights;
    std::vector<int> disabled_lights;
    std::vector<ViewportCall> viewports;
    std::vector<RenderState> states;
    std::vector<std::pair<unsigned, unsigned>> clears;
    std::vector<std::uint32_t> quad_colors; // the first corner's colour of each quad drawn one by one
    std::vector<Quad> quads;                // each quad drawn one by one, as given
    std::vector<std::size_t> quad_arrays;   // the number of quads of each array drawn (a label's letters)
    std::vector<BufferRequest> buffer_requests;
    std::vector<std::pair<int, int>> texture_requests;
    std::vector<CFakeVertexBuffer*> buffers; // not owned: the driver holds them
    bool refuse_textures = false;

private:
    // Without a journal, transforms and alpha factors are dropped here; the alpha factor is still
    // kept in alpha_.
    void Note(const char* text)
    {
        if (journal_ != nullptr)
            journal_->push_back(text);
    }

    Journal* journal_ = nullptr;
    // Starts at 1 so GetAlphaFactor returns 1 before any factor is set.
    float alpha_ = 1.0f;
    RenderState state_;
    // A default Matrix4 until SetMatrix is called with index 2; lights set before that record this
    // default.
    Matrix4 world_;
};

} // namespace velmo::test
