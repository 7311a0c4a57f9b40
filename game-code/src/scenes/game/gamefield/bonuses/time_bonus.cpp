/*
 * Drives the Time bonus through its stages. Launch builds a picture, and an emitter when possible,
 * that follow the same three-point path from the time button to the time water. Update then steps
 * stage_ from flying through before_pouring and pouring to finishing on its two timers, starting
 * the water and granting the time on the way. Complete is the common way out: it grants the time
 * only if stage_ shows it was not yet granted, stops the water and resets stage_.
 */
#include "scenes/game/gamefield/bonuses/time_bonus.h"

#include "core/handles.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "systems/particles.h"

#include <vector>

namespace {

// Truncates toward zero: 0.25 s gives 250 ms.
std::int64_t Milliseconds(float seconds)
{
    return static_cast<std::int64_t>(seconds * 1000.0f);
}

velmo::core::point2f Shifted(const velmo::core::point2f& p, const velmo::core::vector2f& v)
{
    return velmo::core::point2f(p.x + v.x, p.y + v.y);
}

} // namespace

// The flight effect is loaded from the Flight node itself and serves as a template that each path
// clones.
CTimeBonus::CTimeBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), bonus_time_(node.GetFloat("bonus_time", 0.0f))
{
    const velmo::CXmlNode flight = XmlChild(node, "Flight");
    flight_.start_offset = flight.GetVector2f("start_offset", velmo::core::vector2f());
    flight_.end_offset = flight.GetVector2f("end_offset", velmo::core::vector2f());
    flight_.sprite = flight.GetString("sprite", "");
    flight_.emitter = flight.GetString("emitter", "");
    flight_.emitter_offset = flight.GetVector2f("emitter_offset", velmo::core::vector2f());
    flight_.effect = std::make_shared<velmo::CTransformEffect>();
    flight_.effect->Load(flight);
    const velmo::CXmlNode pour = XmlChild(node, "Pour");
    pour_delay_ms_ = Milliseconds(pour.GetFloat("pour_delay", 0.0f));
    pour_sound_ = pour.GetString("pour_sound", "");
    add_time_delay_ms_ = Milliseconds(pour.GetFloat("add_time_delay", 0.0f));
}

bool CTimeBonus::Launch(std::int64_t)
{
    const velmo::core::point2f start = Shifted(source_->GetValueTargetPos(BONUS_TIME), flight_.start_offset);
    const velmo::core::point2f end = Shifted(source_->GetTimeWaterPos(), flight_.end_offset);
    // The middle point keeps the start's x and takes the y halfway: start (100, 50) and end (300,
    // 250) give (100, 150).
    const velmo::core::point2f middle(start.x, (start.y + end.y) / 2.0f);
    // Each call clones the template and shifts all three points, so the emitter follows the
    // sprite's path offset by emitter_offset.
    auto path_effect = [&](const velmo::core::vector2f& shift) {
        auto effect = std::static_pointer_cast<velmo::CTransformEffect>(flight_.effect->Clone());
        effect->SetPath(velmo::CTransformEffect::mode_absolute,
                        {Shifted(start, shift), Shifted(middle, shift), Shifted(end, shift)}, false);
        return effect;
    };
    stage_ = flying;
    if (!flight_.emitter.empty() && velmo::engine_particles.is_available()) {
        const velmo::core::point2f at = Shifted(start, flight_.emitter_offset);
        emitter_ = velmo::engine_particles->CreateEmitter(flight_.emitter, at.x, at.y, true);
        if (emitter_) {
            emitter_->AttachEffect(path_effect(flight_.emitter_offset));
            emitter_->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
        }
    }
    // The sprite is made even without a sprite cache, from an empty description, so sprite_ is
    // never null after Launch.
    static const velmo::SpriteDesc no_picture{};
    const velmo::SpriteDesc& desc = velmo::rm_sprite_cache.is_available()
                                        ? velmo::rm_sprite_cache->GetDesc(flight_.sprite.c_str())
                                        : no_picture;
    sprite_ = std::make_shared<velmo::CSprite>(desc, start.x, start.y);
    sprite_->AttachEffect(path_effect(velmo::core::vector2f()));
    if (sprite_->GetAnimation() != nullptr)
        sprite_->GetAnimation()->Play();
    sprite_->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
    return true;
}

// The flight counts as ended as soon as either the sprite or the emitter has no playing effect.
bool CTimeBonus::FlightEnded() const
{
    return (sprite_ && !bonus_services::HasPlayingEffect(*sprite_)) ||
           (emitter_ && !bonus_services::HasPlayingEffect(*emitter_));
}

void CTimeBonus::Update(float dt)
{
    if (!IsActive())
        return;
    if (emitter_)
        emitter_->Update(dt);
    if (sprite_)
        sprite_->Update(dt);
    // Each stage starts the next stage's timer as it leaves, so pour_delay counts from the end of
    // the flight and add_time_delay from the start of the pour.
    switch (stage_) {
    case flying:
        if (FlightEnded()) {
            pour_timer_.restart();
            stage_ = before_pouring;
        }
        break;
    case before_pouring:
        if (pour_timer_.time() >= pour_delay_ms_) {
            source_->StartTimeWater();
            bonus_services::PlaySound(pour_sound_);
            add_time_timer_.restart();
            stage_ = pouring;
        }
        break;
    case pouring:
        if (add_time_timer_.time() >= add_time_delay_ms_) {
            source_->AddLevelTime(bonus_time_);
            stage_ = finishing;
        }
        break;
    default:
        // In finishing the time is already granted, so Complete only stops the water before
        // Finish.
        if ((sprite_ == nullptr || sprite_->GetAnimation() == nullptr || !sprite_->GetAnimation()->IsPlaying()) &&
            !source_->IsTimeWaterPlaying()) {
            Complete();
            Finish();
        }
        break;
    }
}

void CTimeBonus::Render()
{
    if (emitter_)
        emitter_->Render();
    if (sprite_)
        sprite_->Render();
}

// stage_ returns to flying, so a later launch starts from the first stage.
void CTimeBonus::Complete()
{
    if (stage_ != finishing)
        source_->AddLevelTime(bonus_time_);
    source_->StopTimeWater();
    stage_ = flying;
}

// Pause also lands here, so pausing a running Time bonus grants its time at once and ends it; an
// inactive bonus is left alone.
void CTimeBonus::Deactivate()
{
    if (!IsActive())
        return;
    Complete();
    Finish();
}
