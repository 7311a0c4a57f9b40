/*
 * Runs the SuperBomb from launch to its secondary blasts. Launch hits the primary shape and starts
 * start_timer_; while that timer runs, Update only plays the main explosion. When the delay is
 * reached, StartFlights throws a ball to each flight offset that holds a free chip and stops the
 * timer, which opens the flight phase. In that phase each record flies, lands and plays its finish
 * effect, until AllLanded lets the secondary shapes hit.
 */
#include "scenes/game/gamefield/bonuses/superbomb_bonus.h"

#include "core/handles.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"
#include "scenes/game/depots/field_objects_depot.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/gamefield/flying_chips.h"
#include "systems/particles.h"

#include <algorithm>

namespace {

// No emitter for an empty name or a missing particle system.
std::shared_ptr<velmo::AEmitter> MakeEmitter(const std::string& name, float x, float y)
{
    if (name.empty() || !velmo::engine_particles.is_available())
        return nullptr;
    return velmo::engine_particles->CreateEmitter(name, x, y, true);
}

// The picture of a chip type's resting state.
std::shared_ptr<velmo::CSprite> BallSprite(std::int64_t chip_type, const velmo::core::point2f& at)
{
    static const velmo::SpriteDesc no_picture{};
    std::string alias;
    if (const CFieldObjectsDepot* balls = field_balls_depot.get()) {
        const FieldObjectStateDesc& state = balls->GetStateDesc(static_cast<std::uint64_t>(chip_type), 0);
        if (!state.sprites.empty())
            alias = state.sprites.front();
    }
    const velmo::SpriteDesc& desc =
        !alias.empty() && velmo::rm_sprite_cache.is_available() ? velmo::rm_sprite_cache->GetDesc(alias.c_str())
                                                                : no_picture;
    auto sprite = std::make_shared<velmo::CSprite>(desc, at.x, at.y);
    if (sprite->GetHotSpot().x == 0.0f && sprite->GetHotSpot().y == 0.0f) {
        const CGameCommonDepot* common = common_depot.get();
        const float h = common != nullptr ? common->GetBallHeight() : 0.0f;
        sprite->SetHotSpot(velmo::core::point2f(h / 2.0f, h / 2.0f));
    }
    return sprite;
}

} // namespace

CSuperBombBonus::CSuperBombBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", "")),
      secondary_explosion_(node.GetString("secondary_expl_alias", "")), primary_(ReadShape(node, "PrimaryShape")),
      secondary_(ReadShape(node, "SecondaryShape")), flight_targets_(ReadShape(node, "FlightTargets")),
      flying_ball_(node.GetInt("flying_ball", 0)), delay_(node.GetFloat("delay_before_start_fly", 0.0f)),
      flight_effect_(std::make_shared<velmo::CTransformEffect>())
{
    // Loaded only when valid; each flight clones this effect as its template.
    flight_.Load(node.SelectNode("Flight"));
    if (flight_.movement.IsValid())
        flight_effect_->Load(flight_.movement);
}

// Appends without clearing. A centre that fails CanTargetCell drops its whole shape.
void CSuperBombBonus::CollectShape(std::int64_t centre, const std::vector<CellOffset>& shape,
                                   std::vector<std::int64_t>& cells)
{
    if (!CanTargetCell(centre))
        return;
    for (const CellOffset& entry : shape) {
        const std::int64_t cell = bonus_field::Shift(centre, entry.dx, entry.dy);
        if (CanTargetCell(cell))
            cells.push_back(cell);
    }
}

// Joins the primary shape with the secondary shape around each flight offset that holds a free
// chip now. Where shapes overlap, a cell can be listed twice.
void CSuperBombBonus::GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells)
{
    cells.clear();
    if (!CanApplyAt(cell))
        return;
    CollectShape(cell, primary_, cells);
    for (const CellOffset& entry : flight_targets_)
        CollectShape(bonus_field::Shift(cell, entry.dx, entry.dy), secondary_, cells);
}

// Clearing flights_ drops the records of an earlier run, and the restarted timer measures delay_
// before the throw.
bool CSuperBombBonus::Launch(std::int64_t cell)
{
    target_ = cell;
    HitShape(target_, primary_, false);
    const velmo::core::point2f centre = bonus_field::Center(target_);
    explosion_emitter_ = MakeEmitter(explosion_, centre.x, centre.y);
    flights_.clear();
    start_timer_.restart();
    return true;
}

// Each ball gets its own clone of the effect on a start, middle and end path, so the flights play
// independently.
void CSuperBombBonus::StartFlight(std::int64_t cell)
{
    SuperBombFlight record;
    record.target = cell;
    record.flying = true;
    const velmo::core::point2f s = bonus_field::Center(target_);
    const velmo::core::point2f e = bonus_field::Center(cell);
    auto sprite = BallSprite(flying_ball_, s);
    auto effect = std::static_pointer_cast<velmo::CTransformEffect>(flight_effect_->Clone());
    effect->SetPath(velmo::CTransformEffect::mode_absolute, {s, flight_.Middle(s, e), e}, false);
    sprite->AttachEffect(effect);
    record.ball = std::make_shared<CFlyingChip>();
    record.ball->Init(sprite, 0, 0, FlightTail(flight_));
    record.flight_emitter = MakeEmitter(flight_.emitter, s.x, s.y);
    flights_.push_back(std::move(record));
}

void CSuperBombBonus::StartFlights()
{
    // Offsets are checked at throw time, so a cell that lost its chip during the delay gets no
    // ball.
    for (const CellOffset& entry : flight_targets_) {
        const std::int64_t cell = bonus_field::Shift(target_, entry.dx, entry.dy);
        if (CanTargetCell(cell))
            StartFlight(cell);
    }
    bonus_services::ResetCursor();
    // The stopped timer is what ends the waiting in Update, so this runs once.
    start_timer_.stop();
}

// Records still flying or with a live finish emitter keep the result false. Settled records whose
// cell has emptied drop their target, and every target still kept must hold a ready chip. With no
// flights, the result is true at once.
bool CSuperBombBonus::AllLanded()
{
    bool done = true;
    for (SuperBombFlight& record : flights_) {
        if (record.flying || (record.finish_emitter && record.finish_emitter->IsAlive()))
            done = false;
        // A cell that lost its chip gets none back while the bonus runs.
        else if (record.target != -1 && !source_->IsCellFilled(static_cast<std::uint64_t>(record.target)))
            record.target = -1;
    }
    return done && std::all_of(flights_.begin(), flights_.end(), [this](const SuperBombFlight& record) {
               return record.target == -1 || source_->IsChipReady(static_cast<std::uint64_t>(record.target));
           });
}

void CSuperBombBonus::Update(float dt)
{
    if (!IsActive())
        return;
    if (explosion_emitter_)
        explosion_emitter_->Update(dt);
    // A delay_ of 0.5 s means 500 ms; with 0, the balls leave on the first Update.
    if (start_timer_.is_running() && start_timer_.time() >= static_cast<std::int64_t>(delay_ * 1000.0f))
        StartFlights();
    if (!start_timer_.is_stopped())
        return;
    for (SuperBombFlight& record : flights_) {
        if (record.flying) {
            record.ball->Update(dt);
            const velmo::core::point2f at = record.ball->GetSprite()->GetPosition();
            if (record.flight_emitter) {
                record.flight_emitter->Move(at.x + flight_.emitter_offset.x, at.y + flight_.emitter_offset.y);
                record.flight_emitter->Update(dt);
            }
            if (!record.ball->HasLanded())
                continue;
            record.flying = false;
            // The target is rechecked on landing: one that lost its chip is dropped and gets no
            // finish effect.
            if (!CanTargetCell(record.target)) {
                record.target = -1;
            } else {
                record.finish_emitter = MakeEmitter(flight_.finish_emitter, at.x + flight_.finish_emitter_offset.x,
                                                    at.y + flight_.finish_emitter_offset.y);
            }
        } else if (record.finish_emitter && record.finish_emitter->IsAlive()) {
            record.finish_emitter->Update(dt);
        }
    }
    if (!AllLanded())
        return;
    // Finish comes first. The secondary hits follow in this same Update, each with its shape
    // entry's power and a zero-delay explosion.
    Finish();
    for (const SuperBombFlight& record : flights_) {
        if (record.target == -1)
            continue;
        for (const CellOffset& entry : secondary_) {
            const std::int64_t cell = bonus_field::Shift(record.target, entry.dx, entry.dy);
            if (!CanTargetCell(cell))
                continue;
            source_->DestroyChip(static_cast<std::uint64_t>(cell), static_cast<std::uint64_t>(entry.power));
            if (IExplosionContainer* explosions = bonus_services::Explosions())
                explosions->AddCellExplosion(static_cast<std::uint64_t>(cell), secondary_explosion_, 0.0f);
        }
    }
}

// The main explosion is drawn last, over the balls and the finish effects.
void CSuperBombBonus::Render()
{
    for (const SuperBombFlight& record : flights_) {
        // An arrived ball is no longer drawn; its finish effect is.
        if (record.flying) {
            record.ball->Render();
            if (record.flight_emitter)
                record.flight_emitter->Render();
        } else if (record.finish_emitter) {
            record.finish_emitter->Render();
        }
    }
    if (explosion_emitter_)
        explosion_emitter_->Render();
}
