/*
 * Animates a drawing transform through keyframes read from TransformNode elements, each holding an
 * offset, an angle in degrees stored as radians, width, height and alpha factors, and a frame
 * count at 60 frames a second. Start runs from the first or last node toward the other end; Step
 * interpolates linearly between start_ and end_, carries leftover time into the next segment, and
 * stops at the final node. Advance steps at most once per engine frame. ApplyTransform and
 * ResetTransform surround drawing while the run is on, and Reverse turns a run around mid-segment.
 */
#include "gui/gfx_transformer.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "systems/loop.h"
#include "systems/media.h"

namespace velmo {

namespace {

constexpr float frames_per_second = 60.0f;
constexpr float radians_per_degree = 0.017453292f;

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

CGfxTransformer::CGfxTransformer(const CXmlNode& element)
{
    center_ = element.GetPoint2f("center", core::point2f());
    sound_ = element.GetString("sound", "");
    const CXmlNodeList list = element.SelectNodes("TransformNode");
    for (unsigned i = 0; list.IsValid() && i < list.GetCount(); ++i) {
        const CXmlNode n = list.GetNode(i);
        Node node;
        node.offset = n.GetPoint2f("offset", core::point2f());
        node.angle = n.GetFloat("angle", 0.0f) * radians_per_degree;
        node.width_factor = n.GetFloat("width_factor", 1.0f);
        node.height_factor = n.GetFloat("height_factor", 1.0f);
        node.alpha_factor = n.GetFloat("alpha_factor", 1.0f);
        node.frames_to_next = n.GetInt("frames_to_next", 1);
        nodes_.push_back(node);
    }
}

CGfxTransformer::Pose CGfxTransformer::PoseOf(const Node& node)
{
    return {node.offset, node.angle, node.width_factor, node.height_factor, node.alpha_factor};
}

void CGfxTransformer::SetTarget(std::size_t index)
{
    if (index >= nodes_.size())
        return;
    target_ = index;
    end_ = PoseOf(nodes_[index]);
    // A segment's length comes from its lower node: going forward to node 2 uses nodes_[1], going
    // backward to node 2 uses nodes_[2]. For example 30 frames gives 0.5 seconds.
    const std::size_t lower = direction_ == FORWARD ? (index > 0 ? index - 1 : 0) : index;
    int frames = nodes_[lower].frames_to_next;
    if (frames <= 0)
        frames = index == 0 ? 0 : 1;
    duration_ = static_cast<float>(frames) / frames_per_second;
}

void CGfxTransformer::Start(int direction)
{
    // With fewer than two nodes the transformer never runs.
    if (nodes_.size() < 2)
        return;
    direction_ = direction;
    start_ = PoseOf(direction == FORWARD ? nodes_.front() : nodes_.back());
    cur_ = start_;
    elapsed_ = 0.0f;
    SetTarget(direction == FORWARD ? 1 : nodes_.size() - 2);
    if (!sound_.empty() && engine_media.is_available())
        engine_media->RegisterSample(sound_);
    stepped_ = false;
    running_ = true;
}

void CGfxTransformer::Reverse()
{
    if (!running_)
        return;
    start_ = end_;
    // Both directions time the segment from the same lower node, so the mirrored time keeps the
    // pose in place, for example 0.2 of 0.5 seconds becomes 0.3 of the reversed segment.
    elapsed_ = duration_ - elapsed_;
    if (direction_ == FORWARD) {
        direction_ = BACKWARD;
        SetTarget(target_ - 1);
    } else {
        direction_ = FORWARD;
        SetTarget(target_ + 1);
    }
}

bool CGfxTransformer::Step(float dt)
{
    elapsed_ += dt;
    if (elapsed_ > duration_) {
        // Reaching the final node ends the run, and the pose stays where the last step left it.
        const bool at_end = direction_ == FORWARD ? target_ + 1 >= nodes_.size() : target_ == 0;
        if (at_end) {
            running_ = false;
            return false;
        }
        start_ = end_;
        elapsed_ -= duration_;
        SetTarget(direction_ == FORWARD ? target_ + 1 : target_ - 1);
    }
    // A zero-length segment jumps straight to its end pose.
    const float t = duration_ > 0.0f ? elapsed_ / duration_ : 1.0f;
    cur_.offset.x = lerp(start_.offset.x, end_.offset.x, t);
    cur_.offset.y = lerp(start_.offset.y, end_.offset.y, t);
    cur_.angle = lerp(start_.angle, end_.angle, t);
    cur_.width_factor = lerp(start_.width_factor, end_.width_factor, t);
    cur_.height_factor = lerp(start_.height_factor, end_.height_factor, t);
    cur_.alpha_factor = lerp(start_.alpha_factor, end_.alpha_factor, t);
    running_ = true;
    return true;
}

bool CGfxTransformer::Advance()
{
    if (!running_)
        return false;
    // Without the loop the pose is recomputed without time passing.
    if (!engine_loop.is_available())
        return Step(0.0f);
    // Once a frame, however many times the frame is drawn.
    const std::uint64_t frame = engine_loop->GetFrame();
    if (stepped_ && stepped_frame_ == frame)
        return true;
    stepped_ = true;
    stepped_frame_ = frame;
    return Step(engine_loop->GetTimeDelta());
}

void CGfxTransformer::ApplyTransform() const
{
    if (!running_ || !kernel_graphics.is_available())
        return;
    kernel_graphics->SetWorldTransform(center_.x, center_.y, cur_.offset.x, cur_.offset.y, cur_.angle,
                                       cur_.width_factor, cur_.height_factor);
    kernel_graphics->SetAlphaFactor(cur_.alpha_factor);
}

void CGfxTransformer::ResetTransform() const
{
    if (!running_ || !kernel_graphics.is_available())
        return;
    // The world transform is reset with all-zero arguments and the alpha factor is restored to 1.
    kernel_graphics->SetWorldTransform(0, 0, 0, 0, 0, 0, 0);
    kernel_graphics->SetAlphaFactor(1.0f);
}

} // namespace velmo
