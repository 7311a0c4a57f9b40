// Stand-ins for the drawable-object tests (textures whose pixels live in
// memory come from the recording graphics): a drawable object that counts its hooks, an effect that adds fixed
// amounts, and sprite kinds built in code.
#pragma once

#include "recording_graphics.h"

#include "core/referrable.h"
#include "kernel/graphics_resources.h"
#include "objects/effect.h"
#include "objects/gfx_object.h"
#include "resources/sprite_cache.h"

#include <memory>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::test {

// A drawable object that counts the calls of each hook.
class CountingObject : public AGfxObject {
public:
    CountingObject(float x = 0.0f, float y = 0.0f) : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, 0.0f) {}

    std::shared_ptr<AGfxObject> Clone() override { return std::make_shared<CountingObject>(*this); }

    int visible_calls = 0, move_calls = 0, offset_calls = 0, transparent_calls = 0, scale_calls = 0,
        rotate_calls = 0, render_calls = 0;

protected:
    void DoVisible() override { ++visible_calls; }
    void DoMove() override { ++move_calls; }
    void DoOffset() override { ++offset_calls; }
    void DoTransparent() override { ++transparent_calls; }
    void DoScale() override { ++scale_calls; }
    void DoRotate() override { ++rotate_calls; }
    bool DoIsAnyPlaying() override { return false; }
    void DoUpdate(float) override {}
    void DoRender() override { ++render_calls; }
};

// Adds fixed amounts to the adds of every property it is asked for.
class AddingEffect : public AEffect {
public:
    explicit AddingEffect(float dx = 0.0f, float dt = 0.0f, float ds = 0.0f, float da = 0.0f)
        : dx_(dx), dt_(dt), ds_(ds), da_(da)
    {
    }
    AddingEffect(const AddingEffect& other) = default;

    std::shared_ptr<AEffect> Clone() override { return std::make_shared<AddingEffect>(*this); }

    float last_dt = -1.0f;

protected:
    void DoReset(bool) override {}
    void DoUpdate(int mask, EffectValues* v, float dt) override
    {
        last_dt = dt;
        if ((mask & EffectChangeMask::MOVE) && dx_ != 0.0f) {
            v->add_x += dx_;
            v->mask |= EffectChangeMask::MOVE;
        }
        if ((mask & EffectChangeMask::TRANSPARENT) && dt_ != 0.0f) {
            v->add_transparency += dt_;
            v->mask |= EffectChangeMask::TRANSPARENT;
        }
        if ((mask & EffectChangeMask::SCALE) && ds_ != 0.0f) {
            v->add_scale_x += ds_;
            v->add_scale_y += ds_;
            v->mask |= EffectChangeMask::SCALE;
        }
        if ((mask & EffectChangeMask::ROTATE) && da_ != 0.0f) {
            v->add_rotation += da_;
            v->mask |= EffectChangeMask::ROTATE;
        }
    }

private:
    float dx_, dt_, ds_, da_;
};

// A sprite kind of `rect` on `texture` with a hot spot and optional frames.
inline SpriteDesc MakeDesc(ITexture* texture, const core::rect2f& rect, const core::vector2f& hot_spot = {},
                           std::uint32_t flags = 0)
{
    SpriteDesc desc;
    desc.quad = Quad(core::dynamic_interface<ITexture>(texture), RS_DEFAULT);
    desc.tex_size = texture != nullptr ? core::size2f(static_cast<float>(texture->GetWidth()),
                                                      static_cast<float>(texture->GetHeight()))
                                       : core::size2f();
    desc.rect = rect;
    desc.hot_spot = hot_spot;
    desc.flags = flags;
    return desc;
}

} // namespace velmo::test
