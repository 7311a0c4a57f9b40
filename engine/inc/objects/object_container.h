// A drawable group: children move, scale, turn and fade with the container.
// Every child reports its final values to the container (its post-effecter),
// which maps them through the container's own transform.  A group-transparent
// container that is partly transparent draws its children into a render
// target and shows that picture as one sprite, so overlaps do not show
// through.  Children are updated and drawn only by their container.
#pragma once

#include "core/referrable.h"
#include "kernel/graphics_resources.h"
#include "objects/gfx_object.h"

#include <memory>

#include <vector>

namespace velmo {

class CSprite;

class CGfxObjectContainer : public AGfxObject, public IPostEffecter {
public:
    enum RenderMode : int { render_none = 0, render_children = 1, render_target = 2 };

    CGfxObjectContainer();
    ~CGfxObjectContainer() override;
    CGfxObjectContainer(const CGfxObjectContainer&) = delete;
    CGfxObjectContainer& operator=(const CGfxObjectContainer&) = delete;

    long AttachEffect(std::shared_ptr<AEffect> effect) override { return AGfxObject::AttachEffect(effect); }
    void DetachEffect(std::shared_ptr<AEffect> effect) override { AGfxObject::DetachEffect(effect); }
    std::shared_ptr<AGfxObject> Clone() override;
    void ResetAll() override;
    void PostEffect(AGfxObject* object, const EffectValues* values, int mask) override;

    // Becomes the child's post-effecter and appends it.
    void AddObject(const std::shared_ptr<AGfxObject>& child);
    // Re-posts every child at once.
    void SetPivot(float x, float y);
    void SetTransformChildren(bool transform) { transform_children_ = transform; }
    void SetGroupTransparency(bool group) { group_transparency_ = group; }
    // World area of the render target; (0, 0, world width, world height) by default.
    void SetTargetRect(const core::rect2f& rect) { target_rect_ = rect; }

    // Drawn and updated in order; owners may append (through AddObject),
    // remove or reorder directly.
    std::vector<std::shared_ptr<AGfxObject>> children;

    const core::point2f& GetPivot() const { return pivot_; }
    bool GetTransformChildren() const { return transform_children_; }
    bool GetGroupTransparency() const { return group_transparency_; }
    const core::rect2f& GetTargetRect() const { return target_rect_; }
    int GetRenderMode() const { return render_mode_; }
    const core::dynamic_interface<ITarget>& GetRenderTarget() const { return target_; }
    const std::shared_ptr<CSprite>& GetGroupSprite() const { return group_sprite_; }

protected:
    void DoMove() override { OwnChange(EffectChangeMask::MOVE); }
    void DoOffset() override { OwnChange(EffectChangeMask::MOVE | EffectChangeMask::OFFSET); }
    void DoTransparent() override;
    void DoScale() override { OwnChange(EffectChangeMask::SCALE); }
    void DoRotate() override { OwnChange(EffectChangeMask::ROTATE); }
    bool DoIsAnyPlaying() override;
    void DoUpdate(float dt) override;
    void DoUpdateAfterEffects(float dt) override;
    void DoRender() override;

private:
    void OwnChange(int mask);
    void RepostChildren();
    void UpdateRenderMode();
    void ReleaseTarget();

    core::point2f pivot_;
    bool transform_children_ = false;
    bool group_transparency_ = false;
    core::rect2f target_rect_;
    int render_mode_ = render_children;
    core::dynamic_interface<ITarget> target_;
    std::shared_ptr<CSprite> group_sprite_;
    bool updating_ = false;
    int pending_mask_ = 0;
};

} // namespace velmo
