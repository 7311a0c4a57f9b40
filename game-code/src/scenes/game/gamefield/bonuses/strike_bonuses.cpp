/*
 * Carries out the strike-style bonuses. Hammer and Bomb hit on the first active Update after
 * launch and then finish. The Star shows its explosions at launch and destroys the same cells
 * after its delay. AStrikesBonus picks random cells at launch, gives each strike its own delay and
 * emitter, and finishes once every strike has hit and its emitter has died out. LastChance first
 * waits for a splash to die out, and each of its strikes hits a shape instead of one chip.
 */
#include "scenes/game/gamefield/bonuses/strike_bonuses.h"

#include "core/handles.h"
#include "core/random.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/particles.h"

namespace {

// No emitter for an empty name or a missing particle system.
std::shared_ptr<velmo::AEmitter> MakeEmitter(const std::string& name, const velmo::core::point2f& at)
{
    if (name.empty() || !velmo::engine_particles.is_available())
        return nullptr;
    return velmo::engine_particles->CreateEmitter(name, at.x, at.y, true);
}

// Does nothing when no explosion container is available.
void AddCellExplosion(std::int64_t cell, const std::string& alias)
{
    if (IExplosionContainer* explosions = bonus_services::Explosions())
        explosions->AddCellExplosion(static_cast<std::uint64_t>(cell), alias, 0.0f);
}

// Truncates toward zero: 1.0 s gives 1000 ms, and 0.0015 s gives 1 ms.
std::int64_t Milliseconds(float seconds)
{
    return static_cast<std::int64_t>(seconds * 1000.0f);
}

} // namespace

CHammerBonus::CHammerBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", ""))
{
}

bool CHammerBonus::Launch(std::int64_t cell)
{
    target_ = cell;
    return true;
}

// Launch only stores the cell, so the hit comes on the first Update while the bonus is active, and
// that same call finishes the bonus.
void CHammerBonus::Update(float)
{
    if (!IsActive())
        return;
    source_->DestroyChip(static_cast<std::uint64_t>(target_), 1);
    AddCellExplosion(target_, explosion_);
    Finish();
}

CBombBonus::CBombBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", "")), shape_(ReadShape(node, "Shape"))
{
}

bool CBombBonus::Launch(std::int64_t cell)
{
    target_ = cell;
    return true;
}

void CBombBonus::Update(float)
{
    if (!IsActive())
        return;
    HitShape(target_, shape_, false);
    AddCellExplosion(target_, explosion_);
    Finish();
}

// Empty when the bonus cannot apply at the cell; otherwise each shifted shape offset is kept only
// if CanTargetCell accepts it.
void CBombBonus::GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells)
{
    cells.clear();
    if (!CanApplyAt(cell))
        return;
    for (const CellOffset& entry : shape_) {
        const std::int64_t hit = bonus_field::Shift(cell, entry.dx, entry.dy);
        if (CanTargetCell(hit))
            cells.push_back(hit);
    }
}

CStarBonus::CStarBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", "")),
      delay_ms_(Milliseconds(node.GetFloat("expl_delay", 1.0f)))
{
}

std::vector<std::int64_t> CStarBonus::SameTypeCells(std::int64_t target)
{
    std::vector<std::int64_t> cells;
    const std::uint64_t type = source_->GetChipType(static_cast<std::uint64_t>(target));
    for (std::int64_t cell = 0, count = bonus_field::CellCount(); cell < count; ++cell)
        if (source_->GetChipType(static_cast<std::uint64_t>(cell)) == type && CanTargetCell(cell))
            cells.push_back(cell);
    return cells;
}

// The cell list is fixed at launch: the explosions show now, and the chips at these indices are
// destroyed delay_ms_ later.
bool CStarBonus::Launch(std::int64_t cell)
{
    target_ = cell;
    cells_ = SameTypeCells(cell);
    for (std::int64_t hit : cells_)
        AddCellExplosion(hit, explosion_);
    timer_.restart();
    bonus_services::ResetCursor();
    return true;
}

void CStarBonus::Update(float)
{
    // With the default expl_delay of 1.0 s, this waits 1000 ms from launch.
    if (!IsActive() || !timer_.is_running() || timer_.time() < delay_ms_)
        return;
    for (std::int64_t cell : cells_)
        source_->DestroyChip(static_cast<std::uint64_t>(cell), 1);
    timer_.stop();
    Finish();
}

void CStarBonus::GetTargetCells(std::int64_t cell, std::vector<std::int64_t>& cells)
{
    cells.clear();
    if (CanApplyAt(cell))
        cells = SameTypeCells(cell);
}

AStrikesBonus::AStrikesBonus(const velmo::CXmlNode& node, int type)
    : ABonus(node, type), explosion_(node.GetString("expl_alias", "")),
      total_kills_(static_cast<std::uint64_t>(node.GetInt("total_kills", 10))),
      puzzle_kills_(static_cast<std::uint64_t>(node.GetInt("puzzle_kills", 1))),
      start_disperse_(node.GetFloat("start_disperse", 1.0f)),
      explosion_offset_(node.GetVector2f("expl_offset", velmo::core::vector2f()))
{
}

bool AStrikesBonus::Launch(std::int64_t)
{
    ChooseStrikes();
    return true;
}

// Takes up to puzzle_kills_ puzzle cells first, then draws the rest from the other cells plus the
// leftover puzzle cells. For example, total_kills 10 and puzzle_kills 1 with 3 puzzle and 20 other
// cells give one puzzle cell, then nine of the remaining 22. Each draw removes its cell, so no
// cell is struck twice, and the caps on n and p keep every pool non-empty when it is drawn from.
void AStrikesBonus::ChooseStrikes()
{
    std::vector<std::int64_t> puzzle;
    std::vector<std::int64_t> other;
    for (std::int64_t cell = 0, count = bonus_field::CellCount(); cell < count; ++cell)
        if (CanStrike(cell))
            (source_->IsPuzzleCell(static_cast<std::uint64_t>(cell)) ? puzzle : other).push_back(cell);
    const std::size_t n = std::min<std::size_t>(total_kills_, puzzle.size() + other.size());
    strikes_ = std::vector<LightningStrike>(n);
    const std::size_t p = std::min<std::size_t>(puzzle_kills_, puzzle.size());
    auto draw = [](std::vector<std::int64_t>& pool) {
        const auto r = static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(pool.size()) - 1));
        const std::int64_t cell = pool[r];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(r));
        return cell;
    };
    for (std::size_t k = 0; k < p; ++k)
        SetupStrike(strikes_[k], draw(puzzle));
    other.insert(other.end(), puzzle.begin(), puzzle.end());
    for (std::size_t k = p; k < n; ++k)
        SetupStrike(strikes_[k], draw(other));
}

// The delay is a random time within start_disperse_ seconds, up to 1000 ms by default. The emitter
// is made now but is only updated and drawn after the hit. A paused timer waits for the first
// Update that Holds lets through.
void AStrikesBonus::SetupStrike(LightningStrike& strike, std::int64_t cell)
{
    strike.cell = cell;
    strike.state = LightningStrike::waiting;
    strike.delay_ms = Milliseconds(velmo::core::random_float(0.0f, start_disperse_));
    strike.timer.restart();
    const velmo::core::point2f centre = bonus_field::Center(cell);
    strike.emitter = MakeEmitter(explosion_, velmo::core::point2f(centre.x + explosion_offset_.x,
                                                                  centre.y + explosion_offset_.y));
    if (StartsPaused())
        strike.timer.pause();
}

// A strike hits once its delay is reached. From the next Update it plays its emitter until the
// emitter dies, or is done at once if it has none. The bonus finishes on the first pass that Holds
// lets through with nothing waiting or hit, which is that very pass when there are no strikes.
void AStrikesBonus::Update(float dt)
{
    if (!IsActive() || Holds(dt))
        return;
    bool busy = false;
    for (LightningStrike& strike : strikes_) {
        if (strike.timer.is_paused())
            strike.timer.unpause();
        if (strike.state == LightningStrike::waiting && strike.timer.time() >= strike.delay_ms) {
            Strike(strike.cell);
            strike.state = LightningStrike::hit;
        } else if (strike.state == LightningStrike::hit) {
            if (strike.emitter && strike.emitter->IsAlive())
                strike.emitter->Update(dt);
            else
                strike.state = LightningStrike::done;
        }
        busy = busy || strike.state == LightningStrike::waiting || strike.state == LightningStrike::hit;
    }
    if (!busy)
        Finish();
}

// Waiting strikes keep their emitters hidden.
void AStrikesBonus::Render()
{
    for (LightningStrike& strike : strikes_)
        if (strike.state == LightningStrike::hit && strike.emitter)
            strike.emitter->Render();
}

void CLightningBonus::Strike(std::int64_t cell)
{
    source_->DestroyChip(static_cast<std::uint64_t>(cell), 1);
}

CLastChanceBonus::CLastChanceBonus(const velmo::CXmlNode& node, int type)
    : AStrikesBonus(node, type), shape_(ReadShape(node, "Shape"))
{
    const velmo::CXmlNode splash = XmlChild(node, "Splash");
    splash_name_ = splash.GetString("emitter", "");
    splash_position_ = splash.GetVector2f("offset", velmo::core::vector2f());
}

bool CLastChanceBonus::Launch(std::int64_t cell)
{
    // When the splash is alive at the first Update, Holds keeps the paused strike timers from
    // running until it dies out.
    splash_ = MakeEmitter(splash_name_, velmo::core::point2f(splash_position_.x, splash_position_.y));
    return AStrikesBonus::Launch(cell);
}

// Strike delays count from when the splash is gone, because their timers only unpause after this
// returns false.
bool CLastChanceBonus::Holds(float dt)
{
    if (splash_ && splash_->IsAlive()) {
        splash_->Update(dt);
        return true;
    }
    splash_.reset();
    return false;
}

void CLastChanceBonus::Strike(std::int64_t cell)
{
    HitShape(cell, shape_, true);
}

void CLastChanceBonus::Render()
{
    if (splash_ && splash_->IsAlive())
        splash_->Render();
    else
        AStrikesBonus::Render();
}
