/*
 * Runs the FireBall. Launch remembers the target, starts the move sound, builds one FireBallLine
 * per direction and hits the target chip. Each line's emitters are moved to the end of that
 * direction's Walk. Each frame, Update probes the cell under the tail and hits each ready chip
 * once. When a tail has no playing effect left, Update drops that line and bursts the finish
 * effect. The bonus finishes once no line has a tail. GetTargetCells uses the same Walk, so the
 * highlighted cells follow the same rule as the flight.
 */
#include "scenes/game/gamefield/bonuses/fireball_bonus.h"

#include "core/handles.h"
#include "kernel/audio.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "controls/offset_effect.h"
#include "systems/media.h"
#include "systems/particles.h"

namespace {

struct Step {
    int dx;
    int dy;
};
// Left, right, up, down.
constexpr Step steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// Key prefixes in direction order, matching steps and the Direction values.
const char* const names[4] = {"left", "right", "up", "down"};

velmo::core::point2f Shifted(const velmo::core::point2f& p, const velmo::core::vector2f& v)
{
    return velmo::core::point2f(p.x + v.x, p.y + v.y);
}

} // namespace

CFireBallBonus::CFireBallBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", "")), power_(node.GetInt("power", 10)),
      move_sound_(node.GetString("move_sound", "")), move_speed_(node.GetFloat("move_speed", 250.0f)),
      kill_distance_(node.GetFloat("offset_tail_to_kill_chip", 0.0f))
{
    // A missing Emitters child reads as the empty element, so every emitter name is blank and
    // every offset is zero.
    const velmo::CXmlNode emitters = XmlChild(node, "Emitters");
    for (int d = 0; d < 4; ++d) {
        const std::string name(names[d]);
        FireBallDirection& direction = directions_[static_cast<std::size_t>(d)];
        // Keys are the direction name plus a suffix, such as "up_tail" or "left_ball_offset".
        direction.tail = emitters.GetString(name + "_tail", "");
        direction.ball = emitters.GetString(name + "_ball", "");
        direction.tail_offset = emitters.GetVector2f((name + "_tail_offset").c_str(), velmo::core::vector2f());
        direction.ball_offset = emitters.GetVector2f((name + "_ball_offset").c_str(), velmo::core::vector2f());
    }
    finish_ = emitters.GetString("finish", "");
    finish_offset_ = emitters.GetVector2f("finish_offset", velmo::core::vector2f());
}

std::vector<std::int64_t> CFireBallBonus::Walk(std::int64_t from, int direction)
{
    std::vector<std::int64_t> line;
    const Step step = steps[direction];
    // The walk starts one step from `from`, so the aimed cell is never in the line; Shift's -1 at
    // the field's edge ends it.
    for (std::int64_t cell = bonus_field::Shift(from, step.dx, step.dy); cell != -1;
         cell = bonus_field::Shift(cell, step.dx, step.dy)) {
        const auto index = static_cast<std::uint64_t>(cell);
        // The first inactive, empty or frozen cell stops the line; cells beyond it are never
        // reached.
        if (!source_->IsCellActive(index) || !source_->IsCellFilled(index) || source_->IsCellFrozen(index))
            break;
        line.push_back(cell);
    }
    return line;
}

void CFireBallBonus::GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells)
{
    cells.clear();
    if (!CanApplyAt(cell))
        return;
    // The order differs from Launch's, which only changes the order of the highlight.
    for (int direction : {up, down, left, right}) {
        const std::vector<std::int64_t> line = Walk(cell, direction);
        cells.insert(cells.end(), line.begin(), line.end());
    }
}

bool CFireBallBonus::Launch(std::int64_t cell)
{
    target_ = cell;
    if (!move_sound_.empty() && velmo::engine_media.is_available())
        move_channel_ = velmo::engine_media->PlaySound(move_sound_, velmo::audio::default_volume, false,
                                                       velmo::audio::default_pan, velmo::audio::default_pitch,
                                                       nullptr, false);
    // Indexed by direction; a direction that gets no emitters keeps a blank line, which Update
    // skips.
    balls_.assign(4, FireBallLine());
    for (int direction : {left, right, up, down})
        LaunchBall(direction);
    // The aimed chip is hit here, directly.
    if (source_->IsChipReady(static_cast<std::uint64_t>(target_)))
        HitCell(target_);
    bonus_services::ResetCursor();
    return true;
}

void CFireBallBonus::LaunchBall(int direction)
{
    const std::vector<std::int64_t> line = Walk(target_, direction);
    if (line.empty())
        return;
    const velmo::core::point2f start = bonus_field::Center(target_);
    const velmo::core::point2f end = bonus_field::Center(line.back());
    const FireBallDirection& desc = directions_[static_cast<std::size_t>(direction)];
    FireBallLine& ball = balls_[static_cast<std::size_t>(direction)];
    const Step step = steps[direction];
    // The probe runs ahead of the tail by offset_tail_to_kill_chip along the step: a distance of
    // 12 going left gives (-12, 0).
    ball.kill_offset = velmo::core::vector2f(kill_distance_ * static_cast<float>(step.dx),
                                             kill_distance_ * static_cast<float>(step.dy));
    // Seeded with the target, which Launch already hit, and the neighbour behind it, so a probe at
    // or just behind the start cell hits neither.
    ball.hit_cells = {target_, bonus_field::Shift(target_, -step.dx, -step.dy)};
    ball.end = end;
    // Without particles the line has no tail, so it never flies and only the target is hit.
    if (!velmo::engine_particles.is_available())
        return;
    const velmo::core::point2f tail_at = Shifted(start, desc.tail_offset);
    const velmo::core::point2f ball_at = Shifted(start, desc.ball_offset);
    ball.tail = desc.tail.empty() ? nullptr
                                  : velmo::engine_particles->CreateEmitter(desc.tail, tail_at.x, tail_at.y, true);
    ball.ball = desc.ball.empty() ? nullptr
                                  : velmo::engine_particles->CreateEmitter(desc.ball, ball_at.x, ball_at.y, true);
    // Both emitters travel the same displacement, from the start to the last cell's centre, at
    // move_speed.
    const velmo::core::point2f way(end.x - start.x, end.y - start.y);
    if (ball.tail)
        ball.tail->AttachEffect(
            std::make_shared<CMoveEffect>(velmo::core::point2f(), way, true, true, true, move_speed_));
    if (ball.ball)
        ball.ball->AttachEffect(std::make_shared<COffsetEffect>(velmo::core::point2f(), way, true, true, move_speed_));
}

void CFireBallBonus::HitCell(std::int64_t cell)
{
    source_->DestroyChip(static_cast<std::uint64_t>(cell), static_cast<std::uint64_t>(power_));
    if (IExplosionContainer* explosions = bonus_services::Explosions())
        explosions->AddCellExplosion(static_cast<std::uint64_t>(cell), explosion_, 0.0f);
}

void CFireBallBonus::Update(float dt)
{
    if (!IsActive())
        return;
    bool live = false;
    for (std::size_t d = 0; d < balls_.size(); ++d) {
        FireBallLine& ball = balls_[d];
        if (!ball.tail)
            continue;
        ball.tail->Update(dt);
        if (ball.ball)
            ball.ball->Update(dt);
        const velmo::core::point2f tail = ball.tail->GetPosition();
        const velmo::core::vector2f offset = directions_[d].tail_offset;
        // The tail's position less its configured offset is the ball's path point; adding
        // kill_offset probes ahead of it.
        const std::int64_t cell = bonus_field::CellAt(
            velmo::core::point2f(tail.x - offset.x + ball.kill_offset.x, tail.y - offset.y + ball.kill_offset.y));
        // A line hits each cell once, and only if its chip is settled at that moment.
        if (cell != -1 && ball.hit_cells.count(cell) == 0 && source_->IsChipReady(static_cast<std::uint64_t>(cell))) {
            HitCell(cell);
            ball.hit_cells.insert(cell);
        }
        // A line still counts as live on the frame its tail ends, so Finish comes on a later
        // Update.
        live = true;
        // When the tail's effect is over the line ends: its emitters go, and the finish burst
        // appears at the line's end plus finish_offset.
        if (!bonus_services::HasPlayingEffect(*ball.tail)) {
            ball.tail.reset();
            ball.ball.reset();
            if (IExplosionContainer* explosions = bonus_services::Explosions())
                explosions->AddExplosion(finish_, ball.end.x + finish_offset_.x, ball.end.y + finish_offset_.y, 0.0f);
        }
    }
    if (live)
        return;
    // Every line has ended: stop tracking them, slide the move sound's channel and go inactive.
    balls_.clear();
    if (move_channel_)
        move_channel_->Slide(0, -101, 0.1f, -1.0f);
    Finish();
}

void CFireBallBonus::Render()
{
    // Each ball is drawn before its tail.
    for (FireBallLine& ball : balls_) {
        if (ball.ball)
            ball.ball->Render();
        if (ball.tail)
            ball.tail->Render();
    }
}
