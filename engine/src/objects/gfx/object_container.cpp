/*
 * Groups child graphics objects and passes the container's own move, scale, rotation and
 * transparency on to each child. Each child added gets the container as its post-effecter, and
 * RepostChildren feeds every child's effect values back through PostEffect. UpdateRenderMode
 * chooses among three modes: drawing nothing when fully transparent, drawing the children
 * directly, or drawing them into an offscreen target shown by one group sprite that carries the
 * fade. DoUpdate sets updating_ so changes made during a frame are only recorded in pending_mask_.
 * DoUpdateAfterEffects then updates the children, clears the mask and redraws the target.
 */
#include "objects/object_container.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "objects/sprite.h"

namespace velmo {

namespace {
using Mask = EffectChangeMask;
} // namespace

CGfxObjectContainer::CGfxObjectContainer() : AGfxObject(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
    // The default target covers the whole world; without graphics it keeps its default value, and
    // UpdateRenderMode then falls back to drawing the children directly.
    if (kernel_graphics.is_available())
        target_rect_ = core::rect2f(0.0f, 0.0f, static_cast<float>(kernel_graphics->GetWorldWidth()),
                                    static_cast<float>(kernel_graphics->GetWorldHeight()));
}

CGfxObjectContainer::~CGfxObjectContainer()
{
    // Children that outlive the container (held elsewhere) stop reporting to it.
    for (const auto& child : children)
        if (child && child->GetPostEffecter() == this)
            child->SetPostEffecter(nullptr);
}

std::shared_ptr<AGfxObject> CGfxObjectContainer::Clone()
{
    // Children are cloned deeply and attached through AddObject, so each cloned child reports to
    // the copy and not to this container.
    std::shared_ptr<CGfxObjectContainer> copy(new CGfxObjectContainer);
    copy->pivot_ = pivot_;
    copy->transform_children_ = transform_children_;
    copy->group_transparency_ = group_transparency_;
    copy->target_rect_ = target_rect_;
    copy->render_mode_ = render_mode_;
    copy->updating_ = updating_;
    copy->pending_mask_ = pending_mask_;
    for (const auto& child : children)
        if (child)
            copy->AddObject(child->Clone());
    return copy;
}

void CGfxObjectContainer::ResetAll()
{
    // Children are reset before the container's own state.
    for (const auto& child : children)
        if (child)
            child->ResetAll();
    AGfxObject::ResetAll();
}

void CGfxObjectContainer::AddObject(const std::shared_ptr<AGfxObject>& child)
{
    // A null child is ignored. The same child added twice is stored twice and receives every post
    // twice.
    if (!child)
        return;
    child->SetPostEffecter(this);
    children.push_back(child);
}

void CGfxObjectContainer::SetPivot(float x, float y)
{
    pivot_ = core::point2f(x, y);
    // MOVE is forced, so a pivot change reaches the children even when the position is zero. The
    // repost happens at once, even during an update.
    pending_mask_ = Mask::MOVE;
    RepostChildren();
}

bool CGfxObjectContainer::DoIsAnyPlaying()
{
    for (const auto& child : children)
        if (child && child->IsAnyPlaying())
            return true;
    return false;
}

void CGfxObjectContainer::OwnChange(int mask)
{
    // During an update the mask is only recorded. DoUpdateAfterEffects passes it to the children's
    // own updates and then clears it.
    pending_mask_ = mask;
    if (!updating_)
        RepostChildren();
}

void CGfxObjectContainer::DoTransparent()
{
    pending_mask_ = Mask::TRANSPARENT;
    UpdateRenderMode();
    if (!updating_)
        RepostChildren();
}

void CGfxObjectContainer::RepostChildren()
{
    // Children without effect values are skipped. The mask is cleared afterwards, so forced posts
    // of zero values happen only once.
    for (const auto& child : children)
        if (child)
            if (const EffectValues* values = child->GetEffectValues())
                PostEffect(child.get(), values, values->mask);
    pending_mask_ = 0;
}

void CGfxObjectContainer::PostEffect(AGfxObject* object, const EffectValues* values, int /*mask*/)
{
    if (object == nullptr || values == nullptr)
        return;
    // With transform_children_, the child's point is moved relative to the pivot, scaled, and
    // placed at the container's position. Only the difference from the child's own point is
    // posted. Example with a multiplier of 1: vx 30, pivot 10 and position 100 give x 120, so 90
    // is posted.
    if (transform_children_) {
        const float vx = values->base_x + values->add_x;
        const float vy = values->base_y + values->add_y;
        float x = (vx - pivot_.x) * ScaleMultiplier(scale_.width) + position_.x;
        float y = (vy - pivot_.y) * ScaleMultiplier(scale_.height) + position_.y;
        // In target mode, children are drawn into a picture whose origin is the target rectangle's
        // top-left, where the group sprite is placed.
        if (render_mode_ == render_target) {
            x -= target_rect_.left;
            y -= target_rect_.top;
        }
        object->PostMove(x - vx, y - vy);
    } else if (position_.x != 0.0f || position_.y != 0.0f || (pending_mask_ & Mask::MOVE)) {
        object->PostMove(position_.x, position_.y);
    }
    // A zero value is still posted when its mask bit is pending, so a reset back to zero reaches
    // the children.
    if (scale_.width != 0.0f || scale_.height != 0.0f || (pending_mask_ & Mask::SCALE))
        object->PostScale(scale_.width, scale_.height);
    if (rotation_ != 0.0f || (pending_mask_ & Mask::ROTATE))
        object->PostRotate(rotation_);
    if (render_mode_ == render_children && (transparency_ != 0.0f || (pending_mask_ & Mask::TRANSPARENT)))
        object->PostTransparency(transparency_);
    else if (render_mode_ == render_target && (pending_mask_ & Mask::TRANSPARENT))
        object->PostTransparency(0.0f); // the group picture carries the fade
}

void CGfxObjectContainer::ReleaseTarget()
{
    group_sprite_.reset();
    target_ = core::dynamic_interface<ITarget>();
}

void CGfxObjectContainer::UpdateRenderMode()
{
    const float t = transparency_;
    // At full transparency nothing is drawn and the offscreen target is freed.
    if (t >= 1.0f) {
        render_mode_ = render_none;
        ReleaseTarget();
        return;
    }
    // A group fade needs at least two children; with fewer, fading each child gives the same
    // picture.
    if (transform_children_ && group_transparency_ && t > 0.0f && children.size() >= 2) {
        if (!target_) {
            const int width = static_cast<int>(target_rect_.width());
            const int height = static_cast<int>(target_rect_.height());
            if (kernel_graphics.is_available() && width > 0 && height > 0)
                target_ = kernel_graphics->CreateTarget(width, height, false, true);
            if (!target_) {
                // When no target can be made, group transparency is switched off for good, so
                // creation is not retried every frame.
                group_transparency_ = false;
                render_mode_ = render_children;
                ReleaseTarget();
                return;
            }
            group_sprite_.reset(new CSprite(target_->GetTexture(),
                                            core::rect2f(0.0f, 0.0f, static_cast<float>(width),
                                                         static_cast<float>(height)),
                                            target_rect_.left, target_rect_.top));
        }
        render_mode_ = render_target;
        if (t != 0.0f || (pending_mask_ & Mask::TRANSPARENT))
            group_sprite_->SetTransparency(t);
        return;
    }
    render_mode_ = render_children;
    ReleaseTarget();
}

void CGfxObjectContainer::DoUpdate(float /*dt*/) { updating_ = true; }

void CGfxObjectContainer::DoUpdateAfterEffects(float dt)
{
    const int previous_mode = render_mode_;
    // The mode is settled before the children update, so their updates see the forced mask bits.
    UpdateRenderMode();
    // Children placed for another mode take the new placement now.
    if (previous_mode != render_mode_ && transform_children_)
        pending_mask_ |= Mask::MOVE | Mask::TRANSPARENT;
    for (const auto& child : children)
        if (child)
            child->Update(dt);
    pending_mask_ = 0;
    if (render_mode_ == render_target && kernel_graphics.is_available()) {
        IGraphics& graphics = *kernel_graphics;
        // The children are drawn into the target here, after their updates. DoRender then only
        // draws the group sprite.
        graphics.BeginScene(target_);
        graphics.Clear(0, CLEAR_COLOR | CLEAR_DEPTH);
        for (const auto& child : children)
            if (child)
                child->Render();
        graphics.EndScene();
    }
    updating_ = false;
}

void CGfxObjectContainer::DoRender()
{
    if (render_mode_ == render_target) {
        if (group_sprite_)
            group_sprite_->Render();
    } else if (render_mode_ == render_children) {
        for (const auto& child : children)
            if (child)
                child->Render();
    }
}

} // namespace velmo
