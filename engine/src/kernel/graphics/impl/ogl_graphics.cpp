// Creation, scenes, transforms, lights and resources of the OpenGL graphics
// service.  The batch is in ogl_batch.cpp, the render states in
// ogl_render_states.cpp.
#include "kernel/graphics/impl/ogl_graphics.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/graphics/impl/graphics3d.h"
#include "kernel/graphics/impl/ogl_buffer.h"
#include "kernel/graphics/impl/ogl_texture.h"
#include "kernel/log.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velmo::kernel_impl {
namespace {

ILog* Log()
{
    return kernel_log.is_available() ? kernel_log.get() : nullptr;
}

} // namespace

// Sets up the whole service in a fixed order: window and context first, then extensions, render
// state, batch buffers, callbacks and the 3D device. Any failure to get a window or a context is
// reported as a crash.
COglGraphics::COglGraphics(const IGraphicsManager::Ini& ini)
    : use_depth_buffer_(ini.use_depth_buffer),
      depth_write_default_(ini.depth_write_default),
      gamma_(ini.gamma_correction),
      states_(2)
{
    if (ILog* log = Log())
        log->Debug("Graphics system (Open GL) creating...");

    // Video modes 1 and 2 fix the world at 800 by 600; any other mode keeps the world size the
    // members start with.
    if (ini.video_mode == 1 || ini.video_mode == 2) {
        world_width_ = 800;
        world_height_ = 600;
    }

    if (!kernel_window.is_available() || kernel_window->GetHandle() == nullptr)
        VELMO_REPORT(crash, "Graphics system: can't create OpenGL context without a window.");
    window_ = static_cast<SDL_Window*>(kernel_window->GetHandle());

    // The fit transform is worked out against the fullscreen size. RecreateLostResources chooses
    // between it and the identity transform by whether the window is windowed.
    if (ini.keep_aspect_ratio)
        fit_transform_ = ComputeFitTransform(kernel_window->GetWidth(WS_FULLSCREEN),
                                             kernel_window->GetHeight(WS_FULLSCREEN), world_width_, world_height_);

    context_ = CreateGlContext(window_, use_depth_buffer_);
    if (context_ == nullptr) {
        const std::string text = std::string("Graphics system: can't create OpenGL context (") + SDL_GetError() + ").";
        VELMO_REPORT(crash, text);
    }

    LogGlInfo();

    // Render targets depend on this flag: CreateTarget returns an empty interface while it is
    // false.
    if (HasGlExtension("GL_EXT_framebuffer_object") && framebuffer_.Load(&GetGlProcAddress)) {
        framebuffer_.supported = true;
    } else {
        framebuffer_.supported = false;
        if (ILog* log = Log())
            log->Error("Frame buffer object is not supported.");
    }

    // The core entry point is tried before the EXT one. If both lookups fail, blend_equation_ ends
    // up null and only an error is logged.
    if (HasGlExtension("GL_EXT_blend_equation_separate")) {
        void* entry = GetGlProcAddress("glBlendEquation");
        if (entry == nullptr)
            entry = GetGlProcAddress("glBlendEquationEXT");
        blend_equation_ = reinterpret_cast<void (*)(unsigned)>(entry);
    }
    if (blend_equation_ == nullptr) {
        if (ILog* log = Log())
            log->Error("Blend operation p_extension is not supported.");
    }

    // states_ starts with two entries from its constructor. Slot 1 receives the state that was
    // just applied, and current_index_ points at it.
    states_.reserve(10);
    current_state_.z_write = depth_write_default_;
    current_state_.normalize = true;
    ApplyFullState(current_state_);
    states_[1] = current_state_;
    CreateBatchProgram();
    current_index_ = 1;

    ResetWorldTransform();
    viewport_[0] = viewport_[1] = 0;
    viewport_[2] = world_width_;
    viewport_[3] = world_height_;

    KeepFreedMemoryForReuse();
    // Each quad takes four vertices and six indices, so the index buffer holds kMaxQuads * 6
    // entries. Its contents are written by RecreateLostResources below.
    batch_vertices_ = CreateOglVertexBuffer(kBatchVertices, sizeof(Vertex));
    batch_indices_ = CreateOglIndexBuffer(static_cast<unsigned>(kMaxQuads * 6));
    indices_in_use_ = batch_indices_;

    // Called here to fill the index buffer and choose the screen transform and projection for the
    // first time, not because anything was lost.
    RecreateLostResources();

    if (kernel_window_internal.is_available()) {
        kernel_window_internal->SetCallback(WCB_MODE_SWITCHED, &COglGraphics::OnModeSwitched);
        kernel_window_internal->SetCallback(WCB_CLOSE, &COglGraphics::OnClose);
    }
    SDL_AddEventWatch(&COglGraphics::OnWindowEvent, this);

    // Any non-empty value other than "0" turns checking on. CheckPatchedFrames clears
    // abort_on_difference_, so the flag has to be set after that call.
    if (const char* check = std::getenv("VELMO_CHECK_PATCHED_FRAMES");
        check != nullptr && check[0] != '\0' && std::strcmp(check, "0") != 0) {
        CheckPatchedFrames(true);
        abort_on_difference_ = true;
    }

    // The 3D device makes its resources through the working service.
    initialised_ = true;
    // initialised_ must already be true here, because every resource factory below returns an
    // empty interface while it is false.
    graphics3d_ = new CGraphics3d(world_width_, world_height_, bpp_, this);
}

// Tears down in roughly the reverse of construction. The event watch is removed first so that no
// SDL event reaches a half-destroyed object, and the 3D device goes while the context is still
// alive.
COglGraphics::~COglGraphics()
{
    if (ILog* log = Log())
        log->Debug("Graphics system (Open GL) destroying...");
    SDL_DelEventWatch(&COglGraphics::OnWindowEvent, this);
    delete graphics3d_;
    graphics3d_ = nullptr;

    batch_base_ = batch_cursor_ = nullptr;
    // abort_on_difference_ is only true when the environment variable was set in the constructor
    // and no later CheckPatchedFrames call cleared it.
    if (abort_on_difference_) {
        // A difference ended the program: every frame checked was the same.
        const std::string summary =
            "Patched frames checked: " + std::to_string(checked_frames_) + ", none differed.";
        if (ILog* log = Log())
            log->Info("%s", summary.c_str());
        std::fprintf(stderr, "%s\n", summary.c_str());
    }
    DestroyBatchProgram();
    ReleaseOglResources();
    DestroyGlContext(context_);
    context_ = nullptr;
    initialised_ = false;

    if (kernel_window_internal.is_available()) {
        kernel_window_internal->OffCallback(WCB_MODE_SWITCHED, &COglGraphics::OnModeSwitched);
        kernel_window_internal->OffCallback(WCB_CLOSE, &COglGraphics::OnClose);
    }
}

// Writes the driver strings and limits to the log. Nothing is queried when no log is available.
void COglGraphics::LogGlInfo()
{
    ILog* log = Log();
    if (log == nullptr)
        return;
    // glGetString can return null, for example without a current context, so a null result is
    // printed as an empty string.
    auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return value != nullptr ? value : "";
    };
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    log->Write(ILog::color_blue, true, "Openg GL info:");
    log->Write(ILog::color_blue, true, "Vendor: %s", text(GL_VENDOR));
    log->Write(ILog::color_blue, false, "Renderer: %s", text(GL_RENDERER));
    log->Write(ILog::color_blue, false, "Version: %s", text(GL_VERSION));
    log->Write(ILog::color_blue, false, "Video RAM: %ld Mb", static_cast<long>(GetVideoMemoryMb()));
    log->Write(ILog::color_blue, false, "Texture size: %i x %i max", max_texture, max_texture);
    log->Write(ILog::color_blue, false, "Video mode: %d x %d", world_width_, world_height_);
}

core::static_interface<IGraphics> COglGraphics::GetGraphics()
{
    return core::interface_of<IGraphics>(this);
}

core::static_interface<IGraphicsInternal> COglGraphics::GetGraphicsInternal()
{
    return core::interface_of<IGraphicsInternal>(this);
}

core::static_interface<IGraphics3d> COglGraphics::GetGraphics3d()
{
    return core::static_interface<IGraphics3d>(graphics3d_, this);
}

// Only the restored callback kind is accepted. It is the list that RecreateLostResources calls
// after rebuilding state.
void COglGraphics::SetCallback(int kind, bool (*callback)())
{
    if (kind != GCB_RESTORED) {
        if (ILog* log = Log())
            log->Error("COglGraphics: try set unrecognized callback.");
        return;
    }
    callbacks_.Add(callback);
}

void COglGraphics::OffCallback(int kind, bool (*callback)())
{
    if (kind != GCB_RESTORED) {
        if (ILog* log = Log())
            log->Error("COglGraphics: try set unrecognized callback.");
        return;
    }
    callbacks_.Remove(callback);
}

// Runs from SDL's event watch, possibly before the event queue is read. Marking a forced redraw
// stops the next frame from being skipped by a probe or patched from a back buffer that no longer
// matches the window.
int COglGraphics::OnWindowEvent(void* graphics, SDL_Event* event)
{
    // A window shown again or resized holds no frame of ours.
    if (event->type == SDL_WINDOWEVENT &&
        (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
         event->window.event == SDL_WINDOWEVENT_SHOWN || event->window.event == SDL_WINDOWEVENT_RESTORED))
        static_cast<COglGraphics*>(graphics)->ForceRedraw();
    return 1;
}

void COglGraphics::KeepBatch(const DrawnBatch& batch)
{
    scene_batches_.batches.push_back(batch);
}

// Records a run of quads as one batch whose parts hash and bound four vertices each. For example,
// 10 vertices give two parts; the last two vertices are ignored.
void COglGraphics::KeepQuadBatch(std::uint64_t setting, const Vertex* first, const Vertex* end)
{
    DrawnBatch batch;
    batch.setting = setting;
    batch.first_part = static_cast<std::uint32_t>(scene_batches_.parts.size());
    std::uint64_t key = setting;
    const std::optional<VertexMap> map = CurrentVertexMap();
    for (const Vertex* quad = first; quad + 4 <= end; quad += 4) {
        const DrawnBatch part{MixBytes(kHashStart, quad, 4 * sizeof(Vertex)), BoxOf(quad, quad + 4, map)};
        // The batch key folds in every part key in order, so reordering quads changes the key even
        // when the same quads are drawn.
        key = Mix(key, part.key);
        // The batch box grows to cover every quad. With no vertex map, every part box is the whole
        // window, and so is the union.
        batch.box = Union(batch.box, part.box);
        scene_batches_.parts.push_back(part);
    }
    batch.parts = static_cast<std::uint32_t>(scene_batches_.parts.size()) - batch.first_part;
    batch.key = key;
    KeepBatch(batch);
}

PixelBox COglGraphics::WindowBox() const
{
    return window_box_;
}

// Returns the affine map from batch vertices to window pixels. When no map is returned, BoxOf
// treats every quad as covering the whole window.
std::optional<VertexMap> COglGraphics::CurrentVertexMap() const
{
    // Own matrices or a viewport of its own: not followed here.
    const bool whole_viewport = viewport_[0] == 0 && viewport_[1] == 0 && viewport_[2] == world_width_ &&
                                viewport_[3] == world_height_;
    if (matrix_set_ || !whole_viewport)
        return std::nullopt;
    const PixelBox window = WindowBox();
    return VertexToWindow(*screen_transform_, world_transform_, window.right, window.bottom, world_width_,
                          world_height_);
}

// Bounds vertices in window pixels. For each output axis it adds the smaller and larger products
// separately. For example, with a=2, b=0, e=10 and x from 0 to 5, x0 is 10 and x1 is 20. After the
// margin the box runs from 8 to 22.
PixelBox COglGraphics::BoxOf(const Vertex* first, const Vertex* end, const std::optional<VertexMap>& map) const
{
    const PixelBox window = WindowBox();
    if (!map || first == end)
        return window;
    float left = first->x, top = first->y, right = left, bottom = top;
    for (const Vertex* v = first + 1; v < end; ++v) {
        left = std::min(left, v->x);
        right = std::max(right, v->x);
        top = std::min(top, v->y);
        bottom = std::max(bottom, v->y);
    }
    // An affine map takes a box's extremes at its corners.
    const VertexMap& m = *map;
    const float x0 = m.e + std::min(m.a * left, m.a * right) + std::min(m.b * top, m.b * bottom);
    const float x1 = m.e + std::max(m.a * left, m.a * right) + std::max(m.b * top, m.b * bottom);
    const float y0 = m.f + std::min(m.c * left, m.c * right) + std::min(m.d * top, m.d * bottom);
    const float y1 = m.f + std::max(m.c * left, m.c * right) + std::max(m.d * top, m.d * bottom);
    // A NaN compares unequal to itself, so a NaN coordinate anywhere makes the quad count as the
    // whole window.
    if (!(x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)) // not a number
        return window;
    // Two pixels more each way: lines have width, filtering reaches past
    // the edge texel, and rounding may go either way.
    constexpr float margin = 2.0f;
    // Clamping to a million keeps the float-to-int casts in range for huge or infinite
    // coordinates.
    const float limit = 1e6f;
    const PixelBox box{static_cast<int>(std::floor(std::max(x0 - margin, -limit))),
                       static_cast<int>(std::floor(std::max(y0 - margin, -limit))),
                       static_cast<int>(std::ceil(std::min(x1 + margin, limit))),
                       static_cast<int>(std::ceil(std::min(y1 + margin, limit)))};
    return Clip(box, window);
}

// Decides whether the coming screen scene may draw only where the probed frame differs from the
// shown one. The back buffer must still hold the shown frame, and the change must be small.
void COglGraphics::BeginPatch()
{
    patching_ = false;
    // Patching needs a probe of this frame, patching to be allowed, no forced redraw, and a back
    // buffer that still holds the frame last shown.
    if (!probed_ || !patching_allowed_ || force_redraw_ || !back_holds_shown_)
        return;
    const PixelBox window = WindowBox();
    DamageRegion damage = FrameDamage(shown_batches_, probed_batches_, patch_limit_);
    damage.ClipTo(window);
    if (!IsSmallChange(damage, window))
        return;
    patching_ = true;
    patches_ = damage.Boxes();
    // Each pixel of the patch is drawn in one box only.
    assert(PairwiseDisjoint(patches_));
    // The check needs a separate front buffer. CanDrawWholeFrame turns checking off for good when
    // there is none.
    checking_frame_ = check_patched_frames_ && CanDrawWholeFrame();
    glEnable(GL_SCISSOR_TEST);
    // One box is scissored to once; several each before every draw, and
    // none scissors everything away.
    ScissorTo(patches_.size() == 1 ? patches_.front() : PixelBox{});
}

// Window boxes count rows from the top, but glScissor counts from the bottom. For a window 600
// high, a box with top 100 and bottom 150 becomes y 450 with height 50.
void COglGraphics::ScissorTo(const PixelBox& box)
{
    if (box.Empty()) {
        glScissor(0, 0, 0, 0);
        return;
    }
    glScissor(box.left, window_box_.bottom - box.bottom, box.right - box.left, box.bottom - box.top);
}

// With whole set, drawing goes unscissored into the front buffer, which gives the full frame to
// compare with. Otherwise it goes scissored into the back buffer, where the patch is built.
void COglGraphics::DrawIntoWholeFrame(bool whole)
{
    glDrawBuffer(whole ? GL_FRONT : GL_BACK);
    if (whole)
        glDisable(GL_SCISSOR_TEST);
    else
        glEnable(GL_SCISSOR_TEST);
}

void COglGraphics::CheckPatchedFrames(bool check)
{
    check_patched_frames_ = check;
    abort_on_difference_ = false;
}

bool COglGraphics::CanDrawWholeFrame()
{
    // The whole frame goes to the window's front buffer: a surface of the
    // window's own kind, which the driver rasterises and samples as it does
    // the back buffer.  (A framebuffer object of the same size is drawn the
    // other way up, and textures sampled at texel edges there land a texel
    // apart: it cannot be compared pixel for pixel.)  What the front buffer
    // showed is shown again when the patch is copied over it; if the patch
    // differed, the window shows the whole frame outside its boxes.
    GLboolean double_buffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    if (double_buffered == GL_TRUE)
        return true;
    if (ILog* log = Log())
        log->Error("Patched frames are not checked: the window has no front buffer apart from its back buffer.");
    check_patched_frames_ = false;
    return false;
}

// Reads back both buffers as RGBA bytes and compares them pixel by pixel. Only the first differing
// pixel is reported, together with the patch box it falls in, if any.
void COglGraphics::CompareWithWholeFrame()
{
    const int width = window_box_.right, height = window_box_.bottom;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    patched_pixels_.resize(size);
    whole_pixels_.resize(size);
    // A pack alignment of 1 keeps the rows tightly packed at width*4 bytes. The default of 4 is
    // restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, patched_pixels_.data());
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, whole_pixels_.data());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ++checked_frames_;
    // The colours the window shows; its alpha is not shown.
    std::size_t differing = 0, first = 0;
    for (std::size_t p = 0; p < size; p += 4)
        if (std::memcmp(&patched_pixels_[p], &whole_pixels_[p], 3) != 0 && differing++ == 0)
            first = p;
    if (differing == 0)
        return;
    ++differing_frames_;
    // Rows come from the bottom up; boxes are from the top down.
    const int x = static_cast<int>(first / 4 % static_cast<std::size_t>(width));
    // For example, at width 800 an offset of 4*(800*10+5) gives x 5 and row 10 from the bottom.
    // That becomes y height-11 counted from the top.
    const int y = height - 1 - static_cast<int>(first / 4 / static_cast<std::size_t>(width));
    const auto text = [](const PixelBox& box) {
        return std::to_string(box.left) + "," + std::to_string(box.top) + " - " + std::to_string(box.right) + "," +
               std::to_string(box.bottom);
    };
    std::string box = "outside every box";
    std::string boxes;
    for (const PixelBox& patch : patches_) {
        if (x >= patch.left && x < patch.right && y >= patch.top && y < patch.bottom)
            box = "in the box " + text(patch);
        boxes += " " + text(patch) + ";";
    }
    const auto colour = [](const unsigned char* p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    last_difference_ = "Patched frame " + std::to_string(presented_frames_ + 1) + " differs from the whole frame: " +
                       std::to_string(differing) + " pixels, the first at " + std::to_string(x) + "," +
                       std::to_string(y) + " " + box + " (" + colour(&patched_pixels_[first]) +
                       " where the whole frame has " + colour(&whole_pixels_[first]) + "); its boxes:" + boxes;
    if (ILog* log = Log())
        log->Error("%s", last_difference_.c_str());
    // With abort on, the first difference ends the program. This is why the destructor's summary
    // can say that no frame differed.
    if (abort_on_difference_) {
        std::fprintf(stderr, "%s\n", last_difference_.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

// Keeps the boxes of the latest presentation and adds their areas to a running pixel total.
void COglGraphics::NoteShown(const PixelBox* parts, std::size_t count)
{
    last_shown_parts_.assign(parts, parts + count);
    for (std::size_t i = 0; i < count; ++i)
        shown_pixels_ += static_cast<unsigned long long>(parts[i].Area());
}

// Shows the finished screen frame. A patched frame copies its boxes to the window. Otherwise the
// whole frame is copied or flushed, and the result decides whether the back buffer can seed the
// next patch.
void COglGraphics::PresentScreen()
{
    const PixelBox window = WindowBox();
    if (patching_) {
        glDisable(GL_SCISSOR_TEST);
        if (checking_frame_)
            CompareWithWholeFrame();
        checking_frame_ = false;
        patching_ = false;
        ++patched_frames_;
        window_parts_.clear();
        for (const PixelBox& box : patches_)
            window_parts_.push_back(
                {box.left, window.bottom - box.bottom, box.right - box.left, box.bottom - box.top});
        ShowParts(window_parts_.data(), window_parts_.size());
        NoteShown(patches_.data(), patches_.size());
        // The scene drew other than its probe: what it drew outside the
        // patch is in neither buffer, so the next frame is drawn whole.
        const bool as_probed = scene_batches_ == probed_batches_;
        back_holds_shown_ = as_probed;
        last_change_small_ = as_probed;
    } else {
        // While the screen changes little, frames are shown by copying the
        // back buffer, which then keeps the frame to patch the next one on;
        // a swap leaves it undefined.
        // (A frame shown holds a batch at least: no batches, none shown yet.)
        const bool shown_before = !shown_batches_.batches.empty();
        if (shown_before) {
            DamageRegion damage = FrameDamage(shown_batches_, scene_batches_, patch_limit_);
            damage.ClipTo(window);
            last_change_small_ = IsSmallChange(damage, window);
        } else {
            last_change_small_ = false;
        }
        back_holds_shown_ =
            last_change_small_ && patching_allowed_ && ShowPart(0, 0, window.right, window.bottom);
        if (!back_holds_shown_)
            FlushGlContext(window_);
        NoteShown(&window, 1);
    }
    probed_ = false;
    // The frame just drawn becomes the shown one. The old shown list is cleared and reused as the
    // next scene's list.
    std::swap(shown_batches_, scene_batches_);
    scene_batches_.Clear();
}

// A change is small when it covers at most three quarters of the window. For a window of 800 by
// 600, that is 480000 pixels, so up to 360000.
bool COglGraphics::IsSmallChange(const DamageRegion& change, const PixelBox& window)
{
    return change.Area() * 4 <= window.Area() * 3;
}

// Starts a scene that only records batches and draws nothing: Clear returns early, and EndScene
// keeps the batches as probed ones. It returns false when a probe could neither skip the frame nor
// help patch it.
bool COglGraphics::BeginProbe()
{
    // Three frames the same: both buffers of the window hold that picture,
    // so a fourth like them need not be drawn.  After a small change the
    // probe also tells where the next frame differs, to draw only there.
    constexpr unsigned frames_before_repeating = 2;
    if (!initialised_ || in_scene_ || force_redraw_)
        return false;
    // same_frames_ reaches 2 after the third identical presented frame, since the first one starts
    // it at 0.
    may_repeat_ = same_frames_ >= frames_before_repeating;
    const bool may_patch = patching_allowed_ && back_holds_shown_ && last_change_small_;
    if (!may_repeat_ && !may_patch)
        return false;
    probing_ = true;
    probe_unknown_ = false;
    return true;
}

// Returns true when the probed frame can be skipped entirely. On false, probed_ stays set by
// EndScene, so the full draw that follows can be patched against the probe.
bool COglGraphics::EndProbe()
{
    if (!probing_)
        return false;
    probing_ = false;
    const bool same = !probe_unknown_ && !force_redraw_ && probed_batches_ == shown_batches_;
    if (!same)
        same_frames_ = 0;
    // Shown by copying, the frame is in both buffers already.
    if (same && (may_repeat_ || back_holds_shown_)) {
        // Clearing probed_ stops a later BeginPatch from using a probe that was never drawn.
        ++repeated_frames_;
        probed_ = false;
        return true;
    }
    return false;
}

// same_frames_ is reset as well, so no frame is repeated until identical frames have built up
// again.
void COglGraphics::ForceRedraw()
{
    force_redraw_ = true;
    same_frames_ = 0;
}

// Static because the window service calls it without an object; the instance comes from the
// singleton set in CreateGraphicsManager. Inside a scene, the rebuild waits until EndScene.
bool COglGraphics::OnModeSwitched()
{
    if (COglGraphics* graphics = Instance()) {
        if (graphics->in_scene_)
            graphics->recreate_pending_ = true;
        else
            graphics->RecreateLostResources();
    }
    return true;
}

bool COglGraphics::OnClose()
{
    return true;
}

// Rebuilds what depends on the window mode: the quad index pattern, the screen transform and both
// matrices. Then it calls the restored callbacks.
void COglGraphics::RecreateLostResources()
{
    if (ILog* log = Log())
        log->Debug("Recreate lost resources...");
    // Targets and buffers live in memory or in a context that survives a mode
    // switch here: nothing of them needs recreating.
    auto* indices = batch_indices_ ? static_cast<std::uint16_t*>(batch_indices_->Lock(0)) : nullptr;
    if (indices == nullptr) {
        VELMO_REPORT(crash, "Can't lock ogl index buffer");
        return;
    }
    // Quad q uses vertices 4q to 4q+3 as the two triangles (0,1,2) and (2,3,0). For example, quad
    // 2 gives 8,9,10,10,11,8.
    for (unsigned long quad = 0; quad < kMaxQuads; ++quad) {
        const auto base = static_cast<std::uint16_t>(quad * 4);
        std::uint16_t* out = indices + quad * 6;
        out[0] = base;
        out[1] = static_cast<std::uint16_t>(base + 1);
        out[2] = static_cast<std::uint16_t>(base + 2);
        out[3] = static_cast<std::uint16_t>(base + 2);
        out[4] = static_cast<std::uint16_t>(base + 3);
        out[5] = base;
    }
    batch_indices_->Unlock();
    indices_in_use_ = batch_indices_;

    const bool windowed = !kernel_window.is_available() || kernel_window->IsWindowed();
    // A fullscreen window uses the fit transform computed in the constructor; a windowed one draws
    // without it.
    screen_transform_ = windowed ? &identity_transform_ : &fit_transform_;
    ApplyModelView();
    Apply2dProjection();

    if (!callbacks_.IsEmpty())
        callbacks_.Call();
}

unsigned COglGraphics::GetVideoMemory()
{
    return GetVideoMemoryMb();
}

// Falls back to the world size as the window size when no window service is available, so the
// mapping then only applies the screen transform.
core::point2<float> COglGraphics::ScreenToWorld(const core::point2<float>& screen)
{
    const int width = kernel_window.is_available() ? kernel_window->GetWidth(WS_CURRENT) : world_width_;
    const int height = kernel_window.is_available() ? kernel_window->GetHeight(WS_CURRENT) : world_height_;
    return kernel_impl::ScreenToWorld(*screen_transform_, width, height, world_width_, world_height_, screen);
}

core::point2<float> COglGraphics::WorldToScreen(const core::point2<float>& world)
{
    const int width = kernel_window.is_available() ? kernel_window->GetWidth(WS_CURRENT) : world_width_;
    const int height = kernel_window.is_available() ? kernel_window->GetHeight(WS_CURRENT) : world_height_;
    return kernel_impl::WorldToScreen(*screen_transform_, width, height, world_width_, world_height_, world);
}

void COglGraphics::SetGamma(int gamma)
{
    if (initialised_)
        gamma_ = gamma;
}

// The screen transform applies only when drawing to the window. A render target gets a plain
// projection over the current viewport.
void COglGraphics::Apply2dProjection()
{
    const Matrix4 projection =
        Projection2d(ogl_target_ == nullptr ? screen_transform_ : nullptr, static_cast<float>(viewport_[0]),
                     static_cast<float>(viewport_[1]), static_cast<float>(viewport_[2]),
                     static_cast<float>(viewport_[3]));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
}

void COglGraphics::ApplyModelView()
{
    const Matrix4 model_view = ModelView2d(world_transform_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(model_view.m);
}

void COglGraphics::ResetWorldTransform()
{
    world_transform_ = WorldTransform();
}

// A render target sets both its pixel size and its world size. The window reports its current
// pixel size against the fixed world size.
void COglGraphics::SurfaceSize(int& width, int& height, int& world_width, int& world_height)
{
    if (ogl_target_ != nullptr) {
        width = world_width = static_cast<int>(ogl_target_->GetWidth());
        height = world_height = static_cast<int>(ogl_target_->GetHeight());
        return;
    }
    width = kernel_window.is_available() ? kernel_window->GetWidth(WS_CURRENT) : world_width_;
    height = kernel_window.is_available() ? kernel_window->GetHeight(WS_CURRENT) : world_height_;
    world_width = world_width_;
    world_height = world_height_;
}

// Starts drawing to the given target, or to the window when the target is not an OpenGL target.
// Screen scenes reset the batch record and take the window box from the drawable size.
void COglGraphics::BeginScene(const core::dynamic_interface<ITarget>& target)
{
    if (!initialised_)
        return;
    if (in_scene_) {
        if (ILog* log = Log())
            log->Warning("Warning: scene is already being rendered.");
        return;
    }
    in_scene_ = true;
    COglTarget* next = AsOglTarget(target);
    if (next != ogl_target_) {
        target_ = next != nullptr ? target : core::dynamic_interface<ITarget>();
        ogl_target_ = next;
    }
    matrix_set_ = false;
    screen_scene_ = ogl_target_ == nullptr;
    if (screen_scene_) {
        scene_batches_.Clear();
        int width = world_width_, height = world_height_;
        if (window_ != nullptr)
            SDL_GL_GetDrawableSize(window_, &width, &height);
        window_box_ = {0, 0, width, height};
    } else {
        // Drawing into a target changes a texture that later screen frames may sample.
        // NoteTextureChange feeds the TextureChanges key kept in EndScene.
        NoteTextureChange();
    }
    if (ogl_target_ != nullptr)
        ogl_target_->Bind();
    // Every scene starts with texturing off, whatever the last one drew with:
    // an untextured primitive must not meet a texture still enabled.
    texture_.reset();
    BindTexture(nullptr);
    // A zero size resets the viewport to the whole surface and reapplies the projection for the
    // new target.
    SetViewport(0, 0, 0, 0);
    ResetWorldTransform();
    Apply2dProjection();
    ApplyModelView();

    // Patching is decided only after the viewport and matrices are set, because the scissor it
    // enables applies to the first draw.
    if (screen_scene_ && !probing_)
        BeginPatch();
    // The batch stays locked for the whole scene. EndScene does nothing while batch_base_ is null.
    batch_base_ = batch_cursor_ = static_cast<Vertex*>(batch_vertices_->Lock(0));
}

void COglGraphics::Clear(unsigned color, unsigned flags)
{
    if (!initialised_)
        return;
    // The key depends only on the colour and flags, so identical clears in two frames compare
    // equal.
    if (screen_scene_)
        KeepBatch({Mix(Mix(kHashStart, color), flags), WindowBox()});
    if (probing_)
        return;
    const bool depth = ogl_target_ != nullptr ? ogl_target_->HasDepth() : use_depth_buffer_;
    glClearDepth(1.0);
    // The colour is read with red in the low byte and alpha in the high byte. For example,
    // 0xFF0000FF is opaque red.
    glClearColor(static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    GLbitfield mask = 0;
    if ((flags & CLEAR_COLOR) != 0)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & CLEAR_DEPTH) != 0 && depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    // glClear on depth honours the depth mask, so writing is turned on for the clear and the
    // current state's mask is restored afterwards.
    if (depth)
        glDepthMask(GL_TRUE);
    if (mask != 0)
        DrawInBoxes(WindowBox(), [mask](const PixelBox&) { glClear(mask); });
    if (depth)
        glDepthMask(current_state_.depth_mask ? GL_TRUE : GL_FALSE);
}

// Flushes the batch and finishes the scene. A probing screen scene keeps its batches as the probe;
// any other screen scene is presented and counted toward the run of identical frames.
void COglGraphics::EndScene()
{
    if (!initialised_ || batch_base_ == nullptr)
        return;
    Flush(true);
    if (ogl_target_ != nullptr) {
        ogl_target_->Unbind();
    } else {
        // A texture drawn from changed its pixels: the whole window may differ.
        KeepBatch({TextureChanges(), WindowBox()});
        if (probing_) {
            std::swap(probed_batches_, scene_batches_);
            probed_ = true;
        } else {
            // Compared before PresentScreen swaps the lists, so scene_batches_ still holds this
            // frame.
            const bool same = !force_redraw_ && scene_batches_ == shown_batches_;
            force_redraw_ = false;
            PresentScreen();
            ++presented_frames_;
            same_frames_ = same ? same_frames_ + 1 : 0;
        }
    }
    screen_scene_ = false;
    in_scene_ = false;
    // A mode switch during the scene was deferred until this point, where no batch is locked.
    if (recreate_pending_) {
        RecreateLostResources();
        recreate_pending_ = false;
    }
}

// Takes a viewport in world units with y running down. It clips the viewport to the world and
// converts it to bottom-up surface pixels. Any pending batch is flushed first, since it was queued
// for the old viewport.
void COglGraphics::SetViewport(int x, int y, int width, int height)
{
    if (!initialised_)
        return;
    FlushIfAny();
    int surface_width = 0, surface_height = 0, world_width = 0, world_height = 0;
    SurfaceSize(surface_width, surface_height, world_width, world_height);

    // A zero width or height means the whole surface.
    if (width == 0 || height == 0) {
        glViewport(0, 0, surface_width, surface_height);
        viewport_[0] = viewport_[1] = 0;
        viewport_[2] = world_width;
        viewport_[3] = world_height;
        Apply2dProjection();
    } else {
        // Clipping a negative origin shrinks the size. For example, x -10 with width 100 gives x0
        // 0 and width 90; x 750 with width 100 in an 800-wide world gives width 50.
        const int x0 = x > 0 ? x : 0;
        const int y0 = y > 0 ? y : 0;
        int clipped_width = width + (x < 0 ? x : 0);
        int clipped_height = height + (y < 0 ? y : 0);
        if (x0 + clipped_width > world_width)
            clipped_width = world_width - x0;
        if (y0 + clipped_height > world_height)
            clipped_height = world_height - y0;

        const float sw = static_cast<float>(surface_width) / static_cast<float>(world_width);
        const float sh = static_cast<float>(surface_height) / static_cast<float>(world_height);
        float px = 0, py = 0, pw = 0, ph = 0;
        if (ogl_target_ != nullptr) {
            px = static_cast<float>(x0) * sw;
            py = static_cast<float>(y0) * sh;
            pw = static_cast<float>(clipped_width) * sw;
            ph = static_cast<float>(clipped_height) * sh;
        } else {
            const ScreenTransform& t = *screen_transform_;
            px = (static_cast<float>(x0) * t.scale_x + t.offset_x) * sw;
            py = (static_cast<float>(y0) * t.scale_y + t.offset_y) * sh;
            pw = static_cast<float>(clipped_width) * sw * t.scale_x;
            ph = static_cast<float>(clipped_height) * sh * t.scale_y;
        }
        // Values are rounded to the nearest pixel, and negative sizes are clamped to zero before
        // glViewport.
        const int ipx = static_cast<int>(px + 0.5f);
        const int ipy = static_cast<int>(py + 0.5f);
        const int ipw = static_cast<int>(pw + 0.5f);
        const int iph = static_cast<int>(ph + 0.5f);
        glViewport(ipx, surface_height - iph - ipy, ipw > 0 ? ipw : 0, iph > 0 ? iph : 0);
        viewport_[0] = x0;
        viewport_[1] = y0;
        viewport_[2] = clipped_width;
        viewport_[3] = clipped_height;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped so that y grows downward, as in world coordinates.
        glOrtho(x0, x0 + clipped_width, y0 + clipped_height, y0, 1, -1);
    }
    // After SetMatrix, the model-view matrix was replaced. A viewport change therefore restores
    // the world transform and clears the flag.
    if (matrix_set_) {
        ApplyModelView();
        matrix_set_ = false;
    }
}

// Sets the 2D world transform. A zero scale on either axis resets it to the default transform
// instead.
void COglGraphics::SetWorldTransform(float center_x, float center_y, float offset_x, float offset_y, float angle,
                                     float scale_x, float scale_y)
{
    if (!initialised_)
        return;
    if (in_scene_)
        FlushIfAny();
    if (scale_x == 0.0f || scale_y == 0.0f) {
        ResetWorldTransform();
    } else {
        world_transform_.center_x = center_x;
        world_transform_.center_y = center_y;
        world_transform_.offset_x = offset_x;
        world_transform_.offset_y = offset_y;
        world_transform_.angle = angle;
        world_transform_.scale_x = scale_x;
        world_transform_.scale_y = scale_y;
    }
    ApplyModelView();
    // SetMatrix may have replaced the projection as well, so it is rebuilt and the flag cleared.
    if (matrix_set_) {
        Apply2dProjection();
        matrix_set_ = false;
    }
}

// Takes caller matrices 1 to 3. Matrices 1 and 2 are multiplied into the model-view matrix, and
// matrix 3 becomes the projection. Other indices are ignored.
void COglGraphics::SetMatrix(int index, const Matrix4& matrix)
{
    if (index < 1 || index > 3)
        return;
    FlushIfAny();
    if (screen_scene_)
        KeepBatch({Mix(Mix(Mix(kHashStart, index), matrix), ++unbounded_draws_), WindowBox()});
    matrix_set_ = true;
    Matrix4& stored = matrices_[index - 1];
    stored = matrix;
    if (index == 3) {
        stored.m[12] = -stored.m[12];
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(stored.m);
    } else {
        glMatrixMode(GL_MODELVIEW);
        // The model-view matrix is rebuilt from both stored matrices every time, so setting one
        // keeps the other in effect.
        glLoadMatrixf(matrices_[0].m);
        glMultMatrixf(matrices_[1].m);
    }
}

// Clamped to the range 0 to 1. For example, 1.5 becomes 1 and -0.2 becomes 0.
void COglGraphics::SetAlphaFactor(float factor)
{
    alpha_factor_ = factor < 0.0f ? 0.0f : factor > 1.0f ? 1.0f : factor;
}

// Configures one of the eight fixed-function lights and enables it. Numbers outside 0 to 7 are
// ignored. OpenGL transforms the position by the model-view matrix current at this call.
void COglGraphics::SetLight(const Light& light, int number)
{
    if (number < 0 || number >= 8)
        return;
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(number);
    glLightfv(id, GL_AMBIENT, light.ambient);
    glLightfv(id, GL_DIFFUSE, light.diffuse);
    glLightfv(id, GL_SPECULAR, light.specular);
    switch (light.type) {
    case LIGHT_POINT: {
        const GLfloat position[4] = {light.x, light.y, light.z, 1.0f};
        glLightfv(id, GL_POSITION, position);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        // A cutoff of 180 is OpenGL's value for a light with no spot cone.
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        break;
    }
    case LIGHT_SPOT: {
        const GLfloat direction[4] = {light.dx, light.dy, light.dz, 0.0f};
        const GLfloat position[4] = {light.x, light.y, light.z, 1.0f};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        glLightfv(id, GL_POSITION, position);
        glLightf(id, GL_SPOT_CUTOFF, light.outer_cone);
        glLightf(id, GL_SPOT_EXPONENT, light.falloff);
        break;
    }
    case LIGHT_DIRECTIONAL: {
        // A w of 0 makes the position a direction. OpenGL expects the direction toward the light,
        // hence the negation.
        const GLfloat position[4] = {-light.dx, -light.dy, -light.dz, 0.0f};
        glLightfv(id, GL_POSITION, position);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        break;
    }
    default:
        break;
    }
    glLightf(id, GL_CONSTANT_ATTENUATION, light.attenuation_constant);
    glLightf(id, GL_LINEAR_ATTENUATION, light.attenuation_linear);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation_quadratic);
    glEnable(id);
}

void COglGraphics::DisableLight(int number)
{
    if (number >= 0 && number < 8)
        glDisable(GL_LIGHT0 + static_cast<GLenum>(number));
}

// ---- resources ----

void COglGraphics::RebindCurrentTexture()
{
    if (texture_)
        BindTexture(texture_.get());
}

core::dynamic_interface<ITexture> COglGraphics::CreateTexture(int width, int height)
{
    if (!initialised_)
        return {};
    // Queued quads are drawn first, so they are not affected by state changed while the texture is
    // created.
    FlushIfAny();
    core::dynamic_interface<ITexture> texture = CreateOglTexture(width, height);
    RebindCurrentTexture();
    return texture;
}

core::dynamic_interface<ITexture> COglGraphics::LoadTexture(const char* file_or_data, unsigned size, unsigned flags,
                                                            const char* name)
{
    if (!initialised_)
        return {};
    FlushIfAny();
    core::dynamic_interface<ITexture> texture = LoadOglTexture(file_or_data, size, flags, name);
    RebindCurrentTexture();
    return texture;
}

core::dynamic_interface<ITexture> COglGraphics::CopyTexture(const core::dynamic_interface<ITexture>& texture,
                                                            const char* name)
{
    if (!initialised_)
        return {};
    FlushIfAny();
    core::dynamic_interface<ITexture> copy = CopyOglTexture(texture, name);
    RebindCurrentTexture();
    return copy;
}

core::dynamic_interface<ITexture> COglGraphics::CreateGrayTexture(const core::dynamic_interface<ITexture>& texture,
                                                                  const char* name)
{
    if (!initialised_)
        return {};
    FlushIfAny();
    core::dynamic_interface<ITexture> gray = CreateOglGrayTexture(texture, name);
    RebindCurrentTexture();
    return gray;
}

bool COglGraphics::SetTextureName(const core::dynamic_interface<ITexture>& texture, const char* name)
{
    return initialised_ && SetOglTextureName(texture, name);
}

core::dynamic_interface<ITarget> COglGraphics::CreateTarget(int width, int height, bool depth, bool alpha)
{
    // Returns an empty interface when framebuffer objects were not loaded in the constructor.
    if (!initialised_ || !framebuffer_.supported)
        return {};
    FlushIfAny();
    core::dynamic_interface<ITarget> target = CreateOglTarget(&framebuffer_, width, height, depth, alpha);
    RebindCurrentTexture();
    return target;
}

core::dynamic_interface<IIndexBuffer> COglGraphics::CreateIndexBuffer(unsigned count)
{
    if (!initialised_)
        return {};
    return CreateOglIndexBuffer(count);
}

// The third argument is accepted but not used.
core::dynamic_interface<IVertexBuffer> COglGraphics::CreateVertexBuffer(unsigned count, unsigned vertex_size,
                                                                        unsigned)
{
    if (!initialised_)
        return {};
    return CreateOglVertexBuffer(count, vertex_size);
}

// Registers the new object as the singleton before returning it, so the static window callbacks
// can find it through Instance().
core::static_interface<IGraphicsManager> CreateGraphicsManager(const IGraphicsManager::Ini& ini)
{
    auto* graphics = new COglGraphics(ini);
    core::singleton<COglGraphics>::Reset(graphics);
    return core::interface_of<IGraphicsManager>(graphics);
}

} // namespace velmo::kernel_impl
