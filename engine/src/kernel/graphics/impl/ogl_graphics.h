// The graphics service over fixed-function OpenGL.  One system-memory batch
// and one fixed quad index list serve all 2D drawing; transform, viewport,
// texture and render-state changes flush it first, so batched primitives keep
// the settings they were made under.  Main thread only: the thread that made
// the service owns its OpenGL context.
#pragma once

#include "core/singleton.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/graphics/impl/frame_damage.h"
#include "kernel/graphics/impl/gl_context.h"
#include "kernel/graphics/impl/ogl_target.h"
#include "kernel/graphics/impl/screen_transform.h"
#include "kernel/window.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace velmo::kernel_impl {

class CGraphics3d;

using GfxCallbackVector = GenericCallbackVector<>;

class COglGraphics : public IGraphics,
                     public IGraphicsInternal,
                     public IGraphicsManager,
                     public core::singleton<COglGraphics> {
public:
    // The batch holds 8000 vertices: 4000 lines, 2666 triangles or 2000 quads.
    static constexpr unsigned kBatchVertices = 8000;
    static constexpr unsigned long kMaxLines = 4000;
    static constexpr unsigned long kMaxTriangles = 2666;
    static constexpr unsigned long kMaxQuads = 2000;

    explicit COglGraphics(const IGraphicsManager::Ini& ini);
    ~COglGraphics() override;

    // IGraphicsManager
    VELMO_SINGLETON_LIFE(COglGraphics)
    core::static_interface<IGraphics> GetGraphics() override;
    core::static_interface<IGraphicsInternal> GetGraphicsInternal() override;
    core::static_interface<IGraphics3d> GetGraphics3d() override;

    // IGraphicsInternal
    void SetCallback(int kind, bool (*callback)()) override;
    void OffCallback(int kind, bool (*callback)()) override;
    bool BeginProbe() override;
    bool EndProbe() override;
    bool IsProbing() const override { return probing_; }
    void ForceRedraw() override;

    // IGraphics: service, scenes and transforms
    unsigned GetVideoMemory() override;
    int GetWorldWidth() override { return world_width_; }
    int GetWorldHeight() override { return world_height_; }
    int GetBpp() override { return bpp_; }
    core::point2<float> ScreenToWorld(const core::point2<float>& screen) override;
    core::point2<float> WorldToScreen(const core::point2<float>& world) override;
    int GetGamma() override { return gamma_; }
    void SetGamma(int gamma) override;
    void BeginScene(const core::dynamic_interface<ITarget>& target) override;
    void Clear(unsigned color, unsigned flags) override;
    void EndScene() override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetWorldTransform(float center_x, float center_y, float offset_x, float offset_y, float angle,
                           float scale_x, float scale_y) override;
    void SetMatrix(int index, const Matrix4& matrix) override;
    void SetAlphaFactor(float factor) override;
    float GetAlphaFactor() override { return alpha_factor_; }
    void SetLight(const Light& light, int number) override;
    void DisableLight(int number) override;

    // IGraphics: batching (ogl_batch.cpp)
    void RenderLine(const Line& line) override;
    void RenderTriple(const Triple& triple) override;
    void RenderQuad(const Quad& quad) override;
    void RenderQuads(const QuadArray& quads) override;
    void RenderVertexArray(const VertexArray& array) override;

    // IGraphics: resources
    core::dynamic_interface<ITexture> CreateTexture(int width, int height) override;
    core::dynamic_interface<ITexture> LoadTexture(const char* file_or_data, unsigned size, unsigned flags,
                                                  const char* name) override;
    core::dynamic_interface<ITexture> CopyTexture(const core::dynamic_interface<ITexture>& texture,
                                                  const char* name) override;
    core::dynamic_interface<ITexture> CreateGrayTexture(const core::dynamic_interface<ITexture>& texture,
                                                        const char* name) override;
    bool SetTextureName(const core::dynamic_interface<ITexture>& texture, const char* name) override;
    core::dynamic_interface<ITarget> CreateTarget(int width, int height, bool depth, bool alpha) override;
    core::dynamic_interface<IIndexBuffer> CreateIndexBuffer(unsigned count) override;
    core::dynamic_interface<IVertexBuffer> CreateVertexBuffer(unsigned count, unsigned vertex_size,
                                                              unsigned format) override;

    // IGraphics: render states (ogl_render_states.cpp)
    void SetZEnable(bool enable, unsigned long state) override;
    void SetZWriteEnable(bool enable, unsigned long state) override;
    void SetFillMode(int mode, unsigned long state) override;
    void SetCullMode(int mode, unsigned long state) override;
    void SetAlphaTestEnable(bool enable, unsigned long state) override;
    void SetAlphaFunc(int function, int reference, unsigned long state) override;
    void SetBlendEnable(bool enable, unsigned long state) override;
    void SetBlendMode(int operation, int source, int destination, unsigned long state) override;
    void SetTextureColorOp(unsigned stage, int operation, int argument1, int argument2,
                           unsigned long state) override;
    void SetTextureAlphaOp(unsigned stage, int operation, int argument1, int argument2,
                           unsigned long state) override;
    unsigned long AddRenderState(const RenderState& state) override;
    void ApplyRenderState(unsigned long index) override;
    void SetRenderState(const RenderState& state) override;
    const RenderState& GetRenderState() override { return current_state_; }
    const RenderState& GetRenderStateAt(unsigned long index) override;

    // Draws what the batch holds now (before raw OpenGL reads or draws).
    void FlushBatch() { FlushIfAny(); }

    // What the batch and the tests look at.
    unsigned long GetCurrentStateIndex() const { return current_index_; }
    unsigned long GetBatchCount() const { return batch_count_; }
    int GetBatchKind() const { return batch_kind_; }
    // Screen frames presented, and frames probed that repeated the screen
    // (not drawn), since creation.
    unsigned long GetPresentedFrames() const { return presented_frames_; }
    unsigned long GetRepeatedFrames() const { return repeated_frames_; }
    // Of the presented frames, those drawn only where they differ from the
    // frame the window's back buffer held (the rest of the window kept).
    unsigned long GetPatchedFrames() const { return patched_frames_; }
    // Window pixels shown since creation: the whole window for a frame
    // swapped or copied whole, the boxes of a patched frame for it.
    unsigned long long GetShownPixels() const { return shown_pixels_; }
    // The boxes of the window (top-left origin) the last frame presented
    // was shown as: the whole window, or the boxes of its patch.
    const std::vector<PixelBox>& GetLastShownParts() const { return last_shown_parts_; }
    // The most boxes a patch is drawn and shown in (at least 1, when the
    // changes are drawn in their bounding box); past it, their bounding box.
    void SetPatchLimit(std::size_t limit) { patch_limit_ = limit == 0 ? 1 : limit; }
    std::size_t GetPatchLimit() const { return patch_limit_; }
    // Whether changed frames may be patched so.  It takes a window that can
    // show part of its back buffer (GLX_MESA_copy_sub_buffer) and a loop that
    // probes frames before drawing them (frames paced to the display); on by
    // default.
    void AllowPatching(bool allow) { patching_allowed_ = allow; }
    // Whether every patched frame is also drawn whole, apart from the
    // patch (in the window's front buffer, which the patch's boxes are then
    // copied over), and the two compared pixel by pixel.  On from the start when the environment
    // sets VELMO_CHECK_PATCHED_FRAMES (to anything but 0); a difference is
    // then logged and ends the program (abort).  Turned on here, a
    // difference is logged and counted, and drawing goes on.
    void CheckPatchedFrames(bool check);
    bool IsCheckingPatchedFrames() const { return check_patched_frames_; }
    // Patched frames compared with their whole frames, those that differed,
    // and what the last difference was (the frame, the box, the pixel).
    unsigned long GetCheckedFrames() const { return checked_frames_; }
    unsigned long GetDifferingFrames() const { return differing_frames_; }
    const std::string& GetLastDifference() const { return last_difference_; }
    // OpenGL draw calls made since creation.
    unsigned long GetDrawCalls() const { return draw_calls_; }
    // Those of them the batch program drew, and whether the driver made it.
    unsigned long GetProgramDraws() const { return program_draws_; }
    bool HasBatchProgram() const { return texture_2d_programs_.modulated != 0; }
    bool HasRectangleBatchProgram() const { return rectangle_programs_.modulated != 0; }
    bool IsInScene() const { return in_scene_; }
    const ScreenTransform& GetScreenTransform() const { return *screen_transform_; }
    const ScreenTransform& GetFitTransform() const { return fit_transform_; }
    const WorldTransform& GetWorldTransform() const { return world_transform_; }
    // The viewport record: x, y, width, height in world units.
    const int* GetViewportRecord() const { return viewport_; }

private:
    // Creation and scenes
    void RecreateLostResources();
    void Apply2dProjection();
    void ApplyModelView();
    void ResetWorldTransform();
    void LogGlInfo();
    static bool OnModeSwitched();
    static int OnWindowEvent(void* graphics, SDL_Event* event);
    // Keeps one batch of the screen scene: the key of what decides its
    // pixels, and the window pixels it may touch.
    void KeepBatch(const DrawnBatch& batch);
    // Keeps the batch of quads in hand with each quad as a part.
    void KeepQuadBatch(std::uint64_t setting, const Vertex* first, const Vertex* end);
    // The window's pixels, as the screen scene began.
    PixelBox WindowBox() const;
    // Where vertices drawn now land in the window; none where the drawing is
    // not followed (own matrices or viewport).
    std::optional<VertexMap> CurrentVertexMap() const;
    // The window pixels vertices may touch under `map` (the whole window
    // without one).
    PixelBox BoxOf(const Vertex* first, const Vertex* end, const std::optional<VertexMap>& map) const;
    // Before a screen scene is drawn: limits drawing to what changed from the
    // frame the back buffer holds, when the scene was probed and that is small.
    void BeginPatch();
    // The one place the scene's drawing is done, right after it was kept:
    // `draw(box)` once, over the window; in a patched frame once in each box
    // of the patch that `reach` meets, scissored to it (a patch of one box
    // is scissored from its start).  The boxes are pairwise disjoint, so
    // every pixel of the patch is drawn once, as a whole frame draws it.
    // While patched frames are checked, `draw` also runs once unscissored
    // into the whole frame drawn apart (see CanDrawWholeFrame).
    template <class Draw>
    void DrawInBoxes(const PixelBox& reach, Draw&& draw);
    // Patched frames checked against whole ones: whether the whole frame
    // can be drawn apart from the patch (false turns the check off).
    bool CanDrawWholeFrame();
    // After a patched frame is drawn: compares the back buffer with the
    // whole frame, pixel by pixel, and reports the first difference.
    void CompareWithWholeFrame();
    // Scissors drawing to `box` of the window.
    void ScissorTo(const PixelBox& box);
    // Drawing goes to the whole frame (the window's front buffer),
    // unscissored; or back to the patch in its back buffer, scissored.
    void DrawIntoWholeFrame(bool whole);
    // After the screen scene: shows it (the patch, the whole back buffer or a
    // swap) and keeps its batches as the frame shown.
    void PresentScreen();
    // At most three quarters of the window: drawn as a patch, and after such
    // a change the next frame is probed to find its patch.
    static bool IsSmallChange(const DamageRegion& change, const PixelBox& window);
    // Keeps what the window showed of a frame presented.
    void NoteShown(const PixelBox* parts, std::size_t count);
    static bool OnClose();
    // Restores the current texture's binding after a resource operation that
    // bound another texture.
    void RebindCurrentTexture();
    // The window size in pixels, or the target's texture size.
    void SurfaceSize(int& width, int& height, int& world_width, int& world_height);

    // Batch (ogl_batch.cpp)
    void Flush(bool final);
    // One OpenGL draw of the batch's `count` primitives at `base`.
    void DrawBatch(const char* base, int count, unsigned program);
    void FlushIfAny()
    {
        if (batch_count_ != 0)
            Flush(false);
    }
    void LeaveVertexArrayMode();
    // While a frame is patched: the last kept quad batch's quads that reach
    // `box`, in their order, and how many (`kept`): the batch itself when
    // they all do, else those quads copied to `out`.  The batch stays as it
    // was made, for the next box.
    const Vertex* QuadsIn(const PixelBox& box, Vertex* out, std::uint32_t& kept) const;
    void SetBatchKind(int kind);
    void UseStateOf(unsigned long state);
    void UseTexture(const core::dynamic_interface<ITexture>& texture);
    void BindTexture(ITexture* texture);
    void ApplyAlphaFactor(Vertex* first, unsigned long count);
    // The batch programs of one texture target: the texel modulated by the
    // vertex colour, and the texel alone for batches whose vertices are all
    // opaque white (modulating by 1 changes nothing).
    struct BatchPrograms {
        unsigned modulated = 0;
        unsigned textured = 0;
    };
    // The batch programs (see ogl_batch.cpp): made once with the context, left
    // at 0 when the driver cannot make them; the fixed-function pipeline draws then.
    void CreateBatchProgram();
    void DestroyBatchProgram();
    // Whether the batch program draws what the fixed-function pipeline would
    // draw in the current state.
    bool BatchProgramApplies() const;
    // The programs for the bound texture's target; null without them.
    const BatchPrograms* BatchProgramsForTarget() const;
    // Batches `count` quads (4 x count vertices).  A single quad waits for a
    // full batch; an array flushes first when it would fill the batch.
    void BatchQuads(const Vertex* vertices, unsigned long count, const core::dynamic_interface<ITexture>& texture,
                    unsigned long state, bool is_array);

    // Render states (ogl_render_states.cpp)
    void ApplyFullState(const RenderState& state);
    void ApplyStateDifferences(const RenderState& next);
    void StateSwitch(unsigned capability, bool on);
    void CullSwitch(int mode);
    void BlendSwitch(int operation, int source, int destination);
    void AlphaSwitch(int function, int reference);
    void PollGlError(unsigned line);
    // Step 1 of every setter: whether `state` names the current record.
    bool AddressesCurrent(unsigned long state) const { return state == 0 || state == current_index_; }
    RenderState* StoredState(unsigned long state);

    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    GlContext context_ = nullptr;
    OglFramebufferFunctions framebuffer_;
    void (*blend_equation_)(unsigned mode) = nullptr;
    bool in_scene_ = false;
    int world_width_ = 1024;
    int world_height_ = 768;
    bool matrix_set_ = false;
    const ScreenTransform* screen_transform_ = &identity_transform_;
    ScreenTransform identity_transform_;
    ScreenTransform fit_transform_;
    WorldTransform world_transform_;
    int viewport_[4] = {0, 0, 1024, 768};
    Matrix4 matrices_[3];
    int bpp_ = 32;
    bool use_depth_buffer_ = false;
    bool depth_write_default_ = false;
    bool recreate_pending_ = false;
    int gamma_ = 0;
    float alpha_factor_ = 1.0f;

    unsigned long current_index_ = 1;
    RenderState current_state_;
    std::vector<RenderState> states_;

    core::dynamic_interface<ITarget> target_;
    COglTarget* ogl_target_ = nullptr;

    core::dynamic_interface<IVertexBuffer> batch_vertices_;
    core::dynamic_interface<IIndexBuffer> batch_indices_;
    Vertex* batch_base_ = nullptr;
    Vertex* batch_cursor_ = nullptr;
    bool vertex_array_mode_ = false;
    core::dynamic_interface<IVertexBuffer> array_vertices_;
    core::dynamic_interface<IIndexBuffer> array_indices_;
    unsigned long array_first_ = 0;
    core::dynamic_interface<IIndexBuffer> indices_in_use_;
    unsigned long batch_count_ = 0;
    int batch_kind_ = 2;
    core::dynamic_interface<ITexture> texture_;
    // Rectangle textures take texel coordinates: u and v of the current
    // texture's quads are scaled by its size.
    bool texture_is_rectangle_ = false;
    float texture_width_ = 1.0f;
    float texture_height_ = 1.0f;
    // The target BindTexture enabled for texture_ (0: texturing off).
    unsigned texture_target_ = 0;
    // Whether the texture environment OpenGL holds is GL_MODULATE (its default).
    bool texture_env_modulate_ = true;
    BatchPrograms texture_2d_programs_;
    BatchPrograms rectangle_programs_;
    bool batch_opaque_white_ = true;
    void (*use_program_)(unsigned program) = nullptr;
    void (*delete_program_)(unsigned program) = nullptr;
    // How many frames shown in a row drew the same batches.  A probe scene
    // draws nothing; `probe_unknown_` when it met drawing the batches cannot
    // follow.
    unsigned same_frames_ = 0;
    bool screen_scene_ = false;
    bool probing_ = false;
    bool probe_unknown_ = false;
    bool force_redraw_ = true;
    unsigned long presented_frames_ = 0;
    unsigned long repeated_frames_ = 0;
    // The batches of the screen scene in hand, of the probe of the frame in
    // hand (`probed_` when it was probed) and of the frame shown (none before
    // the first).  After a small change the frame is
    // shown by copying the back buffer, which keeps it whole
    // (`back_holds_shown_`); the next frame is probed and drawn only inside
    // its change (`patches_`, a few boxes, each scissored in turn), and only
    // those parts are copied.
    DrawnFrame scene_batches_;
    DrawnFrame probed_batches_;
    DrawnFrame shown_batches_;
    PixelBox window_box_;
    bool probed_ = false;
    // Whether the probe in hand may let its frame go undrawn.
    bool may_repeat_ = false;
    bool patching_allowed_ = true;
    bool last_change_small_ = false;
    bool back_holds_shown_ = false;
    bool patching_ = false;
    std::vector<PixelBox> patches_;
    std::size_t patch_limit_ = DamageRegion::kDefaultLimit;
    // A patch's quads reaching one of several boxes, drawn from here.
    std::vector<Vertex> patch_quads_;
    std::vector<WindowPart> window_parts_;
    unsigned long patched_frames_ = 0;
    // The check of patched frames (`checking_frame_`: the patch in hand is
    // checked).
    bool check_patched_frames_ = false;
    bool abort_on_difference_ = false;
    bool checking_frame_ = false;
    std::vector<unsigned char> patched_pixels_;
    std::vector<unsigned char> whole_pixels_;
    unsigned long checked_frames_ = 0;
    unsigned long differing_frames_ = 0;
    std::string last_difference_;
    unsigned long long shown_pixels_ = 0;
    std::vector<PixelBox> last_shown_parts_;
    // Counts drawing the batches cannot bound (vertex arrays, own matrices):
    // its key never repeats, so its frame is drawn whole.
    std::uint64_t unbounded_draws_ = 0;
    unsigned long draw_calls_ = 0;
    unsigned long program_draws_ = 0;

    GfxCallbackVector callbacks_;
    CGraphics3d* graphics3d_ = nullptr;
};

template <class Draw>
void COglGraphics::DrawInBoxes(const PixelBox& reach, Draw&& draw)
{
    if (!patching_) {
        draw(window_box_);
        return;
    }
    if (checking_frame_) {
        DrawIntoWholeFrame(true);
        draw(window_box_);
        DrawIntoWholeFrame(false);
    }
    for (const PixelBox& box : patches_) {
        if (Clip(box, reach).Empty())
            continue;
        if (patches_.size() > 1)
            ScissorTo(box);
        draw(box);
    }
}

} // namespace velmo::kernel_impl
