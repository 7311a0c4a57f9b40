// The engine's renderer: a 2D batch renderer over fixed-function OpenGL that
// draws in fixed world coordinates (800 x 600 or 1024 x 768, origin top left,
// y down) and maps the world onto the window, letterboxed in full screen when
// asked.  Lines, triangles and quads are batched by kind, texture and render
// state; a frame costs one draw call per change of any of them.  Render
// states are registered once and named by index.  Main thread only.
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"
#include "kernel/graphics_resources.h"

#include <cstdint>
#include <vector>

namespace irr {
class IrrlichtDevice;
}

namespace velmo {

// One vertex of the batch, 24 bytes as OpenGL reads them.  The colour is
// 0xAABBGGRR: bytes red, green, blue, alpha in memory order.
struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(Vertex) == 24, "the batch and OpenGL read vertices with a stride of 24");

// A textured quad: four corners drawn as the triangles 0-1-2 and 2-3-0.
// `state` is a render-state index; 0 keeps the current state.
struct Quad {
    Vertex v[4];
    core::dynamic_interface<ITexture> tex;
    unsigned long state = 0;

    Quad() = default;
    // Every corner (0, 0, 0.5, 0xFFFFFFFF, 0, 0).
    Quad(const core::dynamic_interface<ITexture>& texture, unsigned long render_state);
};

// Quads in one array, four vertices per quad, contiguous.  `count` quads of
// `vertices` are drawn.
struct QuadArray {
    std::vector<Vertex> vertices;
    unsigned long count = 0;
    core::dynamic_interface<ITexture> tex;
    unsigned long state = 0;
};

// A textured triangle.
struct Triple {
    Vertex v[3];
    core::dynamic_interface<ITexture> tex;
    unsigned long state = 0;
};

// An untextured line, always drawn with render state 1.
struct Line {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float z = 0.0f;
    std::uint32_t color = 0;
};

// Vertex-array kinds.
enum VertexArrayKind : int {
    VA_LINES = 0,              // vertices of 4 floats, colour at byte 16
    VA_TRIANGLES_NORMALS = 1,  // position, normal at 12, texture coordinates at 24
    VA_INDEXED_TRIANGLES = 2,  // 4 floats, colour at 16, texture coordinates at 20
};

// Vertex and index buffers drawn at once, outside the batch (the 3D bridge).
struct VertexArray {
    core::dynamic_interface<IVertexBuffer> vertex_buffer;
    core::dynamic_interface<IIndexBuffer> index_buffer; // may be empty
    int kind = VA_LINES;
    unsigned long first = 0; // not used by the OpenGL service
    unsigned long count = 0; // primitives
    core::dynamic_interface<ITexture> tex;
    core::dynamic_interface<core::IReferrable> extra; // not used in drawing
    unsigned long state = 0;
};

// Light types.
enum LightType : int {
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_DIRECTIONAL = 3,
};

struct Light {
    float ambient[4] = {0, 0, 0, 0}; // r, g, b, a
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float attenuation_constant = 1.0f;
    float attenuation_linear = 0.0f;
    float attenuation_quadratic = 0.0f;
    float outer_cone = 180.0f;
    float inner_cone = 0.0f;
    float falloff = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    float radius = 0.0f;
    int type = LIGHT_POINT;
};

// A 4 x 4 matrix, column by column (OpenGL's order).
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Values of render-state fields.  Every enumeration counts from 1; 0 in a
// setter's argument keeps the value.
enum FillMode : std::int32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum CullMode : std::int32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum CompareFunc : std::int32_t {
    CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4,
    CMP_GREATER = 5, CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8,
};
enum BlendFactor : std::int32_t {
    BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
};
enum BlendOp : std::int32_t {
    BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4, BLENDOP_MAX = 5,
};
// Texture operations; only stage 0's MODULATE and ADD reach OpenGL.
enum TextureOp : std::int32_t {
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4,
    TOP_MODULATE2X = 5, TOP_MODULATE4X = 6, TOP_ADD = 7,
};
// Texture arguments (stored and compared only).
enum TextureArg : std::int32_t { TA_DIFFUSE = 1, TA_CURRENT = 2, TA_TEXTURE = 3 };
enum ShadeMode : std::int32_t { SHADE_FLAT = 1, SHADE_SMOOTH = 2 };

// A set of fixed-function settings.  Two records are the same state when all
// their fields are equal.  The 3D fields (after `extended`) reach OpenGL only
// when the new or the current state has `extended` set.
struct RenderState {
    bool z_enable = false;
    std::int32_t fill_mode = FILL_SOLID;
    std::int32_t cull_mode = CULL_NONE;
    bool z_write = false; // stored and compared, never passed to OpenGL
    bool alpha_test_enable = true;
    std::int32_t alpha_func = CMP_GREATEREQUAL;
    std::int32_t alpha_ref = 1; // 0..255
    bool blend_enable = true;
    std::int32_t blend_op = BLENDOP_ADD;
    std::int32_t src_blend = BLEND_SRCALPHA;
    std::int32_t dest_blend = BLEND_INVSRCALPHA;
    std::int32_t color_op[2] = {TOP_MODULATE, TOP_DISABLE};
    std::int32_t color_arg1[2] = {TA_TEXTURE, TA_DIFFUSE};
    std::int32_t color_arg2[2] = {TA_CURRENT, TA_DIFFUSE};
    std::int32_t alpha_op[2] = {TOP_MODULATE, TOP_DISABLE};
    std::int32_t alpha_arg1[2] = {TA_TEXTURE, TA_DIFFUSE};
    std::int32_t alpha_arg2[2] = {TA_CURRENT, TA_DIFFUSE};
    bool extended = false;
    bool depth_mask = true;
    bool fog = false;
    bool normalize = false;
    bool reserved = false;
    bool lighting = false;
    std::int32_t shade_mode = SHADE_FLAT;
    std::uint32_t diffuse = 0xFFFFFFFF; // 0xAABBGGRR like vertex colours
    std::uint32_t ambient = 0xFFFFFFFF;
    std::uint32_t specular = 0;
    std::uint32_t emissive = 0;
    float shininess = 0.0f;
    float point_size = 1.0f;
    // Five further stage settings, each for stage 0 then stage 1.
    std::int32_t stage_settings[10] = {3, 3, 3, 3, 2, 2, 2, 2, 1, 1};

    RenderState() = default;

    friend bool operator==(const RenderState& a, const RenderState& b);
    friend bool operator!=(const RenderState& a, const RenderState& b) { return !(a == b); }
};

// Render-state indices with a fixed meaning.
enum : unsigned long {
    RS_KEEP = 0,    // keep the current state (the plain default record in GetRenderStateAt)
    RS_DEFAULT = 1, // the service's default state
};

// Flags of IGraphics::Clear.
enum ClearFlags : unsigned {
    CLEAR_COLOR = 1,
    CLEAR_DEPTH = 2,
};

class IGraphics {
public:
    // Video memory in megabytes, when the driver tells it.
    virtual unsigned GetVideoMemory() = 0;
    virtual int GetWorldWidth() = 0;
    virtual int GetWorldHeight() = 0;
    virtual int GetBpp() = 0;
    // Window pixel position to world position and back.
    virtual core::point2<float> ScreenToWorld(const core::point2<float>& screen) = 0;
    virtual core::point2<float> WorldToScreen(const core::point2<float>& world) = 0;
    virtual int GetGamma() = 0;
    virtual void SetGamma(int gamma) = 0;

    // An empty target draws into the window.
    virtual void BeginScene(const core::dynamic_interface<ITarget>& target = core::dynamic_interface<ITarget>()) = 0;
    // colour 0xAABBGGRR; flags CLEAR_COLOR, CLEAR_DEPTH.
    virtual void Clear(unsigned color, unsigned flags) = 0;
    virtual void EndScene() = 0;
    // World units; a zero width or height means the whole world.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    // The model transform of 2D drawing: rotate by `angle` radians and scale
    // about the centre, then move by the offset.  A zero scale resets it.
    virtual void SetWorldTransform(float center_x, float center_y, float offset_x, float offset_y,
                                   float angle, float scale_x, float scale_y) = 0;
    // 1 and 2: multiplied into the model-view matrix; 3: the projection.
    virtual void SetMatrix(int index, const Matrix4& matrix) = 0;
    // Multiplies the alpha of every batched vertex; clamped to [0, 1].
    virtual void SetAlphaFactor(float factor) = 0;
    virtual float GetAlphaFactor() = 0;
    virtual void SetLight(const Light& light, int number) = 0;
    virtual void DisableLight(int number) = 0;

    virtual void RenderLine(const Line& line) = 0;
    virtual void RenderTriple(const Triple& triple) = 0;
    virtual void RenderQuad(const Quad& quad) = 0;
    virtual void RenderQuads(const QuadArray& quads) = 0;
    virtual void RenderVertexArray(const VertexArray& array) = 0;

    virtual core::dynamic_interface<ITexture> CreateTexture(int width, int height) = 0;
    // size 0: `file_or_data` is a file name; otherwise `size` bytes of an
    // encoded image.  flags bit 1 (value 2) makes the texture grey.
    virtual core::dynamic_interface<ITexture> LoadTexture(const char* file_or_data, unsigned size, unsigned flags,
                                                          const char* name) = 0;
    virtual core::dynamic_interface<ITexture> CopyTexture(const core::dynamic_interface<ITexture>& texture,
                                                          const char* name) = 0;
    virtual core::dynamic_interface<ITexture> CreateGrayTexture(const core::dynamic_interface<ITexture>& texture,
                                                                const char* name) = 0;
    virtual bool SetTextureName(const core::dynamic_interface<ITexture>& texture, const char* name) = 0;
    virtual core::dynamic_interface<ITarget> CreateTarget(int width, int height, bool depth, bool alpha) = 0;
    virtual core::dynamic_interface<IIndexBuffer> CreateIndexBuffer(unsigned count) = 0;
    // The format argument is accepted and ignored.
    virtual core::dynamic_interface<IVertexBuffer> CreateVertexBuffer(unsigned count, unsigned vertex_size,
                                                                      unsigned format = 0) = 0;

    // Render-state setters.  `state` names the stored state to change: the
    // current one changes OpenGL at once, another one only its table entry,
    // 0 only the current record.
    virtual void SetZEnable(bool enable, unsigned long state) = 0;
    virtual void SetZWriteEnable(bool enable, unsigned long state) = 0;
    virtual void SetFillMode(int mode, unsigned long state) = 0;
    virtual void SetCullMode(int mode, unsigned long state) = 0;
    virtual void SetAlphaTestEnable(bool enable, unsigned long state) = 0;
    virtual void SetAlphaFunc(int function, int reference, unsigned long state) = 0;
    virtual void SetBlendEnable(bool enable, unsigned long state) = 0;
    virtual void SetBlendMode(int operation, int source, int destination, unsigned long state) = 0;
    virtual void SetTextureColorOp(unsigned stage, int operation, int argument1, int argument2,
                                   unsigned long state) = 0;
    virtual void SetTextureAlphaOp(unsigned stage, int operation, int argument1, int argument2,
                                   unsigned long state) = 0;

    // Registers a state (or finds an identical one) and returns its index.
    virtual unsigned long AddRenderState(const RenderState& state) = 0;
    virtual void ApplyRenderState(unsigned long index) = 0;
    // Applies a record that is not stored; the current index becomes 0.
    virtual void SetRenderState(const RenderState& state) = 0;
    virtual const RenderState& GetRenderState() = 0;
    virtual const RenderState& GetRenderStateAt(unsigned long index) = 0;

    virtual ~IGraphics() = default;
};

// Graphics callback kinds.
enum GraphicsCallbackKind : int {
    GCB_RESTORED = 0, // lost resources were recreated
};

class IGraphicsInternal {
public:
    virtual void SetCallback(int kind, bool (*callback)()) = 0;
    virtual void OffCallback(int kind, bool (*callback)()) = 0;

    // Frames that repeat the picture on screen.  Once the screen has shown
    // the same frame a few times over, BeginProbe starts a probe scene and
    // returns true: the scene's drawing is noted but nothing is drawn and
    // nothing presented.  EndProbe (after that scene's EndScene) ends it and
    // returns true when the probed frame is the one on screen, so there is
    // nothing to draw; false when it must be drawn for real.  ForceRedraw
    // makes the next frame drawn whatever it holds (the window was exposed,
    // a test reads the frame).
    virtual bool BeginProbe() = 0;
    virtual bool EndProbe() = 0;
    virtual bool IsProbing() const = 0;
    virtual void ForceRedraw() = 0;

    virtual ~IGraphicsInternal() = default;
};

// The Irrlicht device that the engine's 3D objects draw through.
class IGraphics3d {
public:
    // Null when there is none.
    virtual irr::IrrlichtDevice* GetDevice() = 0;
    // Runs the device's main step once; false without a device.
    virtual bool Update() = 0;
    virtual ~IGraphics3d() = default;
};

} // namespace velmo
