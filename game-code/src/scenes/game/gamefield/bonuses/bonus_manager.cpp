/*
 * Holds the bonus the player has picked up and the bonuses now running. SelectBonus makes a fresh
 * bonus from the bonus depot and either applies it at once or hands it to the cursor. ApplyAt then
 * moves it from held_ to active_ and tells the data source, while UnselectBonus drops it and can
 * fly its picture home. Update, Render, PauseAll, ResumeAll and Reset act on active_ in activation
 * order, and Update prunes the bonuses that have ended.
 */
#include "scenes/game/gamefield/bonuses/bonus_manager.h"

#include "core/handles.h"
#include "kernel/input.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "scenes/game/depots/bonus_depot.h"
#include "controls/offset_effect.h"
#include "scenes/game/gamefield/flying_chips.h"
#include "systems/cursor.h"

#include <algorithm>

bool CBonusManager::SelectBonus(std::uint64_t index, const velmo::core::point2f& start)
{
    if (held_ || !bonus_depot.exists())
        return false;
    std::shared_ptr<IBonus> bonus = bonus_depot->CreateBonus(index, source_);
    if (!bonus)
        return false;
    held_ = bonus;
    held_index_ = index;
    // A bonus that accepts no cell (-1) needs no aiming: it goes straight to ApplyAt and never
    // sets the cursor.
    if (held_->CanApplyAt(-1)) {
        ApplyAt(-1);
        return true;
    }
    if (!velmo::engine_cursor.is_available())
        return true;
    velmo::engine_cursor->Set(held_->GetCursor());
    const std::shared_ptr<velmo::CSprite> sprite = velmo::engine_cursor->GetSprite();
    if (!sprite)
        return true;
    int mouse_x = 0;
    int mouse_y = 0;
    if (velmo::kernel_mouse.is_available())
        velmo::kernel_mouse->GetPos(mouse_x, mouse_y);
    const velmo::core::point2f hot = sprite->GetHotSpot();
    // The start offset puts the cursor picture over the button. With hot spot (16, 16), button
    // centre (100, 400) and mouse at (300, 200) it is (-184, 216). The offset effect carries this
    // to zero at cursor_speed, so the picture glides onto the pointer.
    const velmo::core::point2f from(hot.x + start.x - static_cast<float>(mouse_x),
                                    hot.y + start.y - static_cast<float>(mouse_y));
    const float speed = bonus_depot->cursor_speed;
    sprite->AttachEffect(std::make_shared<COffsetEffect>(from, velmo::core::point2f(), true, true, speed));
    // The cursor's emitter, if there is one, gets the same glide so it stays with the picture.
    if (const std::shared_ptr<velmo::AEmitter> emitter = velmo::engine_cursor->GetEmitter())
        emitter->AttachEffect(std::make_shared<COffsetEffect>(from, velmo::core::point2f(), true, true, speed));
    return true;
}

bool CBonusManager::UnselectBonus(bool fly_back)
{
    if (!held_)
        return false;
    // FlyBack reads the cursor's current picture and position, so it must run before the cursor is
    // reset.
    if (fly_back)
        FlyBack();
    bonus_services::ResetCursor();
    if (fly_back && bonus_depot.exists())
        bonus_services::RegisterSample(bonus_depot->unselect_sound);
    held_.reset();
    held_index_ = no_index;
    return true;
}

void CBonusManager::FlyBack()
{
    if (!velmo::engine_cursor.is_available() || !bonus_depot.exists() || source_ == nullptr)
        return;
    const std::shared_ptr<velmo::CSprite> sprite = velmo::engine_cursor->GetSprite();
    if (!sprite)
        return;
    const velmo::core::point2f p = sprite->GetPosition();
    const velmo::core::point2f h = sprite->GetHotSpot();
    const velmo::core::size2f size = sprite->GetSize();
    sprite->DetachAllEffects(true);
    // The picture's centre on screen: position (300, 200), hot spot (0, 0) and size 32x32 give
    // (316, 216). The hot spot then moves to the centre, so the path's points refer to that
    // centre.
    const velmo::core::point2f s(p.x - h.x + size.width / 2.0f, p.y - h.y + size.height / 2.0f);
    sprite->SetHotSpot(velmo::core::point2f(size.width / 2.0f, size.height / 2.0f));
    const velmo::core::point2f button = source_->GetValueTargetPos(held_->GetType());
    const velmo::core::vector2f& offset = held_->GetDestOffset();
    const velmo::core::point2f e(button.x + offset.x, button.y + offset.y);
    const FlightDesc& flight = bonus_depot->unselect_flight;
    auto path = std::make_shared<velmo::CTransformEffect>();
    if (flight.movement.IsValid())
        path->Load(flight.movement);
    // A three-point path from the picture's centre, through the flight's middle point, to the
    // button plus the kind's dest_offset, taking the flight's duration for that distance.
    path->SetPath(velmo::CTransformEffect::mode_absolute, std::vector<velmo::core::point2f>{s, flight.Middle(s, e), e},
                  false);
    path->SetDuration(flight.Duration(s, e));
    sprite->AttachEffect(path);
    auto chip = std::make_shared<CFlyingChip>();
    // Handed to the board's flying chips, tagged with the bonus type and carrying the flight's
    // trail settings.
    chip->Init(sprite, 0, static_cast<std::uint64_t>(held_->GetType()), FlightTail(flight));
    source_->AddFlyingChip(chip);
}

bool CBonusManager::CanApplyAt(std::int64_t cell)
{
    return held_ && held_->CanApplyAt(cell);
}

bool CBonusManager::ApplyAt(std::int64_t cell)
{
    if (!held_ || !held_->Activate(cell))
        return false;
    active_.push_back(held_);
    held_.reset();
    // held_index_ is still valid after held_ is reset, and it is cleared only after the source has
    // been told which bonus was used.
    if (source_ != nullptr)
        source_->OnBonusUsed(static_cast<int>(held_index_));
    held_index_ = no_index;
    return true;
}

void CBonusManager::GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells)
{
    if (held_)
        held_->GetTargetCells(cell, cells);
}

bool CBonusManager::IsAnyRunning() const
{
    return std::any_of(active_.begin(), active_.end(), [](const auto& bonus) { return bonus->IsRunning(); });
}

void CBonusManager::Update(float dt)
{
    for (const auto& bonus : active_)
        bonus->Update(dt);
    // A bonus that ends during its own Update is dropped in the same frame.
    active_.erase(std::remove_if(active_.begin(), active_.end(), [](const auto& bonus) { return !bonus->IsActive(); }),
                  active_.end());
}

void CBonusManager::Render()
{
    for (const auto& bonus : active_)
        bonus->Render();
}

void CBonusManager::PauseAll()
{
    for (const auto& bonus : active_)
        bonus->Pause();
}

void CBonusManager::ResumeAll()
{
    for (const auto& bonus : active_)
        bonus->Resume();
}

void CBonusManager::Reset()
{
    // Every running bonus is deactivated before the list is emptied; the held bonus is left alone.
    for (const auto& bonus : active_)
        bonus->Deactivate();
    active_.clear();
}
