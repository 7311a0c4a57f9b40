/*
 * Graphic object state: position, transparency, scale, rotation and size are kept in fields that
 * the Do* hooks of a concrete class work from. Attaching an effect or a post-effecter creates an
 * EffectKeeper whose EffectValues record holds a base part, set by Move, SetScale and the like,
 * and an add part rebuilt by every ApplyEffects pass from the effects in slot order; each shown
 * field is base plus add. ApplyEffects runs in Update and, with dt 0, whenever an effect reports a
 * change outside a pass; it then calls the hooks for the changed fields and hands the record to
 * the post-effecter. The Post* methods show an extra offset on top of the record without storing
 * it.
 */
#include "objects/gfx_object.h"

#include "objects/effect.h"

#include <algorithm>
#include <new>

namespace velmo {

struct AGfxObject::EffectKeeper {
    std::shared_ptr<AEffect> slots[effect_slots];
    // attached counts filled slots; playing counts effects that OnEffectChanged has been told are
    // playing.
    unsigned long attached = 0;
    unsigned long playing = 0;
    EffectValues values;
    IPostEffecter* post = nullptr;
    // Set while an effect pass runs: effects that start or stop inside it
    // are only counted, the running pass writes the result.
    bool applying = false;
};

namespace {
using Mask = EffectChangeMask;
// Floor for widths and heights set through SetSize.
constexpr float min_size = 0.01f;
} // namespace

AGfxObject::AGfxObject(IEffectObserver* observer, float x, float y, float transparency, float scale_x,
                       float scale_y, float angle)
    : position_(x, y), transparency_(transparency), scale_(scale_x, scale_y), rotation_(angle), observer_(observer)
{
}

AGfxObject::AGfxObject(const AGfxObject& other)
    : IEffectTarget(other),
      visible_(other.visible_),
      position_(other.position_),
      transparency_(other.transparency_),
      scale_(other.scale_),
      rotation_(other.rotation_),
      base_size_(other.base_size_),
      size_(other.size_),
      observer_(other.observer_)
{
    // Effects are cloned, not shared, because an effect binds to one target; the post-effecter
    // pointer is shared.
    CopyEffectsFrom(other);
}

AGfxObject& AGfxObject::operator=(const AGfxObject& other)
{
    if (this == &other)
        return *this;
    // The keeper is kept, so a post-effecter of this object stays until CopyEffectsFrom replaces
    // it, if other has one.
    DetachAllEffects(false);
    visible_ = other.visible_;
    position_ = other.position_;
    transparency_ = other.transparency_;
    scale_ = other.scale_;
    rotation_ = other.rotation_;
    base_size_ = other.base_size_;
    size_ = other.size_;
    if (keeper_)
        ValuesFromFields();
    CopyEffectsFrom(other);
    return *this;
}

AGfxObject::~AGfxObject()
{
    if (keeper_) {
        // Nothing is reported any more: the post-effecter may be going away
        // with this object, and the hooks of the concrete class are gone.
        keeper_->post = nullptr;
        // With applying set, each Stop during the detach below only updates the counts in
        // OnEffectChanged and runs no pass.
        keeper_->applying = true;
    }
    DetachAllEffects(false);
    keeper_.reset();
}

void AGfxObject::CopyEffectsFrom(const AGfxObject& other)
{
    if (!other.keeper_)
        return;
    for (const auto& effect : other.keeper_->slots) {
        if (!effect)
            continue;
        // A clone that cannot attach because all slots are full is dropped.
        if (std::shared_ptr<AEffect> clone = effect->Clone())
            AttachEffect(clone);
    }
    if (other.keeper_->post != nullptr)
        SetPostEffecter(other.keeper_->post);
}

bool AGfxObject::MakeKeeper()
{
    if (keeper_)
        return true;
    // On allocation failure callers get false: AttachEffect returns -1 and SetPostEffecter does
    // nothing.
    keeper_.reset(new (std::nothrow) EffectKeeper);
    if (!keeper_)
        return false;
    // The base is taken from the current fields with zero add, so the first pass leaves them
    // unchanged.
    ValuesFromFields();
    return true;
}

void AGfxObject::ValuesFromFields()
{
    EffectValues& v = keeper_->values;
    v = EffectValues();
    v.base_x = position_.x;
    v.base_y = position_.y;
    v.base_transparency = transparency_;
    v.base_scale_x = scale_.width;
    v.base_scale_y = scale_.height;
    v.base_rotation = rotation_;
    v.width = size_.width;
    v.height = size_.height;
}

void AGfxObject::Post(int mask)
{
    if (keeper_ && keeper_->post != nullptr)
        keeper_->post->PostEffect(this, &keeper_->values, mask);
}

void AGfxObject::OnEffectEvent(int event, const core::param& param1, const core::param& param2)
{
    if (observer_ != nullptr)
        observer_->OnEffectEvent(event, param1, param2);
}

void AGfxObject::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    DoVisible();
}

void AGfxObject::Move(float x, float y, bool relative) { Place(x, y, relative, false); }

void AGfxObject::Offset(float x, float y, bool relative) { Place(x, y, relative, true); }

void AGfxObject::Place(float x, float y, bool relative, bool offset)
{
    if (keeper_) {
        EffectValues& v = keeper_->values;
        // With a keeper the coordinates go to the base and the shown position adds the effects'
        // offset: with add_x 5, Move(10, y) shows x 15, and a relative move adds to the base, not
        // to the shown value.
        v.base_x = relative ? v.base_x + x : x;
        v.base_y = relative ? v.base_y + y : y;
        position_ = core::point2f(v.base_x + v.add_x, v.base_y + v.add_y);
    } else {
        position_ = relative ? core::point2f(position_.x + x, position_.y + y) : core::point2f(x, y);
    }
    if (offset)
        DoOffset();
    else
        DoMove();
    // OFFSET marks a change made through Offset for the post-effecter.
    Post(offset ? Mask::MOVE | Mask::OFFSET : Mask::MOVE);
}

void AGfxObject::SetTransparency(float t, bool relative)
{
    SetValue(transparency_, &EffectValues::base_transparency, &EffectValues::add_transparency, t, relative,
             &AGfxObject::DoTransparent, Mask::TRANSPARENT);
}

void AGfxObject::SetRotation(float degrees, bool relative)
{
    SetValue(rotation_, &EffectValues::base_rotation, &EffectValues::add_rotation, degrees, relative,
             &AGfxObject::DoRotate, Mask::ROTATE);
}

void AGfxObject::SetValue(float& field, float EffectValues::*base, float EffectValues::*add, float value,
                          bool relative, void (AGfxObject::*hook)(), int mask)
{
    if (!keeper_) {
        // Without a keeper there is no record and no post-effecter, so the field is set directly.
        field = relative ? field + value : value;
        (this->*hook)();
        return;
    }
    EffectValues& v = keeper_->values;
    v.*base = relative ? v.*base + value : value;
    field = v.*base + v.*add;
    (this->*hook)();
    Post(mask);
}

void AGfxObject::SizeFromRecord()
{
    const EffectValues& v = keeper_->values;
    // Only an axis with a base size has a size; a positive effect scale sizes it from the total
    // scale, otherwise the record's size, which SetSize may have set directly, is used.
    if (base_size_.width > 0.0f)
        size_.width = v.add_scale_x > 0.0f ? base_size_.width * ScaleMultiplier(scale_.width) : v.width;
    if (base_size_.height > 0.0f)
        size_.height = v.add_scale_y > 0.0f ? base_size_.height * ScaleMultiplier(scale_.height) : v.height;
}

void AGfxObject::SetScale(float sx, float sy, bool relative)
{
    if (!keeper_) {
        scale_ = relative ? core::size2f(scale_.width + sx, scale_.height + sy) : core::size2f(sx, sy);
        if (base_size_.width > 0.0f)
            size_.width = base_size_.width * ScaleMultiplier(scale_.width);
        if (base_size_.height > 0.0f)
            size_.height = base_size_.height * ScaleMultiplier(scale_.height);
        DoScale();
        return;
    }
    EffectValues& v = keeper_->values;
    v.base_scale_x = relative ? v.base_scale_x + sx : sx;
    v.base_scale_y = relative ? v.base_scale_y + sy : sy;
    scale_ = core::size2f(v.base_scale_x + v.add_scale_x, v.base_scale_y + v.add_scale_y);
    // The record's size follows the base scale; SizeFromRecord then decides whether the shown size
    // uses it or the total scale.
    if (base_size_.width > 0.0f)
        v.width = base_size_.width * ScaleMultiplier(v.base_scale_x);
    if (base_size_.height > 0.0f)
        v.height = base_size_.height * ScaleMultiplier(v.base_scale_y);
    SizeFromRecord();
    DoScale();
    Post(Mask::SCALE);
}

void AGfxObject::SetSize(float w, float h, bool relative)
{
    const bool has_w = base_size_.width > 0.0f;
    const bool has_h = base_size_.height > 0.0f;
    if (!keeper_) {
        if (relative) {
            w += size_.width;
            h += size_.height;
        }
        // An axis with no base size cannot be sized and is ignored; DoScale only runs if one axis
        // changed.
        if (has_w) {
            size_.width = std::max(w, min_size);
            scale_.width = ScaleFromRatio(size_.width / base_size_.width);
        }
        if (has_h) {
            size_.height = std::max(h, min_size);
            scale_.height = ScaleFromRatio(size_.height / base_size_.height);
        }
        if (has_w || has_h)
            DoScale();
        return;
    }
    EffectValues& v = keeper_->values;
    if (relative) {
        // Relative sizes add to the record's size, which leaves out any effect scale.
        w += v.width;
        h += v.height;
    }
    if (has_w) {
        v.width = std::max(w, min_size);
        v.base_scale_x = ScaleFromRatio(v.width / base_size_.width);
        scale_.width = v.base_scale_x + v.add_scale_x;
    }
    if (has_h) {
        v.height = std::max(h, min_size);
        v.base_scale_y = ScaleFromRatio(v.height / base_size_.height);
        scale_.height = v.base_scale_y + v.add_scale_y;
    }
    SizeFromRecord();
    if (has_w || has_h)
        DoScale();
    // SIZE tells the post-effecter that the size was set directly.
    Post(Mask::SIZE);
}

void AGfxObject::SetBaseSize(float w, float h, bool reset_scale)
{
    base_size_ = core::size2f(w, h);
    if (!keeper_) {
        if (reset_scale) {
            scale_ = core::size2f();
            size_ = core::size2f(w, h);
        } else {
            // A base size of 0 or less leaves that axis at size 0, which the other size methods
            // then leave alone.
            size_.width = w > 0.0f ? w * ScaleMultiplier(scale_.width) : 0.0f;
            size_.height = h > 0.0f ? h * ScaleMultiplier(scale_.height) : 0.0f;
        }
        return;
    }
    EffectValues& v = keeper_->values;
    if (reset_scale) {
        v.base_scale_x = 0.0f;
        v.base_scale_y = 0.0f;
        // Reset clears only the base scale; effects still add their scale on top.
        scale_ = core::size2f(v.add_scale_x, v.add_scale_y);
    }
    v.width = w > 0.0f ? w * ScaleMultiplier(scale_.width) : 0.0f;
    v.height = h > 0.0f ? h * ScaleMultiplier(scale_.height) : 0.0f;
    size_ = core::size2f(v.width, v.height);
    Post(reset_scale ? Mask::SCALE | Mask::SIZE : Mask::SIZE);
}

void AGfxObject::Update(float dt)
{
    DoUpdate(dt);
    // Objects with no effect attached and no post-effecter skip the pass.
    if (keeper_ && (keeper_->attached != 0 || keeper_->post != nullptr))
        ApplyEffects(Mask::ALL, dt);
    // DoUpdate runs before the effects and DoUpdateAfterEffects after them, so the latter sees the
    // fields this frame's effects set.
    DoUpdateAfterEffects(dt);
}

void AGfxObject::Render()
{
    if (visible_)
        DoRender();
}

void AGfxObject::ApplyEffects(int mask, float dt)
{
    EffectKeeper& k = *keeper_;
    EffectValues& v = k.values;
    // What the last pass changed is written again, so that a contribution
    // that is gone (a stopped or detached effect) leaves the fields too.
    const int previous = v.mask & mask;
    // Example: an effect added 10 to x and then stopped; this pass rebuilds add_x as 0, MOVE stays
    // set from previous, and x returns to base_x.
    v.mask = 0;
    v.add_x = v.add_y = 0.0f;
    v.add_transparency = 0.0f;
    v.add_scale_x = v.add_scale_y = 0.0f;
    v.add_rotation = 0.0f;

    const bool outer = !k.applying;
    // Only the outermost pass clears applying, so a nested call leaves the flag to its caller and
    // the destructor's setting stays.
    k.applying = true;
    // The shared_ptr copied out of the slot keeps an effect alive if its Update detaches it.
    for (unsigned long i = 0; i < effect_slots; ++i) {
        // The effect may leave its slot while it runs.
        if (std::shared_ptr<AEffect> effect = k.slots[i])
            effect->Update(mask, &v, dt);
    }
    if (outer)
        k.applying = false;
    v.mask |= previous;

    if (v.mask & Mask::MOVE) {
        position_ = core::point2f(v.base_x + v.add_x, v.base_y + v.add_y);
        if (v.mask & Mask::OFFSET)
            DoOffset();
        else
            DoMove();
    }
    if (v.mask & Mask::TRANSPARENT) {
        transparency_ = v.base_transparency + v.add_transparency;
        DoTransparent();
    }
    if (v.mask & (Mask::SCALE | Mask::SIZE)) {
        // A direct size change makes the record's size lead and derives the base scale from it; a
        // scale change derives the size from the base scale.
        if (v.mask & Mask::SIZE) {
            if (base_size_.width > 0.0f)
                v.base_scale_x = ScaleFromRatio(v.width / base_size_.width);
            if (base_size_.height > 0.0f)
                v.base_scale_y = ScaleFromRatio(v.height / base_size_.height);
        } else {
            if (base_size_.width > 0.0f)
                v.width = base_size_.width * ScaleMultiplier(v.base_scale_x);
            if (base_size_.height > 0.0f)
                v.height = base_size_.height * ScaleMultiplier(v.base_scale_y);
        }
        scale_ = core::size2f(v.base_scale_x + v.add_scale_x, v.base_scale_y + v.add_scale_y);
        SizeFromRecord();
        DoScale();
    }
    if (v.mask & Mask::ROTATE) {
        rotation_ = v.base_rotation + v.add_rotation;
        DoRotate();
    }
    // The post-effecter gets every field changed this pass, including those only rewritten.
    Post(v.mask);
}

void AGfxObject::PostMove(float dx, float dy)
{
    // Post* offsets are transient and need a record: the record is untouched and the next pass or
    // setter rewrites the field, and without a keeper nothing happens.
    if (!keeper_)
        return;
    const EffectValues& v = keeper_->values;
    position_ = core::point2f(v.base_x + v.add_x + dx, v.base_y + v.add_y + dy);
    DoMove();
}

void AGfxObject::PostScale(float sx, float sy)
{
    if (!keeper_)
        return;
    const EffectValues& v = keeper_->values;
    // The extra scale adds to the total, and the size follows it directly rather than through
    // SizeFromRecord.
    scale_ = core::size2f(v.base_scale_x + v.add_scale_x + sx, v.base_scale_y + v.add_scale_y + sy);
    if (base_size_.width > 0.0f)
        size_.width = base_size_.width * ScaleMultiplier(scale_.width);
    if (base_size_.height > 0.0f)
        size_.height = base_size_.height * ScaleMultiplier(scale_.height);
    DoScale();
}

void AGfxObject::PostRotate(float degrees)
{
    PostValue(rotation_, &EffectValues::base_rotation, &EffectValues::add_rotation, degrees, &AGfxObject::DoRotate);
}

void AGfxObject::PostTransparency(float t)
{
    PostValue(transparency_, &EffectValues::base_transparency, &EffectValues::add_transparency, t,
              &AGfxObject::DoTransparent);
}

void AGfxObject::PostValue(float& field, float EffectValues::*base, float EffectValues::*add, float extra,
                           void (AGfxObject::*hook)())
{
    if (!keeper_)
        return;
    const EffectValues& v = keeper_->values;
    field = v.*base + v.*add + extra;
    (this->*hook)();
}

const EffectValues* AGfxObject::GetEffectValues() const { return keeper_ ? &keeper_->values : nullptr; }

long AGfxObject::AttachEffect(std::shared_ptr<AEffect> effect)
{
    // Returns the slot index, or -1 for a null effect, a failed keeper allocation or no free slot.
    if (!effect || !MakeKeeper())
        return -1;
    unsigned long slot = 0;
    while (slot < effect_slots && keeper_->slots[slot])
        ++slot;
    if (slot == effect_slots)
        return -1;
    // Detach first, so an effect held by another object leaves that object's slot before it binds
    // here.
    effect->Detach();
    // The slot holds the effect before it learns its target, so an effect
    // that starts on attaching shows in the pass its start triggers.
    keeper_->slots[slot] = effect;
    ++keeper_->attached;
    effect->SetTarget(this, slot);
    return static_cast<long>(slot);
}

void AGfxObject::DetachEffect(std::shared_ptr<AEffect> effect)
{
    if (!keeper_ || !effect)
        return;
    const unsigned long slot = effect->GetSlot();
    // Slot, identity and target must all match, so a stale effect cannot clear a slot it no longer
    // owns.
    if (slot < effect_slots && keeper_->slots[slot] == effect && effect->GetTarget() == this)
        DetachEffect(slot);
}

void AGfxObject::DetachEffect(unsigned long slot)
{
    if (!keeper_ || slot >= effect_slots || !keeper_->slots[slot])
        return;
    // The local copy keeps the effect alive through ReleaseTarget; its Stop reaches
    // OnEffectChanged while the slot still holds it, and since it no longer plays, that pass drops
    // its contribution.
    std::shared_ptr<AEffect> effect = keeper_->slots[slot];
    effect->ReleaseTarget();
    keeper_->slots[slot].reset();
    --keeper_->attached;
}

void AGfxObject::DetachAllEffects(bool free_keeper)
{
    if (!keeper_)
        return;
    for (unsigned long slot = 0; slot < effect_slots; ++slot)
        DetachEffect(slot);
    keeper_->attached = 0;
    // The keeper survives while a post-effecter is set; freeing it drops the record and leaves the
    // fields at their last values.
    if (free_keeper && keeper_->post == nullptr)
        keeper_.reset();
}

void AGfxObject::OnEffectChanged(bool was_playing, bool playing, int mask)
{
    if (!keeper_)
        return;
    // Starts and stops are counted, clamped at 0; a change to an effect that stays playing still
    // re-applies, and a stopped-to-stopped notice is ignored.
    if (playing && !was_playing)
        ++keeper_->playing;
    else if (was_playing && !playing)
        keeper_->playing = keeper_->playing > 0 ? keeper_->playing - 1 : 0;
    else if (!was_playing && !playing)
        return;
    // Outside a pass the change shows at once through a pass with dt 0; inside one, the running
    // pass writes it.
    if (!keeper_->applying)
        ApplyEffects(mask, 0.0f);
}

void AGfxObject::ForEachEffect(unsigned long slot, void (AEffect::*method)())
{
    if (!keeper_ || method == nullptr)
        return;
    if (slot == all_slots) {
        for (unsigned long i = 0; i < effect_slots && keeper_; ++i)
            if (std::shared_ptr<AEffect> effect = keeper_->slots[i])
                ((*effect).*method)();
    } else if (slot < effect_slots) {
        if (std::shared_ptr<AEffect> effect = keeper_->slots[slot])
            ((*effect).*method)();
    }
}

bool AGfxObject::IsEffectPlaying(unsigned long slot) const
{
    if (!keeper_ || keeper_->playing == 0 || slot >= effect_slots || !keeper_->slots[slot])
        return false;
    const AEffect& effect = *keeper_->slots[slot];
    // Paused effects count as not playing here.
    return effect.IsPlaying() && !effect.IsPaused();
}

bool AGfxObject::IsAnyEffectPlaying() const
{
    return keeper_ && keeper_->playing != 0;
}

bool AGfxObject::IsAnyPlaying()
{
    if (keeper_ && keeper_->playing != 0)
        return true;
    return DoIsAnyPlaying();
}

void AGfxObject::ResetAll()
{
    // Rewind resets only effects that are playing; stopped ones are left alone.
    ForEachEffect(all_slots, &AEffect::Rewind);
    DoResetAll();
}

std::shared_ptr<AEffect> AGfxObject::GetEffect(unsigned long slot) const
{
    if (!keeper_ || slot >= effect_slots)
        return {};
    return keeper_->slots[slot];
}

unsigned long AGfxObject::GetEffectCount() const { return keeper_ ? keeper_->attached : 0; }

void AGfxObject::SetPostEffecter(IPostEffecter* post_effecter)
{
    if (post_effecter != nullptr) {
        if (MakeKeeper())
            keeper_->post = post_effecter;
        return;
    }
    if (!keeper_)
        return;
    keeper_->post = nullptr;
    // Clearing the post-effecter frees the keeper when no effect is attached, dropping the record;
    // the fields keep their values.
    if (keeper_->attached == 0)
        keeper_.reset();
}

IPostEffecter* AGfxObject::GetPostEffecter() const { return keeper_ ? keeper_->post : nullptr; }

} // namespace velmo
