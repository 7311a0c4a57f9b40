/*
 * Implements the field objects: a type and a state select a description from a depot, which
 * SetState turns into up to two sprites and one emitter at the object's position. The Do* hooks of
 * the graphics object forward each move, fade, scale, rotation, update and render to those
 * pictures, but only while showing_ is set. The four subclasses differ only in the depot they
 * read. Pictures are rebuilt only when the state or type changes; later transforms reach them
 * through the hooks.
 */
#include "scenes/game/gamefield/field_object.h"

#include "core/handles.h"
#include "objects/effect.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "resources/sprite_cache.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "systems/particles.h"

namespace {

// One shared empty description is returned whenever no depot is loaded or the type is negative.
const FieldObjectStateDesc no_state{};

const FieldObjectStateDesc& DescOf(const velmo::depot_provider<CFieldObjectsDepot>& depot, std::int64_t type,
                                   int state)
{
    const CFieldObjectsDepot* held = depot.get();
    // Type -1 is the object's "no type"; it is rejected here before the cast to unsigned would
    // turn it into a huge id.
    if (held == nullptr || type < 0)
        return no_state;
    return held->GetStateDesc(static_cast<std::uint64_t>(type), state);
}

// The built-in cell size, for a sprite without a hot spot while no game
// settings are read.
constexpr float default_cell_size = 36.0f;

} // namespace

// A default object has type -1, so SetState does nothing until SetTypeAndState gives it a type.
AFieldObject::AFieldObject() : AFieldObject(-1, 0.0f, 0.0f, 0.0f) {}

AFieldObject::AFieldObject(std::int64_t type, float x, float y, float angle)
    : velmo::AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, angle), type_(type)
{
}

AFieldObject::~AFieldObject() = default;

bool AFieldObject::SetState(int state)
{
    if (type_ == -1 || state == state_)
        return false;
    // ClearPictures also resets state_ to -1; it is skipped when nothing was shown.
    if (state_ != -1)
        ClearPictures();
    if (state == -1)
        return true;
    const FieldObjectStateDesc& desc = GetStateDesc(type_, state);
    if (!desc.defined)
        return false;
    state_ = state;
    // showing_ follows the sprite list alone: a state with an emitter but no sprites leaves it
    // false, and every Do* hook returns early then, emitter included.
    showing_ = !desc.sprites.empty();
    // Sprites beyond the first two in the description are not shown.
    for (std::size_t i = 0; i < 2 && i < desc.sprites.size(); ++i)
        sprites_[i] = MakeSprite(desc.sprites[i], desc);
    if (!desc.emitter.empty() && velmo::engine_particles.is_available())
        emitter_ = velmo::engine_particles->CreateEmitter(desc.emitter, position_.x, position_.y, true);
    return true;
}

std::shared_ptr<velmo::CSprite> AFieldObject::MakeSprite(const std::string& alias,
                                                         const FieldObjectStateDesc& desc) const
{
    // An alias the cache does not know gives the empty kind: a sprite that
    // draws nothing.
    static const velmo::SpriteDesc no_kind{};
    const velmo::SpriteDesc& kind =
        velmo::rm_sprite_cache.is_available() ? velmo::rm_sprite_cache->GetDesc(alias.c_str()) : no_kind;
    auto sprite = std::make_shared<velmo::CSprite>(kind, position_.x, position_.y, desc.size.width, desc.size.height,
                                                   rotation_);
    // A hot spot at (0, 0) is taken as unset and put at the centre of a cell, e.g. (18, 18) for
    // the built-in 36 by 36 cell.
    if (sprite->GetHotSpot().x == 0.0f && sprite->GetHotSpot().y == 0.0f) {
        const CGameCommonDepot* common = common_depot.get();
        sprite->SetHotSpot(velmo::core::point2f((common ? common->GetCellWidth() : default_cell_size) / 2.0f,
                                                (common ? common->GetCellHeight() : default_cell_size) / 2.0f));
    }
    // A picture that takes over keeps the object's fade and size.
    sprite->SetTransparency(transparency_);
    sprite->SetScale(scale_.width, scale_.height);
    // The frame animation starts as soon as the sprite is made.
    if (velmo::AAnimation<velmo::CSprite>* animation = sprite->GetAnimation())
        animation->Play();
    return sprite;
}

bool AFieldObject::SetTypeAndState(std::int64_t type, int state)
{
    // Clearing on a type change resets state_, so SetState does not mistake the same state number
    // for the state already shown: going from type 3, state 1 to type 4, state 1 would otherwise
    // return false and keep type 3's pictures.
    if (type != type_) {
        type_ = type;
        ClearPictures();
    }
    return SetState(state);
}

void AFieldObject::ClearPictures()
{
    sprites_[0].reset();
    sprites_[1].reset();
    emitter_.reset();
    showing_ = false;
    // Effects are finished only when at least one of the effect_slots slots is playing.
    bool playing = false;
    for (unsigned long slot = 0; slot < effect_slots; ++slot)
        playing = playing || IsEffectPlaying(slot);
    if (playing)
        ForEachEffect(all_slots, &velmo::AEffect::Finish);
    state_ = -1;
}

bool AFieldObject::IsAnimating() const
{
    if (!showing_)
        return false;
    // A slot may be empty when the state had fewer than two sprites.
    for (const auto& sprite : sprites_) {
        const velmo::AAnimation<velmo::CSprite>* animation = sprite ? sprite->GetAnimation() : nullptr;
        if (animation != nullptr && animation->IsPlaying() && !animation->IsPaused())
            return true;
    }
    return false;
}

void AFieldObject::CollectSprites(std::vector<std::shared_ptr<velmo::CSprite>>& out) const
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            out.push_back(sprite);
}

std::shared_ptr<velmo::AGfxObject> AFieldObject::Clone()
{
    return {};
}

void AFieldObject::DoMove()
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->Move(position_.x, position_.y);
    if (emitter_)
        emitter_->Move(position_.x, position_.y);
}

void AFieldObject::DoOffset()
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->Offset(position_.x, position_.y);
    if (emitter_)
        emitter_->Offset(position_.x, position_.y);
}

void AFieldObject::DoTransparent()
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->SetTransparency(transparency_);
    if (emitter_)
        emitter_->SetTransparency(transparency_);
}

void AFieldObject::DoScale()
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->SetScale(scale_.width, scale_.height);
    if (emitter_)
        emitter_->SetScale(scale_.width, scale_.height);
}

void AFieldObject::DoRotate()
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->SetRotation(rotation_);
    if (emitter_)
        emitter_->SetRotation(rotation_);
}

bool AFieldObject::DoIsAnyPlaying()
{
    return IsAnimating();
}

void AFieldObject::DoUpdate(float dt)
{
    if (!showing_)
        return;
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->Update(dt);
    if (emitter_)
        emitter_->Update(dt);
}

void AFieldObject::DoRender()
{
    if (!showing_)
        return;
    // The emitter is drawn first, so the sprites come over it.
    if (emitter_)
        emitter_->Render();
    for (const auto& sprite : sprites_)
        if (sprite)
            sprite->Render();
}

CTileFieldObject::~CTileFieldObject() = default;

// The subclasses differ only in the depot passed to DescOf.
const FieldObjectStateDesc& CTileFieldObject::GetStateDesc(std::int64_t type, int state) const
{
    return DescOf(field_tiles_depot, type, state);
}

CChipFieldObject::~CChipFieldObject() = default;

const FieldObjectStateDesc& CChipFieldObject::GetStateDesc(std::int64_t type, int state) const
{
    return DescOf(field_balls_depot, type, state);
}

CLockFieldObject::~CLockFieldObject() = default;

const FieldObjectStateDesc& CLockFieldObject::GetStateDesc(std::int64_t type, int state) const
{
    return DescOf(field_locks_depot, type, state);
}

CFreezeFieldObject::~CFreezeFieldObject() = default;

const FieldObjectStateDesc& CFreezeFieldObject::GetStateDesc(std::int64_t type, int state) const
{
    return DescOf(field_freezes_depot, type, state);
}
