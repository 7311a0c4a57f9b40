/*
 * Moves chip pictures along the flight effects their creator attached and adds each chip's amount
 * to the player's record when its flight ends; the widget keeps the chips in flight, removes each
 * as it lands, and can credit them all at once. While flying, a chip leaves a copy of its sprite
 * every step_length of travel, and each copy lives on its own fade and scale effects until it has
 * none left. Landing is the end of the sprite's effects, so the widget's update credits a chip and
 * drops it in the same frame.
 */
#include "scenes/game/gamefield/flying_chips.h"

#include "controls/transparency_effect.h"
#include "objects/effect.h"
#include "objects/sprite.h"
#include "scenes/game/gamefield/chip_effects.h"
#include "user/user.h"

#include <algorithm>
#include <cmath>

namespace {

void Credit(std::uint64_t value_index, int amount)
{
    // A zero amount or a missing record credits nothing; the index is narrowed to the record's int
    // variable.
    if (amount != 0 && user_record.exists())
        user_record->AddValue(static_cast<int>(value_index), amount);
}

} // namespace

void CFlyingChip::Init(std::shared_ptr<velmo::AGfxObject> sprite, int amount, std::uint64_t value_index,
                       const FlightTailDesc& tail)
{
    _sprite = std::move(sprite);
    _amount = amount;
    _value_index = value_index;
    _tail_desc = tail;
    _distance = 0.0f;
    // Every effect slot is started, so the flight begins on Init rather than on the first update.
    if (_sprite)
        _sprite->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
}

bool CFlyingChip::HasLanded() const
{
    // The flight is its effects: a sprite's own frames may play on.
    return _sprite != nullptr && !_sprite->IsAnyEffectPlaying();
}

void CFlyingChip::LeaveTailCopy()
{
    // Only a CSprite can be copied into the trail; other pictures fly without one.
    const auto* sprite = dynamic_cast<const velmo::CSprite*>(_sprite.get());
    if (sprite == nullptr)
        return;
    auto copy = std::make_shared<velmo::CSprite>(*sprite);
    // The copy loses the flight path and every other effect, so it stays where it was left and
    // only fades.
    copy->DetachAllEffects(true);
    auto fade = CTransparencyEffect::OneShot(_tail_desc.duration, _tail_desc.transparency_start,
                                             _tail_desc.transparency_end);
    copy->AttachEffect(fade);
    // The scale effect is added only when either end is non-zero; with both 0 the copy keeps its
    // size.
    if (_tail_desc.scale_start != 0.0f || _tail_desc.scale_end != 0.0f)
        copy->AttachEffect(std::make_shared<CScaleEffect>(0.0f, _tail_desc.duration, _tail_desc.scale_start,
                                                          _tail_desc.scale_end, true, true));
    _tail.push_back(std::move(copy));
}

void CFlyingChip::Update(float dt)
{
    if (_sprite) {
        const velmo::core::point2f before = _sprite->GetPosition();
        _sprite->Update(dt);
        const velmo::core::point2f after = _sprite->GetPosition();
        // Distance is the straight line of each update's move, summed over the flight.
        _distance += std::hypot(after.x - before.x, after.y - before.y);
        // Without a usable step length there is no trail: the rule would
        // leave copies for ever.
        if (_tail_desc.step_length > 0.0f && _distance >= _tail_desc.step_length) {
            LeaveTailCopy();
            // The remainder carries over: with a step of 10 and 23 travelled, one copy is left and
            // 3 is kept; at most one copy is left per update.
            _distance = std::fmod(_distance, _tail_desc.step_length);
        }
        // Credit runs in every update after landing; the widget removes the chip in that same
        // update, so through the widget it is credited once.
        if (HasLanded())
            Credit(_value_index, _amount);
    }
    _tail.erase(std::remove_if(_tail.begin(), _tail.end(),
                               [dt](const std::shared_ptr<velmo::CSprite>& copy) {
                                   copy->Update(dt);
                                   // A copy is dropped once it has no effects left.
                                   return copy->GetEffectCount() == 0;
                               }),
                _tail.end());
}

void CFlyingChip::Render()
{
    // The trail is drawn first so the flying sprite is on top of its copies.
    for (const auto& copy : _tail)
        copy->Render();
    if (_sprite)
        _sprite->Render();
}

CFlyingChipsWidget::CFlyingChipsWidget(int order) : velmo::AWidget(velmo::KEYBOARD_NONE, velmo::MOUSE_NONE, OPENED)
{
    SetOrder(order);
}

void CFlyingChipsWidget::AddChip(std::shared_ptr<CFlyingChip> chip)
{
    if (chip)
        _chips.push_back(std::move(chip));
}

bool CFlyingChipsWidget::IsFlying(std::uint64_t value_index) const
{
    return std::any_of(_chips.begin(), _chips.end(),
                       [value_index](const auto& chip) { return chip->GetValueIndex() == value_index; });
}

int CFlyingChipsWidget::GetFlyingAmount(std::uint64_t value_index) const
{
    int sum = 0;
    for (const auto& chip : _chips)
        if (chip->GetValueIndex() == value_index)
            sum += chip->GetAmount();
    return sum;
}

void CFlyingChipsWidget::LandAll()
{
    std::vector<std::shared_ptr<CFlyingChip>> chips;
    // The list is emptied before crediting, so these chips never fly on and never credit again in
    // DoUpdate.
    chips.swap(_chips);
    for (const auto& chip : chips)
        Credit(chip->GetValueIndex(), chip->GetAmount());
}

bool CFlyingChipsWidget::DoUpdate(float dt)
{
    _chips.erase(std::remove_if(_chips.begin(), _chips.end(),
                                [dt](const std::shared_ptr<CFlyingChip>& chip) {
                                    chip->Update(dt);
                                    // A chip is removed right after the update that credited it.
                                    return chip->HasLanded();
                                }),
                 _chips.end());
    return true;
}

void CFlyingChipsWidget::DoRender()
{
    for (const auto& chip : _chips)
        chip->Render();
}
