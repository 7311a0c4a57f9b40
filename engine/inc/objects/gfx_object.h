// The base of every drawable object: visibility and a transform (position,
// transparency, scale, rotation, size) that up to three time-driven effects
// act on, with parameterless `Do...` hooks that tell the concrete class what
// changed.  An optional post-effecter (a container) sees every final value and
// may map it through its own transform.
//
// Conventions: transparency runs from 0 (opaque) to 1 (invisible) and is not
// clamped; angles are degrees; a scale factor s is the natural size at 0 and
// multiplies the size by s + 1 for s >= 0 and by 1 / (1 - s) below (see
// ScaleMultiplier).  What an owner sets is the base value; what effects add is
// recomputed every frame; the object shows base + add.
//
// The owner calls Update (seconds) and then Render once per frame.
#pragma once

#include "core/geometry.h"
#include "core/param.h"

#include <memory>


namespace velmo {

class AEffect;
class AGfxObject;

// Bits of what effects changed in one pass.
struct EffectChangeMask {
    enum : int {
        MOVE = 1,
        OFFSET = 2, // always together with MOVE
        TRANSPARENT = 4,
        SCALE = 8,
        ROTATE = 16,
        SIZE = 32,
        ALL = 255,
    };
};

// An object's base values with the effects' additions.  Absolute effects
// overwrite base fields, relative ones add into the add fields.
struct EffectValues {
    int mask = 0;
    float base_x = 0.0f, base_y = 0.0f;
    float add_x = 0.0f, add_y = 0.0f;
    float base_transparency = 0.0f, add_transparency = 0.0f;
    float base_scale_x = 0.0f, base_scale_y = 0.0f;
    float add_scale_x = 0.0f, add_scale_y = 0.0f;
    float base_rotation = 0.0f, add_rotation = 0.0f;
    // The size the base scale gives, or that an effect sets with SIZE.
    float width = 0.0f, height = 0.0f;
};

class IEffectObserver {
public:
    virtual void OnEffectEvent(int event, const core::param& param1, const core::param& param2) = 0;
    virtual ~IEffectObserver() = default;
};

class IEffectTarget : public IEffectObserver {
public:
    // The slot index, or -1 when the effect cannot be attached.
    virtual long AttachEffect(std::shared_ptr<AEffect> effect) = 0;
    virtual void DetachEffect(std::shared_ptr<AEffect> effect) = 0;
    virtual void OnEffectChanged(bool was_playing, bool playing, int mask) = 0;
};

class IPostEffecter {
public:
    virtual void PostEffect(AGfxObject* object, const EffectValues* values, int mask) = 0;
    virtual ~IPostEffecter() = default;
};

// The size rule: the multiplier of scale factor s, and the factor that gives
// a size ratio r.
inline float ScaleMultiplier(float s) { return s >= 0.0f ? s + 1.0f : 1.0f / (1.0f - s); }
inline float ScaleFromRatio(float r) { return r >= 1.0f ? r - 1.0f : 1.0f - 1.0f / r; }

class AGfxObject : public IEffectTarget {
public:
    static constexpr unsigned long effect_slots = 3;
    static constexpr unsigned long all_slots = static_cast<unsigned long>(-1);

    AGfxObject(IEffectObserver* observer, float x, float y, float transparency, float scale_x, float scale_y,
               float angle);
    AGfxObject(const AGfxObject& other);
    AGfxObject& operator=(const AGfxObject& other);
    ~AGfxObject() override;

    // Forwards to the effect observer, when there is one.
    void OnEffectEvent(int event, const core::param& param1, const core::param& param2) override;
    long AttachEffect(std::shared_ptr<AEffect> effect) override;
    void DetachEffect(std::shared_ptr<AEffect> effect) override;
    void OnEffectChanged(bool was_playing, bool playing, int mask) override;

    void SetEffectObserver(IEffectObserver* observer) { observer_ = observer; }
    IEffectObserver* GetEffectObserver() const { return observer_; }

    void SetVisible(bool visible);
    void Move(float x, float y, bool relative = false);
    void MoveBy(float dx, float dy) { Move(dx, dy, true); }
    // As Move, for a shift that carries already produced content along.
    void Offset(float x, float y, bool relative = false);
    void SetTransparency(float t, bool relative = false);
    void SetRotation(float degrees, bool relative = false);
    void SetScale(float sx, float sy, bool relative = false);
    void SetSize(float w, float h, bool relative = false);
    void SetBaseSize(float w, float h, bool reset_scale);

    void Update(float dt);
    void Render();

    void DetachEffect(unsigned long slot);
    void DetachAllEffects(bool free_keeper);
    // Slot all_slots calls the operation on every attached effect in slot order.
    void ForEachEffect(unsigned long slot, void (AEffect::*method)());
    bool IsEffectPlaying(unsigned long slot) const;
    bool IsAnyPlaying();
    // An attached effect plays; the object's own animation (a sprite's
    // frames, an emitter's particles) does not count.
    bool IsAnyEffectPlaying() const;
    virtual void ResetAll();
    // The effect in a slot, or null.
    std::shared_ptr<AEffect> GetEffect(unsigned long slot) const;
    unsigned long GetEffectCount() const;

    void SetPostEffecter(IPostEffecter* post_effecter);
    IPostEffecter* GetPostEffecter() const;
    // For the post-effecter, from inside PostEffect; nothing without a keeper.
    void PostMove(float dx, float dy);
    void PostScale(float sx, float sy);
    void PostRotate(float degrees);
    void PostTransparency(float t);
    // The effect record, or null while the object has no keeper.
    const EffectValues* GetEffectValues() const;

    virtual std::shared_ptr<AGfxObject> Clone() = 0;

    bool IsVisible() const { return visible_; }
    const core::point2f& GetPosition() const { return position_; }
    float GetTransparency() const { return transparency_; }
    const core::size2f& GetScale() const { return scale_; }
    float GetRotation() const { return rotation_; }
    const core::size2f& GetBaseSize() const { return base_size_; }
    const core::size2f& GetSize() const { return size_; }

protected:
    virtual void DoVisible() {}
    virtual void DoMove() {}
    virtual void DoOffset() {}
    virtual void DoTransparent() {}
    virtual void DoScale() {}
    virtual void DoRotate() {}
    virtual void DoResetAll() {}
    virtual bool DoIsAnyPlaying() = 0;
    virtual void DoUpdate(float dt) = 0;
    virtual void DoUpdateAfterEffects(float dt) { (void)dt; }
    virtual void DoRender() = 0;

    void ApplyEffects(int mask, float dt);

    bool visible_ = true;
    core::point2f position_;
    float transparency_ = 0.0f;
    core::size2f scale_;
    float rotation_ = 0.0f;
    core::size2f base_size_;
    core::size2f size_;

private:
    struct EffectKeeper;

    bool MakeKeeper();
    // The record's base values from the fields, every add 0.
    void ValuesFromFields();
    void Place(float x, float y, bool relative, bool offset);
    // One float property: the field itself, or the record's base with the add.
    void SetValue(float& field, float EffectValues::*base, float EffectValues::*add, float value, bool relative,
                  void (AGfxObject::*hook)(), int mask);
    void PostValue(float& field, float EffectValues::*base, float EffectValues::*add, float extra,
                   void (AGfxObject::*hook)());
    void Post(int mask);
    void CopyEffectsFrom(const AGfxObject& other);
    // Object size of the axes with a base size, from the keeper's record.
    void SizeFromRecord();

    std::unique_ptr<EffectKeeper> keeper_;
    IEffectObserver* observer_ = nullptr;
};

} // namespace velmo
