/*
 * Keeps the board's model: a record per grid cell with its state, freeze, generator flag and at
 * most one shared chip, advanced each frame while an events sink and a listener hear of changes.
 * Update moves chips, runs effect timers and cell waits, and turns finished effects into the next
 * state. FindLines gathers matched lines from the swapped cells, or the whole board, into a
 * MatchResult of merged groups with multipliers; SelectBombCells picks where bomb balls go.
 * RunColumnPasses, EndFallStep and SettleArrivedChips drive falls, slides and refills in play, and
 * FillEmptyCells does so at the start. SetBothFlags marks the cached available swaps for
 * rebuilding.
 */
#include "scenes/game/gamefield/chips_field.h"

#include "core/assert.h"
#include "core/random.h"
#include "core/text.h"

#include <algorithm>
#include <map>

namespace {

// Within the matcher: a run walked so far holds only multi balls.
constexpr std::uint64_t any_type = ~std::uint64_t(0);
// Has the same bits as any_type but another role: CellMatchRecord::Add returns it when the record
// has no room, and CollectGroups uses it for "no group found yet".
constexpr std::uint64_t no_group = ~std::uint64_t(0);
// No level needs more ice than this; more could never be broken in play.
constexpr std::uint64_t max_freeze_level = 1000;

// One of the two line directions the matcher scans. bit is OR-ed into a cell's match entry so that
// the same line in that direction is not collected twice.
struct Direction {
    int dx;
    int dy;
    std::uint64_t bit;
};
// Horizontal lines carry bit 1 and vertical ones bit 2; each is walked both ways by negating dx
// and dy.
constexpr Direction directions[2] = {{1, 0, 1}, {0, 1, 2}};

// Passes the bounds 0 and size - 1 to random_int. Every caller first checks that size is not zero,
// since 0 would give the bounds 0 and -1.
int RandomIndex(std::size_t size)
{
    return velmo::core::random_int(0, static_cast<int>(size) - 1);
}

} // namespace

// The cells a search has started from: a mark per cell, equal to the
// search's own number when visited, so no search clears the board.
class CChipsField::VisitedSet {
public:
    // Each search takes the next counter value as its mark, so older marks stop counting as
    // visited without a clear. The marks are cleared and the counter restarts at 1 when the cell
    // count changed or the counter wrapped. At 0xFFFFFFFF the increment gives 0, and without the
    // clear an old mark of 1 would read as visited.
    VisitedSet(std::vector<std::uint32_t>& marks, std::uint32_t& counter, std::size_t cells) : _marks(marks)
    {
        if (_marks.size() != cells || ++counter == 0) {
            _marks.assign(cells, 0);
            counter = 1;
        }
        _mark = counter;
    }
    bool Has(std::uint64_t cell) const { return _marks[cell] == _mark; }
    void Set(std::uint64_t cell) { _marks[cell] = _mark; }

private:
    // Refers to storage owned by the field, so the set must not outlive the search that built it.
    std::vector<std::uint32_t>& _marks;
    std::uint32_t _mark = 0;
};

// ---- chips and cells -------------------------------------------------------

void CChip::StartMove(float x, float y, float t)
{
    // The offset is taken from where the chip is now, not from its cell, so a move that starts
    // mid-flight covers only the rest of the way.
    const float dx = x - position.x;
    const float dy = y - position.y;
    // A purely vertical move extends the straight-fall streak that BreakFreezeByFall checks. Any
    // other move, including one of zero length, ends the streak and counts as another move. Three
    // vertical moves in a row give straight_falls 3.
    if (dx == 0.0f && dy != 0.0f) {
        ++straight_falls;
        other_moves = 0;
    } else {
        straight_falls = 0;
        ++other_moves;
    }
    target = {x, y};
    // Velocity is distance over time: dy 64 in 0.2 s gives 320 per second. A zero or negative time
    // places the chip at once.
    if (t > 0.0f) {
        velocity = {dx / t, dy / t};
        move_time_left = t;
    } else {
        position = target;
        velocity = {};
        move_time_left = 0.0f;
    }
}

void CChip::UpdateMotion(float dt)
{
    // A move_time_left of zero means the chip is at rest, and UpdateCell reads it that way too.
    if (move_time_left == 0.0f)
        return;
    move_time_left -= dt;
    // Frames of a fixed step add up to the move's time only within rounding.
    if (move_time_left <= 1e-5f) {
        position = target;
        velocity = {};
        move_time_left = 0.0f;
    } else {
        // Before the last frame the step is linear. The last frame snaps to target instead of
        // adding velocity, so a dt larger than what is left never carries the chip past its cell.
        position += velocity * dt;
    }
}

// Restarts the wait from zero; UpdateWait ends it and then acts on the cell's state.
void ChipsFieldCell::StartWait(float seconds)
{
    waiting = true;
    wait_elapsed = 0.0f;
    wait = seconds;
}

// Returns count for a missing type, which every caller takes as "not found".
std::uint64_t CellMatchRecord::Find(std::uint64_t type) const
{
    for (std::uint64_t i = 0; i < count; ++i)
        if (entries[i].type == type)
            return i;
    return count;
}

// Adds an entry for the type or reuses the existing one, ORs in the direction bit, counts one more
// line and returns the entry's group. A cell on a horizontal and a vertical line of type 7 ends
// with one entry, directions 3 and value 2; FindLines later replaces value with a multiplier.
std::uint64_t CellMatchRecord::Add(std::uint64_t type, std::uint64_t direction)
{
    std::uint64_t i = Find(type);
    if (i == count) {
        // Only a multi ball takes more than one type, at most one per side
        // of each direction; a fifth type cannot come.
        if (count == 4)
            return no_group;
        entries[count++].type = type;
    }
    CellMatchEntry& entry = entries[i];
    entry.directions |= direction;
    ++entry.value;
    return entry.group;
}

// Returns true only when the group actually changes, which CollectGroups uses to add each cell to
// a group's list once.
bool CellMatchRecord::SetGroup(std::uint64_t type, std::uint64_t group)
{
    const std::uint64_t i = Find(type);
    if (i == count || entries[i].group == group)
        return false;
    entries[i].group = group;
    return true;
}

// A missing type is ignored here and in MultiplyValue.
void CellMatchRecord::SetValue(std::uint64_t type, std::uint64_t value)
{
    const std::uint64_t i = Find(type);
    if (i != count)
        entries[i].value = value;
}

void CellMatchRecord::MultiplyValue(std::uint64_t type, std::uint64_t factor)
{
    const std::uint64_t i = Find(type);
    if (i != count)
        entries[i].value *= factor;
}

// Appends a group, reusing a cell vector FindLines saved from the previous search, so repeated
// searches keep their allocations. FindLines empties each vector before saving it.
MatchGroup& MatchResult::Append(std::vector<MatchGroup>& list)
{
    list.emplace_back();
    if (!spare_cells.empty()) {
        list.back().cells = std::move(spare_cells.back());
        spare_cells.pop_back();
    }
    return list.back();
}

// Null when the cell holds no entry of that type.
const CellMatchEntry* CellMatchRecord::Entry(std::uint64_t type) const
{
    const std::uint64_t i = Find(type);
    return i != count ? &entries[i] : nullptr;
}

// ---- set-up ----------------------------------------------------------------

void CChipsField::SetLevelChipTypes(const std::vector<ChipDesc>& types)
{
    // -1 stands for "no chip" here (FindChipDesc and the catalog never return a kind for it), so
    // such a level type is reported and skipped.
    _level_types.clear();
    for (const ChipDesc& type : types) {
        if (type.type == -1) {
            VELMO_REPORT(error, "CChipsField: a level chip type of -1 is refused.");
            continue;
        }
        _level_types.push_back(type);
    }
}

// in_play is compared by CreateGeneratorChip against a draw between 0 and 99, and at_start by
// FillEmptyCells against a draw between 0 and 100.
void CChipsField::SetPuzzleBallProbabilities(float in_play, float at_start)
{
    _puzzle_ball_probability = in_play;
    _puzzle_ball_probability_at_start = at_start;
}

// Rebuilds every cell from the level; cells the level does not describe keep a default record.
// When counts is given, it collects freeze layers, lock layers and locked chips.
void CChipsField::LoadFromLevel(const CellGrid& grid, const LevelDesc& level, ChipsFieldCounts* counts)
{
    _grid = grid;
    // Every cell starts from a default record and the move bits are resized to match, so nothing
    // of a previous level survives.
    _cells.assign(static_cast<std::size_t>(grid.CellCount()), ChipsFieldCell{});
    _move_bits.assign(_cells.size(), 0);
    _move_count = 0;
    _generator_cells.clear();
    _generators_to_feed.clear();
    _frozen_cells.clear();
    // Loading goes on. With no level types, MapLevelType yields -1 for any type except the puzzle
    // and bomb balls, so all other cells get no chip.
    if (_level_types.empty())
        VELMO_REPORT(error, "!used_chip_types.empty()");

    for (const CellDesc& desc : level.cells) {
        const std::int64_t index = grid.Index(desc.x, desc.y);
        if (index == CellGrid::no_cell)
            continue;
        const auto i = static_cast<std::uint64_t>(index);
        // A cell named twice takes the later description.
        _generator_cells.erase(std::remove(_generator_cells.begin(), _generator_cells.end(), i), _generator_cells.end());
        _frozen_cells.erase(std::remove(_frozen_cells.begin(), _frozen_cells.end(), i), _frozen_cells.end());
        ChipsFieldCell& cell = _cells[i];
        cell = ChipsFieldCell{};
        const BallDesc& ball = desc.ball;
        cell.index = i;
        cell.centre = grid.Center(index);
        cell.state = ball.active ? CELL_EMPTY : CELL_OUTSIDE;
        cell.enabled = ball.active && !ball.disable;
        cell.generator = ball.generator;
        // A negative freeze counts as none; more than max_freeze_level layers is capped with a
        // warning.
        cell.freeze_level = ball.freeze > 0 ? static_cast<std::uint64_t>(ball.freeze) : 0;
        if (cell.freeze_level > max_freeze_level) {
            VELMO_REPORT(warning, velmo::core::format_string("CChipsField: a freeze of %llu layers in cell (%d, %d) "
                                                             "taken as %llu.",
                                                             static_cast<unsigned long long>(cell.freeze_level), desc.x,
                                                             desc.y, static_cast<unsigned long long>(max_freeze_level)));
            cell.freeze_level = max_freeze_level;
        }
        // freeze_picture holds the layer count while frozen, 0 for an active disabled cell and -1
        // otherwise. ShowFirstFill fires only in the 0 case.
        cell.freeze_picture = cell.freeze_level > 0 ? static_cast<std::int64_t>(cell.freeze_level)
                                                    : (ball.active && ball.disable ? 0 : -1);
        if (cell.freeze_level > 0) {
            _frozen_cells.push_back(i);
            // Layers add up across cells: two cells frozen 2 and 3 deep give n_freezes 5.
            if (counts != nullptr)
                counts->n_freezes += static_cast<std::int64_t>(cell.freeze_level);
        }
        if (cell.generator)
            _generator_cells.push_back(i);
        // Only a cell of the board that chips may enter holds a chip.
        if (ball.type == -1 || !cell.enabled)
            continue;
        // A saved or level type is mapped onto this level's types; -1 means none fits, and the
        // cell stays empty.
        const std::int64_t type = MapLevelType(ball.type);
        if (type == -1)
            continue;
        // A negative lock counts as none.
        const std::uint64_t lock = ball.lock > 0 ? static_cast<std::uint64_t>(ball.lock) : 0;
        // Counts the lock as CreateChip stored it, capped at 2: a level lock of 5 adds 2 to
        // n_locks and one locked chip.
        if (CreateChipAt(i, type, lock, FIELD_OBJECT_STATE_DEFAULT) && counts != nullptr && cell.chip->lock_level > 0) {
            counts->n_locks += static_cast<std::int64_t>(cell.chip->lock_level);
            ++counts->n_locked_chips;
        }
    }
    // Marks the available moves for rebuilding, since the whole board changed.
    SetBothFlags();
}

// Keeps a type the level already uses. Otherwise, a catalog ball or bonus ball maps to the first
// level type crediting the same resource; other or unknown kinds use resource 0. Failing that, it
// draws a random level type that credits no amount, or returns -1 if there is none. A catalog ball
// of type 12 crediting resource 3 becomes level type 5 when type 5 credits resource 3.
std::int64_t CChipsField::MapLevelType(std::int64_t type) const
{
    if (FindChipDesc(type) != nullptr)
        return type;
    const ChipDesc* known = _catalog.Find(type);
    const std::int64_t resource = known != nullptr && known->kind <= CHIP_KIND_BONUS_BALL ? known->credit.type : 0;
    for (const ChipDesc& level_type : _level_types)
        if (level_type.credit.type == resource)
            return level_type.type;
    std::vector<std::int64_t> free_types;
    for (const ChipDesc& level_type : _level_types)
        if (level_type.credit.amount == 0)
            free_types.push_back(level_type.type);
    return free_types.empty() ? -1 : free_types[static_cast<std::size_t>(RandomIndex(free_types.size()))];
}

// Describes a cell in the form LoadFromLevel reads. A dying chip is left out, and an index off the
// board gives a default BallDesc.
BallDesc CChipsField::WriteBall(std::uint64_t cell) const
{
    BallDesc ball;
    const ChipsFieldCell* c = GetCell(cell);
    if (c == nullptr)
        return ball;
    if (c->chip && c->chip->state != FIELD_OBJECT_STATE_DEAD) {
        ball.type = c->chip->GetType();
        ball.lock = static_cast<std::int64_t>(c->chip->lock_level);
    }
    ball.generator = c->generator;
    ball.active = c->state != CELL_OUTSIDE;
    // disable is only set for active cells, matching how LoadFromLevel derives enabled.
    ball.disable = ball.active && !c->enabled;
    ball.freeze = static_cast<std::int64_t>(c->freeze_level);
    return ball;
}

// ---- queries ---------------------------------------------------------------

ChipsFieldCell* CChipsField::Cell(std::uint64_t cell)
{
    return cell < _cells.size() ? &_cells[cell] : nullptr;
}

const ChipsFieldCell* CChipsField::GetCell(std::uint64_t cell) const
{
    return cell < _cells.size() ? &_cells[cell] : nullptr;
}

bool CChipsField::IsCellFilled(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->filled;
}

std::uint64_t CChipsField::GetChipType(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr ? static_cast<std::uint64_t>(c->ChipType()) : 0;
}

const ChipDesc* CChipsField::GetChipDesc(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->chip ? &c->chip->description : nullptr;
}

// Like ChipCatalog::Find, but searches this level's types instead of every known kind and never
// returns the multi ball. CreateChip falls back to the catalog for kinds it does not find here.
const ChipDesc* CChipsField::FindChipDesc(std::int64_t type) const
{
    if (type == -1)
        return nullptr;
    if (type == _catalog.puzzle_ball.type)
        return &_catalog.puzzle_ball;
    if (type == _catalog.bomb_ball.type)
        return &_catalog.bomb_ball;
    for (const ChipDesc& level_type : _level_types)
        if (level_type.type == type)
            return &level_type;
    return nullptr;
}

// The credit type of the first bonus-ball level type, or 0 when the level has none.
std::int64_t CChipsField::GetBonusResourceType() const
{
    for (const ChipDesc& level_type : _level_types)
        if (level_type.kind == CHIP_KIND_BONUS_BALL)
            return level_type.credit.type;
    return 0;
}

bool CChipsField::IsCellActive(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->state != CELL_OUTSIDE;
}

// A moving chip, or a dying one (its cell is marked removed), has left CELL_SETTLED and is not
// ready; neither is a chip in a disabled cell. The bounds check here guards the direct indexing in
// IsChipMatchable and IsChipSwappable, which runs only after it passes.
bool CChipsField::IsChipReady(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->chip && c->state == CELL_SETTLED && c->enabled;
}

bool CChipsField::IsChipMatchable(std::uint64_t cell) const
{
    return IsChipReady(cell) && _cells[cell].freeze_level == 0;
}

bool CChipsField::IsChipSwappable(std::uint64_t cell) const
{
    return IsChipMatchable(cell) && _cells[cell].chip->lock_level == 0 && !_cells[cell].chip->IsMoving();
}

// These two index without a bounds check; outside callers use IsBombChip and IsMultiChip, which
// add one.
bool CChipsField::IsBombAt(std::uint64_t cell) const
{
    return _cells[cell].chip && _cells[cell].chip->GetKind() == CHIP_KIND_BOMB_BALL;
}

bool CChipsField::IsMultiAt(std::uint64_t cell) const
{
    return _cells[cell].chip && _cells[cell].chip->GetKind() == CHIP_KIND_MULTI_BALL;
}

bool CChipsField::IsBombChip(std::uint64_t cell) const
{
    return cell < _cells.size() && IsBombAt(cell);
}

bool CChipsField::IsMultiChip(std::uint64_t cell) const
{
    return cell < _cells.size() && IsMultiAt(cell);
}

bool CChipsField::IsChipLocked(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->chip && c->chip->lock_level > 0;
}

bool CChipsField::IsCellFrozen(std::uint64_t cell) const
{
    const ChipsFieldCell* c = GetCell(cell);
    return c != nullptr && c->freeze_level > 0;
}

std::int64_t CChipsField::FindFrozenCell() const
{
    for (std::uint64_t i = 0; i < _cells.size(); ++i)
        if (_cells[i].freeze_level > 0)
            return static_cast<std::int64_t>(i);
    return -1;
}

// A cell without a chip counts as lock level 0, so asking for 0 finds the first unlocked chip or
// empty cell.
std::int64_t CChipsField::FindLockedCell(std::uint64_t level) const
{
    for (std::uint64_t i = 0; i < _cells.size(); ++i)
        if ((_cells[i].chip ? _cells[i].chip->lock_level : 0) == level)
            return static_cast<std::int64_t>(i);
    return -1;
}

// Measures from each cell's centre, not the chip's drawn position. The strict comparison keeps the
// lowest index on ties, and -1 means there is no chip of that type.
std::int64_t CChipsField::FindNearestChip(std::int64_t type, velmo::core::point2f point) const
{
    std::int64_t best = -1;
    float best_distance = 0.0f;
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        if (!_cells[i].chip || _cells[i].chip->GetType() != type)
            continue;
        const float distance = _cells[i].centre.distance_to(point);
        if (best == -1 || distance < best_distance) {
            best = static_cast<std::int64_t>(i);
            best_distance = distance;
        }
    }
    return best;
}

bool CChipsField::IsAnyChipStopping() const
{
    return std::any_of(_cells.begin(), _cells.end(),
                       [](const ChipsFieldCell& c) { return c.chip && c.chip->state == FIELD_OBJECT_STATE_STOP; });
}

bool CChipsField::IsAnyChipDying() const
{
    return std::any_of(_cells.begin(), _cells.end(),
                       [](const ChipsFieldCell& c) { return c.chip && c.chip->state == FIELD_OBJECT_STATE_DEAD; });
}

// Looks only at generator cells, for chips still fading in or being retyped.
bool CChipsField::IsAnyGeneratorChipAppearing() const
{
    return std::any_of(_generator_cells.begin(), _generator_cells.end(), [this](std::uint64_t i) {
        const CChip* chip = _cells[i].chip.get();
        return chip != nullptr &&
               (chip->state == FIELD_OBJECT_STATE_CREATE || chip->state == FIELD_OBJECT_STATE_CHANGING);
    });
}

bool CChipsField::IsAnyFreezeWaiting() const
{
    return std::any_of(_frozen_cells.begin(), _frozen_cells.end(), [this](std::uint64_t i) { return _cells[i].waiting; });
}

// ---- chips -----------------------------------------------------------------

void CChipsField::SetBothFlags()
{
    // _moves_dirty makes the next FindAvailMoves rebuild the move cache; _field_changed stays set
    // until GetAvailMoves is called.
    _moves_dirty = true;
    _field_changed = true;
}

void CChipsField::Notify(std::uint64_t cell)
{
    if (_listener != nullptr)
        _listener->OnChipEffectFinish(cell);
}

// An existing chip object is reused, keeping its position, target and motion, so a retyped chip
// stays where it is drawn; only a new chip starts at the cell centre. The cell becomes settled and
// filled, and the events hear of the creation before the state.
void CChipsField::CreateChip(std::uint64_t cell, std::int64_t type, int state, std::uint64_t lock_level,
                             std::uint64_t straight_falls)
{
    const ChipDesc* desc = FindChipDesc(type);
    if (desc == nullptr)
        desc = _catalog.Find(type);
    if (desc == nullptr) {
        // A chip without a description could never be matched, drawn or
        // scored: the cell keeps what it has.
        VELMO_REPORT(error, velmo::core::format_string("CChipsField: no chip kind %lld; no chip created.",
                                                       static_cast<long long>(type)));
        return;
    }
    ChipsFieldCell& c = _cells[cell];
    if (!c.chip) {
        c.chip = std::make_shared<CChip>();
        c.chip->position = c.centre;
        c.chip->target = c.centre;
    }
    CChip& chip = *c.chip;
    chip.description = *desc;
    chip.state = state;
    chip.effect_time_left = 0.0f;
    // Locks hold at most two layers: a lock of 3 is stored as 2.
    chip.lock_level = std::min<std::uint64_t>(lock_level, 2);
    chip.straight_falls = straight_falls;
    c.state = CELL_SETTLED;
    c.filled = true;
    if (_events != nullptr) {
        _events->OnChipCreated(cell);
        _events->OnChipState(cell, state, true);
    }
}

// Returns true only when the cell's chip now has the asked type. So false also covers a refused
// type, in which case the old chip stays.
bool CChipsField::CreateChipAt(std::uint64_t cell, std::int64_t type, std::uint64_t lock_level, int state)
{
    if (cell >= _cells.size())
        return false;
    CreateChip(cell, type, state, lock_level, 0);
    SetBothFlags();
    return _cells[cell].chip != nullptr && _cells[cell].chip->GetType() == type;
}

// Expects a chip in the cell; the checked entry point is SetChipState.
void CChipsField::SetChipStateOnly(std::uint64_t cell, int state, bool with_effect)
{
    CChip& chip = *_cells[cell].chip;
    chip.state = state;
    // A new state ends the look of the previous one.
    chip.effect_time_left = 0.0f;
    if (_events != nullptr)
        _events->OnChipState(cell, state, with_effect);
}

void CChipsField::StartEffect(std::uint64_t cell, CellEffect effect, float duration, float delay)
{
    // The delay is added to the duration, so UpdateCell acts on the chip's state only after both:
    // a 0.3 s effect after a 0.2 s delay leaves 0.5 s.
    _cells[cell].chip->effect_time_left = duration + delay;
    if (_events != nullptr)
        _events->OnCellEffect(cell, effect, duration, delay);
}

// Only two states start a timed effect. CHANGING shrinks the chip over ball_mix_time, after which
// UpdateCell calls ChangeChip. DEAD shrinks it over ball_grow_time and marks the cell removed,
// after which UpdateCell calls RemoveChip and Notify.
void CChipsField::SetChipState(std::uint64_t cell, int state, bool with_effect)
{
    if (cell >= _cells.size() || !_cells[cell].chip) {
        VELMO_REPORT(error, "HasChip(cell_index)");
        return;
    }
    SetChipStateOnly(cell, state, with_effect);
    if (state == FIELD_OBJECT_STATE_CHANGING) {
        _cells[cell].state = CELL_SETTLED;
        StartEffect(cell, CellEffect::shrink_chip, _settings.ball_mix_time);
    } else if (state == FIELD_OBJECT_STATE_DEAD) {
        StartEffect(cell, CellEffect::shrink, _settings.ball_grow_time);
        _cells[cell].state = CELL_CHIP_REMOVED;
    }
}

// Returns false without a change unless the chip is ready and unfrozen; otherwise the chip enters
// CHANGING and is later replaced by ChangeChip.
bool CChipsField::MarkChipForKill(std::uint64_t cell)
{
    if (!IsCellActive(cell) || !IsChipReady(cell) || IsCellFrozen(cell))
        return false;
    SetChipState(cell, FIELD_OBJECT_STATE_CHANGING, true);
    return true;
}

// Draws a new level type and keeps the lock. The chip fades in under CREATE, and UpdateCell
// returns it to DEFAULT when the fade ends.
void CChipsField::ChangeChip(std::uint64_t cell)
{
    ChipsFieldCell& c = _cells[cell];
    const std::int64_t type = PickLevelType();
    // With no level types, the chip keeps its type and just goes back to DEFAULT.
    if (type == -1) {
        SetChipStateOnly(cell, FIELD_OBJECT_STATE_DEFAULT, false);
        return;
    }
    CreateChip(cell, type, FIELD_OBJECT_STATE_CREATE, c.chip->lock_level, 0);
    StartEffect(cell, CellEffect::fade_in_chip, _settings.ball_mix_time);
    c.state = CELL_SETTLED;
    SetBothFlags();
}

// Unlike RemoveChip, the cell is marked removed and waits delay_before_fall. UpdateWait then
// empties it and notifies the listener, and only then can a chip fall in.
void CChipsField::DestroyChip(std::uint64_t cell)
{
    ChipsFieldCell* c = Cell(cell);
    if (c == nullptr)
        return;
    c->chip.reset();
    c->state = CELL_CHIP_REMOVED;
    c->StartWait(_settings.delay_before_fall);
    SetBothFlags();
    if (_events != nullptr)
        _events->OnChipDropped(cell);
}

// Empties the cell at once, with no wait and no event.
void CChipsField::RemoveChip(std::uint64_t cell)
{
    ChipsFieldCell* c = Cell(cell);
    if (c == nullptr)
        return;
    c->chip.reset();
    c->state = CELL_EMPTY;
    SetBothFlags();
}

void CChipsField::SetCellSettled(std::uint64_t cell)
{
    if (ChipsFieldCell* c = Cell(cell))
        c->state = CELL_SETTLED;
}

// Shifts the grid origin, every centre and every chip's position and target together, so moves
// under way keep their remaining distance.
void CChipsField::MoveBy(float dx, float dy)
{
    const velmo::core::point2f offset(dx, dy);
    _grid.pos_x += dx;
    _grid.pos_y += dy;
    for (ChipsFieldCell& c : _cells) {
        c.centre += offset;
        if (c.chip) {
            c.chip->position += offset;
            c.chip->target += offset;
        }
    }
}

// The settled bomb and puzzle ball counts are rebuilt on every update, after each cell's own
// update.
void CChipsField::Update(float dt)
{
    _settled_bombs = 0;
    _settled_puzzle_balls = 0;
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        UpdateCell(i, dt);
        const ChipsFieldCell& c = _cells[i];
        if (c.state == CELL_SETTLED && c.chip) {
            if (c.chip->GetKind() == CHIP_KIND_BOMB_BALL)
                ++_settled_bombs;
            if (c.chip->GetType() == _catalog.puzzle_ball.type)
                ++_settled_puzzle_balls;
        }
    }
}

// Within a cell the order matters: motion first, then the effect timer, then the wait, and last
// the state a finished effect leads to.
void CChipsField::UpdateCell(std::uint64_t cell, float dt)
{
    ChipsFieldCell& c = _cells[cell];
    if (c.chip) {
        CChip& chip = *c.chip;
        const bool was_moving = chip.move_time_left != 0.0f;
        const bool was_stopping = chip.state == FIELD_OBJECT_STATE_STOP;
        chip.UpdateMotion(dt);
        // Counters of a chip at rest start again; a chip that arrived in
        // this update keeps them until its landing has been seen.
        if (!was_moving && dt != 0.0f) {
            chip.straight_falls = 0;
            chip.other_moves = 0;
        }
        if (chip.effect_time_left > 0.0f)
            chip.effect_time_left -= dt;
        // A STOP chip goes back to DEFAULT once its bounce time has run out.
        if (was_stopping && chip.effect_time_left <= 0.0f)
            SetChipStateOnly(cell, FIELD_OBJECT_STATE_DEFAULT, false);
    }
    UpdateWait(cell, dt);
    // Running effects hold their chips; a cell without a chip has nothing more to do.
    if (!c.chip || c.chip->effect_time_left > 0.0f)
        return;
    switch (c.chip->state) {
    case FIELD_OBJECT_STATE_CHANGING:
        ChangeChip(cell);
        break;
    case FIELD_OBJECT_STATE_DEAD:
        RemoveChip(cell);
        Notify(cell);
        break;
    // A chip that has finished fading in rests in DEFAULT, and the move cache is marked for
    // rebuilding.
    case FIELD_OBJECT_STATE_CREATE:
        SetChipStateOnly(cell, FIELD_OBJECT_STATE_DEFAULT, false);
        SetBothFlags();
        break;
    default:
        break;
    }
}

// Acts once, when a wait ends; while it runs, or when there is none, nothing happens.
void CChipsField::UpdateWait(std::uint64_t cell, float dt)
{
    ChipsFieldCell& c = _cells[cell];
    bool ended = false;
    if (c.waiting) {
        // The test rounds the elapsed time to whole milliseconds and compares it with the wait
        // truncated to whole milliseconds: a 0.25 s wait ends once 0.2495 s have passed.
        c.wait_elapsed += dt;
        // Waits are whole milliseconds.
        if (c.wait_elapsed * 1000.0f + 0.5f >= static_cast<float>(static_cast<std::uint64_t>(c.wait * 1000.0f))) {
            ended = true;
            c.waiting = false;
        }
    }
    if (!ended)
        return;
    // With layers left, the cell stays FREEZE_BREAKING after the wait, with no notice. After the
    // last layer it settles or empties depending on whether it holds a chip, becomes enabled and
    // opens the disabled cells beneath it.
    if (c.state == CELL_FREEZE_BREAKING) {
        if (c.freeze_level != 0)
            return;
        c.state = c.chip ? CELL_SETTLED : CELL_EMPTY;
        Notify(cell);
        c.enabled = true;
        OpenColumnBelow(cell);
        SetBothFlags();
    } else if (c.state == CELL_CHIP_REMOVED) {
        c.state = CELL_EMPTY;
        Notify(cell);
    } else {
        Notify(cell);
    }
}

// Walks down from the cell, passing outside cells, and enables each disabled cell until the first
// enabled one. A thawed cell above two disabled cells and then an open one enables both.
void CChipsField::OpenColumnBelow(std::uint64_t cell)
{
    for (std::int64_t i = _grid.Step(static_cast<std::int64_t>(cell), 0, 1); i != CellGrid::no_cell;
         i = _grid.Step(i, 0, 1)) {
        ChipsFieldCell& below = _cells[static_cast<std::uint64_t>(i)];
        if (below.state == CELL_OUTSIDE)
            continue;
        if (below.enabled)
            break;
        below.enabled = true;
    }
}

// ---- matching --------------------------------------------------------------

namespace {

// A cell as a run sees it: its chip type, or one of these two.
constexpr std::uint64_t key_stop = ~std::uint64_t(0);  // ends every run: no ready chip, frozen, or a bomb
// key_stop has the same bits as any_type. WalkRun tests a key for key_stop before it compares its
// type with any_type, so the two never meet.
constexpr std::uint64_t key_multi = ~std::uint64_t(1); // a multi ball: continues any run

// The cells beyond `cell` along (dx, dy) that continue a run of `type`
// (any_type: only multi balls so far), read through `key_of`.  The one walk
// behind both the board's searches and the move search's trial swaps.
template <class KeyOf>
std::uint64_t WalkRun(const CellGrid& grid, const KeyOf& key_of, std::uint64_t cell, int dx, int dy, std::uint64_t& type)
{
    std::uint64_t count = 0;
    // steps is the number of cells left to the grid's edge in that direction, so u += offset never
    // runs into the next row or column.
    const auto steps = static_cast<std::uint64_t>(grid.StepsLeft(static_cast<std::int64_t>(cell), dx, dy));
    const auto offset = static_cast<std::uint64_t>(grid.Offset(dx, dy));
    for (std::uint64_t u = cell + offset; count < steps; u += offset) {
        const std::uint64_t key = key_of(u);
        if (key == key_stop)
            break;
        // While the run so far holds only multi balls, the first other key fixes the run's type.
        if (type == any_type) {
            if (key != key_multi)
                type = key;
        } else if (type == 0 || key != key_multi) {
            if (key != type || type == 0)
                break;
        }
        ++count;
    }
    // A run made only of multi balls reports type 0, which callers read as fitting either side.
    if (type == any_type)
        type = 0;
    return count;
}

// Whether the chip in `cell` is part of a line in either direction.
template <class KeyOf>
bool LineThrough(const CellGrid& grid, const KeyOf& key_of, std::uint64_t cell, std::uint64_t min_line)
{
    const std::uint64_t key = key_of(cell);
    if (key == key_stop)
        return false;
    // A multi ball starts each walk with any_type, so each side takes its own type.
    const std::uint64_t own = key == key_multi ? any_type : key;
    for (const Direction& d : directions) {
        std::uint64_t back_type = own;
        const std::uint64_t back = WalkRun(grid, key_of, cell, -d.dx, -d.dy, back_type);
        if (back + 1 >= min_line)
            return true;
        std::uint64_t forward_type = own;
        const std::uint64_t forward = WalkRun(grid, key_of, cell, d.dx, d.dy, forward_type);
        if (forward + 1 >= min_line)
            return true;
        // The two sides join through the cell only when their types agree or one side holds only
        // multi balls. With min_line 3, red, multi, blue fails, but red, multi, multi succeeds,
        // because the forward side reports type 0.
        if (back + forward + 1 >= min_line && (back_type == forward_type || back_type == 0 || forward_type == 0))
            return true;
    }
    return false;
}

} // namespace

// How a run sees a cell: an unready, frozen or disabled cell or a bomb ends it, a multi ball
// continues it, and anything else reads as its type.
std::uint64_t CChipsField::RunKey(std::uint64_t cell) const
{
    const ChipsFieldCell& c = _cells[cell];
    if (!c.chip || c.state != CELL_SETTLED || !c.enabled || c.freeze_level != 0)
        return key_stop;
    switch (c.chip->GetKind()) {
    case CHIP_KIND_BOMB_BALL:
        return key_stop;
    case CHIP_KIND_MULTI_BALL:
        return key_multi;
    default:
        return static_cast<std::uint64_t>(_cells[cell].chip->GetType());
    }
}

// take_type starts the run from the cell's own type (any_type for a multi ball). false keeps the
// caller's type, so one side can be measured against the other side's type. A bomb, or an index
// off the board, gives 0.
std::uint64_t CChipsField::CountRun(std::uint64_t cell, int dx, int dy, std::uint64_t& type, bool take_type) const
{
    if (cell >= _cells.size() || IsBombAt(cell))
        return 0;
    if (take_type)
        type = IsMultiAt(cell) ? any_type : static_cast<std::uint64_t>(_cells[cell].ChipType());
    return WalkRun(_grid, [this](std::uint64_t u) { return RunKey(u); }, cell, dx, dy, type);
}

// Whether the chip in cell now lies on a line of at least min_line_for_match, judged on the live
// board.
bool CChipsField::CompletesLine(std::uint64_t cell) const
{
    return cell < _cells.size() &&
           LineThrough(_grid, [this](std::uint64_t u) { return RunKey(u); }, cell, _rules.min_line_for_match);
}

// With both swap cells on a grid of matching size, the search starts only from them and then looks
// for parallel lines; otherwise it scans every matchable cell. Values are then set per group size
// and, for two or more parallel lines, multiplied by the combo.
void CChipsField::FindLines(std::int64_t a, std::int64_t b, MatchResult& result) const
{
    // Only the records of the cells matched last time hold anything: a
    // search after a swap costs its lines, not the board.
    if (result.records.size() == _cells.size()) {
        for (std::uint64_t c : result.matched_cells)
            result.records[c] = CellMatchRecord{};
    } else {
        result.records.assign(_cells.size(), CellMatchRecord{});
    }
    result.matched_cells.clear();
    // Emptied cell vectors from both lists become spares for MatchResult::Append.
    for (std::vector<MatchGroup>* list : {&result.groups, &result.parallel_lines}) {
        for (MatchGroup& group : *list) {
            group.cells.clear();
            result.spare_cells.push_back(std::move(group.cells));
        }
        list->clear();
    }
    VisitedSet visited(_visit_marks, _visit_mark, _cells.size());
    if (_grid.Contains(a) && _grid.Contains(b) && static_cast<std::uint64_t>(_grid.CellCount()) == _cells.size()) {
        for (std::int64_t cell : {a, b}) {
            const auto c = static_cast<std::uint64_t>(cell);
            if (IsChipMatchable(c) && !visited.Has(c))
                CollectGroups(c, result, visited);
        }
        FindParallelLines(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b), result);
    } else {
        // Full scan: every matchable cell not yet reached starts its own search.
        for (std::uint64_t c = 0; c < _cells.size(); ++c)
            if (IsChipMatchable(c) && !visited.Has(c))
                CollectGroups(c, result, visited);
    }
    // Each member's value for the group's type is replaced by the multiplier for the group's size;
    // groups emptied by a merge are skipped.
    for (const MatchGroup& group : result.groups) {
        if (group.cells.empty())
            continue;
        const auto multiplier = static_cast<std::uint64_t>(_rules.LineMultiplier(group.cells.size()));
        for (std::uint64_t c : group.cells)
            result.records[c].SetValue(group.type, multiplier);
    }
    // A single parallel line earns no combo.
    if (result.parallel_lines.size() > 1) {
        const auto combo = static_cast<std::uint64_t>(_rules.ComboMultiplier(result.parallel_lines.size()));
        for (const MatchGroup& line : result.parallel_lines)
            for (std::uint64_t c : line.cells)
                result.records[c].MultiplyValue(line.type, combo);
    }
}

// Collects every line through the cell in both directions, then recurses from each line cell not
// yet visited, so crossing lines are reached. Lines that touch cells already grouped merge into
// one group.
void CChipsField::CollectGroups(std::uint64_t cell, MatchResult& result, VisitedSet& visited) const
{
    visited.Set(cell);
    if (IsBombAt(cell))
        return;
    const std::uint64_t min_line = _rules.min_line_for_match;
    struct Line {
        std::uint64_t start;
        std::uint64_t length;
        std::uint64_t type;
    };
    for (const Direction& d : directions) {
        std::uint64_t forward_type = any_type;
        const std::uint64_t forward = CountRun(cell, d.dx, d.dy, forward_type, true);
        std::uint64_t back_type = any_type;
        const std::uint64_t back = CountRun(cell, -d.dx, -d.dy, back_type, true);
        // Runs never pass a row's end, so plain index arithmetic stays on the line.
        const auto offset = static_cast<std::uint64_t>(_grid.Offset(d.dx, d.dy));
        const auto back_from = [&](std::uint64_t steps) { return cell - steps * offset; };
        Line lines[2];
        int line_count = 0;
        // One line is formed when both sides share a type or exactly one side is only multi balls.
        // Otherwise the cell is a multi ball between two types, and each type gets its own line
        // through it. For example, red, red, multi, blue, blue gives red, red, multi and multi,
        // blue, blue, three cells each.
        if (forward_type == back_type || ((forward_type == 0) != (back_type == 0))) {
            lines[line_count++] = {back_from(back), back + forward + 1, forward_type != 0 ? forward_type : back_type};
        } else {
            std::uint64_t type = forward_type;
            const std::uint64_t back_of_forward = CountRun(cell, -d.dx, -d.dy, type, false);
            lines[line_count++] = {back_from(back_of_forward), back_of_forward + forward + 1, forward_type};
            type = back_type;
            const std::uint64_t forward_of_back = CountRun(cell, d.dx, d.dy, type, false);
            lines[line_count++] = {back_from(back), back + forward_of_back + 1, back_type};
        }
        for (int n = 0; n < line_count; ++n) {
            const Line& line = lines[n];
            if (line.length < min_line)
                continue;
            // Skips a line this cell already holds for this type and direction, found earlier from
            // another of its cells.
            const CellMatchEntry* own = result.records[cell].Entry(line.type);
            if (own != nullptr && (own->directions & d.bit) != 0)
                continue;
            const auto walk = [&](auto&& visit) {
                for (std::uint64_t k = 0, u = line.start; k < line.length; ++k, u += offset)
                    visit(u);
            };
            // First walk: each cell gets the entry and is listed as matched on its first entry.
            // The first group met becomes the line's group; any other group met later has its
            // cells moved into it and relabelled, which leaves that group empty.
            std::uint64_t group = no_group;
            walk([&](std::uint64_t u) {
                CellMatchRecord& record = result.records[u];
                if (record.count == 0)
                    result.matched_cells.push_back(u);
                const std::uint64_t previous = record.Add(line.type, d.bit);
                if (previous == no_group)
                    return;
                if (group == no_group) {
                    group = previous;
                } else if (previous != group) {
                    std::vector<std::uint64_t> absorbed;
                    absorbed.swap(result.groups[previous].cells);
                    for (std::uint64_t moved : absorbed) {
                        result.records[moved].SetGroup(line.type, group);
                        result.groups[group].cells.push_back(moved);
                    }
                }
            });
            // No cell belonged to a group yet, so a new group is opened.
            if (group == no_group) {
                result.Append(result.groups);
                group = result.groups.size() - 1;
            }
            result.groups[group].type = line.type;
            // Second walk: cells not yet in the group join it, each only once, since SetGroup
            // reports only a change.
            walk([&](std::uint64_t u) {
                if (result.records[u].SetGroup(line.type, group))
                    result.groups[group].cells.push_back(u);
            });
            // Third walk: recursion from the line's cells finds lines crossing it.
            walk([&](std::uint64_t u) {
                if (!visited.Has(u))
                    CollectGroups(u, result, visited);
            });
        }
    }
}

// For the swap of a and b, looks at lines across the swap: vertical ones for a swap within a row,
// horizontal ones otherwise. For each pair of entries of a and b in that direction, it takes the
// shorter extension on each side. When that shared stretch plus one reaches min_line, each cell's
// line is added, once per type. With min_line 3, a reaching 1 up and 1 down and b reaching 1 up
// and 2 down share 1 + 1 + 1 = 3.
void CChipsField::FindParallelLines(std::uint64_t a, std::uint64_t b, MatchResult& result) const
{
    const bool across_columns = _grid.AreNeighbours(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)) &&
                                _grid.Row(static_cast<std::int64_t>(a)) == _grid.Row(static_cast<std::int64_t>(b));
    const Direction d = across_columns ? directions[1] : directions[0];
    const std::uint64_t min_line = _rules.min_line_for_match;
    // A type already in the list is not added again, even when it came from the other cell.
    const auto append = [&](std::uint64_t cell, std::uint64_t type) {
        for (const MatchGroup& line : result.parallel_lines)
            if (line.type == type)
                return;
        MatchGroup& line = result.Append(result.parallel_lines);
        line.type = type;
        line.cells.push_back(cell);
        CollectRunCells(cell, -d.dx, -d.dy, type, line.cells);
        CollectRunCells(cell, d.dx, d.dy, type, line.cells);
    };
    const CellMatchRecord& ra = result.records[a];
    const CellMatchRecord& rb = result.records[b];
    for (std::uint64_t i = 0; i < ra.count; ++i) {
        if ((ra.entries[i].directions & d.bit) == 0)
            continue;
        std::uint64_t ti = ra.entries[i].type;
        const std::uint64_t ua = CountRun(a, -d.dx, -d.dy, ti, false);
        const std::uint64_t da = CountRun(a, d.dx, d.dy, ti, false);
        for (std::uint64_t j = 0; j < rb.count; ++j) {
            if ((rb.entries[j].directions & d.bit) == 0)
                continue;
            std::uint64_t tj = rb.entries[j].type;
            const std::uint64_t ub = CountRun(b, -d.dx, -d.dy, tj, false);
            const std::uint64_t db = CountRun(b, d.dx, d.dy, tj, false);
            if (std::min(ua, ub) + std::min(da, db) + 1 >= min_line) {
                append(a, ti);
                append(b, tj);
            }
        }
    }
}

// Unlike WalkRun, a multi ball continues even a run of type 0. The walk ends at the first
// unmatchable cell, bomb or other type.
void CChipsField::CollectRunCells(std::uint64_t cell, int dx, int dy, std::uint64_t type,
                                  std::vector<std::uint64_t>& cells) const
{
    for (std::int64_t x = _grid.Step(static_cast<std::int64_t>(cell), dx, dy); x != CellGrid::no_cell;
         x = _grid.Step(x, dx, dy)) {
        const auto u = static_cast<std::uint64_t>(x);
        if (!IsChipMatchable(u) || IsBombAt(u))
            break;
        if (!IsMultiAt(u) && (type == 0 || static_cast<std::uint64_t>(_cells[u].ChipType()) != type))
            break;
        cells.push_back(u);
    }
}

// For each swap cell, takes the groups through it that are longer than min_line and earn bombs,
// each group only once. The swap cell that supplied a group gets its first bomb, and each further
// bomb goes to a random member that is neither chosen nor locked. A group of 5 holding both a and
// b and earning 2 bombs gives a plus one random other member; b gets none, since a took its only
// group.
void CChipsField::SelectBombCells(std::int64_t a, std::int64_t b, const MatchResult& result,
                                  std::vector<std::uint64_t>& bomb_cells) const
{
    if (!_grid.Contains(a) || !_grid.Contains(b) || result.records.size() != _cells.size())
        return;
    const std::uint64_t min_line = _rules.min_line_for_match;
    std::vector<std::uint64_t> chosen;
    const auto choose = [&](std::uint64_t cell) {
        bool supplied = false;
        const CellMatchRecord& record = result.records[cell];
        for (std::uint64_t i = 0; i < record.count; ++i) {
            const std::uint64_t g = record.entries[i].group;
            if (g >= result.groups.size() || std::find(chosen.begin(), chosen.end(), g) != chosen.end())
                continue;
            const std::uint64_t size = result.groups[g].cells.size();
            // Only groups longer than the minimum line can earn a bomb.
            if (size > min_line && _rules.BombBallCount(size) != 0) {
                chosen.push_back(g);
                supplied = true;
            }
        }
        return supplied;
    };
    const bool from_a = choose(static_cast<std::uint64_t>(a));
    const bool from_b = choose(static_cast<std::uint64_t>(b));
    if (chosen.empty())
        return;
    if (from_a)
        bomb_cells.push_back(static_cast<std::uint64_t>(a));
    if (from_b)
        bomb_cells.push_back(static_cast<std::uint64_t>(b));
    // The first bomb of each group is the swap cell's, so a group earning one bomb adds nothing
    // here.
    for (std::uint64_t g : chosen) {
        const int bombs = _rules.BombBallCount(result.groups[g].cells.size());
        if (bombs == 1)
            continue;
        // Candidates are drawn without repeats; when they run out, the group gets fewer bombs.
        std::vector<std::uint64_t> candidates;
        for (std::uint64_t cell : result.groups[g].cells)
            if (std::find(bomb_cells.begin(), bomb_cells.end(), cell) == bomb_cells.end() && !IsChipLocked(cell))
                candidates.push_back(cell);
        for (int k = 1; k < bombs && !candidates.empty(); ++k) {
            const auto pick = static_cast<std::size_t>(RandomIndex(candidates.size()));
            bomb_cells.push_back(candidates[pick]);
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
}

// ---- swaps, falls, refill --------------------------------------------------

void CChipsField::SwapChips(std::uint64_t a, std::uint64_t b)
{
    // Swaps only the chip pointers. A cell left without a chip becomes empty; a cell that gets a
    // chip for the first time is marked filled and may show its first fill.
    if (a >= _cells.size() || b >= _cells.size())
        return;
    std::swap(_cells[a].chip, _cells[b].chip);
    for (std::uint64_t cell : {a, b}) {
        ChipsFieldCell& c = _cells[cell];
        if (!c.chip) {
            c.state = CELL_EMPTY;
        } else if (!c.filled) {
            ShowFirstFill(cell);
            c.filled = true;
        }
    }
}

// Only a cell whose freeze_picture is 0 raises OnFirstFill, and setting it to -1 makes that happen
// once.
void CChipsField::ShowFirstFill(std::uint64_t cell)
{
    ChipsFieldCell& c = _cells[cell];
    if (c.freeze_picture != 0)
        return;
    c.freeze_picture = -1;
    if (_events != nullptr)
        _events->OnFirstFill(cell);
}

// After the swap, each chip glides from where it is drawn to its new cell, over swap_time forward
// or swap_back_time back. A swap back also raises OnSwapBack.
bool CChipsField::SwapCells(std::uint64_t a, std::uint64_t b, bool forward)
{
    if (a >= _cells.size() || b >= _cells.size())
        return false;
    SwapChips(a, b);
    const float time = forward ? _settings.swap_time : _settings.swap_back_time;
    StartChipMove(a, time);
    StartChipMove(b, time);
    if (!forward && _events != nullptr)
        _events->OnSwapBack(a, b, _settings.mismatch_sound);
    return true;
}

// A timed move marks the cell moving; a zero time snaps the chip into place and settles an empty
// cell.
void CChipsField::StartChipMove(std::uint64_t cell, float time)
{
    ChipsFieldCell& c = _cells[cell];
    if (!c.chip)
        return;
    c.chip->StartMove(c.centre.x, c.centre.y, time);
    if (time > 0.0f)
        c.state = CELL_MOVING;
    else if (c.state == CELL_EMPTY)
        c.state = CELL_SETTLED;
}

namespace {

// The conditions under which a chip may leave its cell by a fall or slide.
bool CanLeave(const ChipsFieldCell& c)
{
    // A chip may leave only a settled, unfrozen, unlocked cell with no wait running. A settled
    // cell without a chip passes too, as the instant passes of the start fill leave such cells.
    return c.state == CELL_SETTLED && c.freeze_level == 0 && !c.waiting && !(c.chip && c.chip->lock_level > 0);
}

bool CanReceive(const ChipsFieldCell& c)
{
    // Only an empty, enabled, unfrozen cell takes a chip.
    return c.state == CELL_EMPTY && c.enabled && c.freeze_level == 0;
}

} // namespace

// One chip's move into an empty cell.  The instant passes of the start fill
// only mark where chips will be: no chip moves.
void CChipsField::MoveChipDown(std::uint64_t from, std::uint64_t to, bool animated)
{
    // A chip in the upper cell is reset to DEFAULT, swapped into the lower cell (which leaves the
    // upper one empty) and given one cell's fall time.
    if (animated) {
        if (_cells[from].chip)
            SetChipStateOnly(from, FIELD_OBJECT_STATE_DEFAULT, false);
        SwapChips(to, from);
        StartChipMove(to, _settings.ball_fall_time_per_cell);
        return;
    }
    // Only the states shift down: the empty mark rises, and the chip objects stay where the level
    // put them.
    _cells[from].state = CELL_EMPTY;
    _cells[to].state = CELL_MOVING;
}

// Walks the column from the bottom up, and each cell that can receive takes the chip directly
// above. Because the source becomes empty and is visited next, one call moves every chip above a
// gap down a cell. Chips in rows 0 to 2 over a gap in row 3 end in rows 1 to 3, with the gap in
// row 0.
bool CChipsField::FallInColumn(int column, bool animated)
{
    bool moved = false;
    for (std::int64_t i = _grid.Index(column, _grid.height - 1); i != CellGrid::no_cell; i = _grid.Step(i, 0, -1)) {
        const auto cell = static_cast<std::uint64_t>(i);
        ChipsFieldCell& c = _cells[cell];
        if (!CanReceive(c))
            continue;
        // An empty generator cell is queued for feeding. In the instant passes it is also marked
        // settled, as though it held the chip it will get.
        if (c.generator) {
            _generators_to_feed.push_back(cell);
            if (!animated) {
                if (c.chip)
                    SetChipStateOnly(cell, FIELD_OBJECT_STATE_DEFAULT, false);
                c.state = CELL_SETTLED;
            }
            moved = true;
        }
        // Generator or not, the cell still takes the chip above when that chip can leave.
        const std::int64_t above = _grid.Step(i, 0, -1);
        if (above != CellGrid::no_cell && CanLeave(_cells[static_cast<std::uint64_t>(above)])) {
            MoveChipDown(static_cast<std::uint64_t>(above), cell, animated);
            moved = true;
        }
    }
    return moved;
}

// Walks bottom-up and slides the first chip that can leave and has a side with a free diagonal
// cell below. There is one slide per call, after which callers run the column's fall again.
bool CChipsField::SlideInColumn(int column, bool animated)
{
    for (std::int64_t i = _grid.Index(column, _grid.height - 1); i != CellGrid::no_cell; i = _grid.Step(i, 0, -1)) {
        const auto cell = static_cast<std::uint64_t>(i);
        if (!CanLeave(_cells[cell]))
            continue;
        const int side = GetSlideDirection(cell);
        if (side == 0)
            continue;
        const std::int64_t target = _grid.Step(i, side, 1);
        if (target == CellGrid::no_cell || !CanReceive(_cells[static_cast<std::uint64_t>(target)]))
            continue;
        MoveChipDown(cell, static_cast<std::uint64_t>(target), animated);
        return true;
    }
    return false;
}

// Each side scores the run of empty, enabled cells down its diagonal, or 0 when a fall is still
// coming from above that side's first cell. The longer side wins, a tie between nonzero lengths is
// drawn at random, and 0 on both sides means no slide: left 2 and right 1 give -1.
int CChipsField::GetSlideDirection(std::uint64_t cell) const
{
    const auto i = static_cast<std::int64_t>(cell);
    const auto side_length = [&](int side) -> std::uint64_t {
        const std::int64_t below = _grid.Step(i, side, 1);
        if (below == CellGrid::no_cell || IsFallPendingAbove(static_cast<std::uint64_t>(below)))
            return 0;
        return CountEmptyDiagonal(static_cast<std::uint64_t>(below), side);
    };
    const std::uint64_t left = side_length(-1);
    const std::uint64_t right = side_length(1);
    if (left > right)
        return -1;
    if (right > left)
        return 1;
    if (left == 0)
        return 0;
    return velmo::core::random_int(0, 1) == 1 ? -1 : 1;
}

// Walks up from the cell over empty cells. A removed or moving cell met first means a chip is
// still coming down; an outside or settled one ends the search with none.
bool CChipsField::IsFallPendingAbove(std::uint64_t cell) const
{
    for (std::int64_t i = static_cast<std::int64_t>(cell); _grid.Contains(i); i = _grid.Step(i, 0, -1)) {
        const CellState state = _cells[static_cast<std::uint64_t>(i)].state;
        if (state == CELL_CHIP_REMOVED || state == 5 || state == CELL_MOVING)
            return true;
        if (state == CELL_OUTSIDE || state == CELL_SETTLED)
            return false;
    }
    return false;
}

// Counts down the diagonal (side, +1) until a cell is not empty or not enabled.
std::uint64_t CChipsField::CountEmptyDiagonal(std::uint64_t cell, int side) const
{
    std::uint64_t count = 0;
    for (std::int64_t i = static_cast<std::int64_t>(cell); _grid.Contains(i); i = _grid.Step(i, side, 1)) {
        const ChipsFieldCell& c = _cells[static_cast<std::uint64_t>(i)];
        if (c.state != CELL_EMPTY || !c.enabled)
            break;
        ++count;
    }
    return count;
}

// Runs falls over all columns left to right, then slides, then both again right to left, all
// animated. The generators met are queued afresh on each call.
bool CChipsField::RunColumnPasses()
{
    _generators_to_feed.clear();
    bool moved = false;
    const auto pass = [&](int column) {
        moved |= FallInColumn(column, true);
    };
    const auto slide = [&](int column) {
        if (SlideInColumn(column, true)) {
            moved = true;
            FallInColumn(column, true);
        }
    };
    for (int column = 0; column < _grid.width; ++column)
        pass(column);
    for (int column = 0; column < _grid.width; ++column)
        slide(column);
    for (int column = _grid.width - 1; column >= 0; --column)
        pass(column);
    for (int column = _grid.width - 1; column >= 0; --column)
        slide(column);
    if (moved)
        SetBothFlags();
    return moved;
}

// Ends a step of falls. Cells in except are skipped entirely. Other moving cells with a chip
// settle, and every open, enabled, unfrozen generator cell without a chip gets a new one.
void CChipsField::EndFallStep(const std::vector<std::uint64_t>& except)
{
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        if (std::find(except.begin(), except.end(), i) != except.end())
            continue;
        ChipsFieldCell& c = _cells[i];
        if (c.state == CELL_MOVING && c.chip)
            c.state = CELL_SETTLED;
        if (c.generator && !c.chip && c.state != CELL_OUTSIDE && c.enabled && c.freeze_level == 0)
            CreateGeneratorChip(i);
    }
    SetBothFlags();
}

// Starts a bounce on each settled chip that has moved since it last rested and is not already
// stopping. The scan runs from the highest index down, and the first chip found fixes base_row.
// Each delay is (base_row - row) times bounce_row_delay, the same formula as CBounceEffect's
// start_delay: base_row 7, row 5 and 0.1 s give 0.2 s.
void CChipsField::SettleArrivedChips()
{
    int base_row = -1;
    for (std::uint64_t i = _cells.size(); i-- > 0;) {
        ChipsFieldCell& c = _cells[i];
        if (!c.chip || c.state != CELL_SETTLED || !c.enabled || c.chip->state == FIELD_OBJECT_STATE_STOP ||
            c.chip->straight_falls + c.chip->other_moves == 0)
            continue;
        const int row = _grid.Row(static_cast<std::int64_t>(i));
        if (base_row == -1)
            base_row = row;
        SetChipStateOnly(i, FIELD_OBJECT_STATE_STOP, true);
        // The full bounce: the squash, then the rise and the fall.
        const float duration = _settings.bounce_flattening_time + 2.0f * _settings.bounce_time;
        StartEffect(i, CellEffect::bounce, duration, static_cast<float>(base_row - row) * _settings.bounce_row_delay);
    }
}

std::int64_t CChipsField::PickLevelType() const
{
    // No level type: nothing to draw from (and no draw over an empty range).
    if (_level_types.empty())
        return -1;
    return _level_types[static_cast<std::size_t>(RandomIndex(_level_types.size()))].type;
}

// Draws among level types not listed; -1 when all are listed.
std::int64_t CChipsField::PickTypeNotIn(const std::vector<std::int64_t>& types) const
{
    std::vector<std::int64_t> candidates;
    for (const ChipDesc& level_type : _level_types)
        if (std::find(types.begin(), types.end(), level_type.type) == types.end())
            candidates.push_back(level_type.type);
    return candidates.empty() ? -1 : candidates[static_cast<std::size_t>(RandomIndex(candidates.size()))];
}

// The puzzle ball is chosen when the draw falls under _puzzle_ball_probability and the catalog has
// one; otherwise a level type is drawn. The chip starts with one straight fall counted, so
// SettleArrivedChips treats it as arrived until an update at rest clears the counters.
void CChipsField::CreateGeneratorChip(std::uint64_t cell)
{
    if (cell >= _cells.size())
        return;
    const float draw = velmo::core::random_float(0.0f, 99.0f);
    const std::int64_t type = draw < _puzzle_ball_probability && _catalog.puzzle_ball.type != -1
                                  ? _catalog.puzzle_ball.type
                                  : PickLevelType();
    if (type == -1)
        return;
    CreateChip(cell, type, FIELD_OBJECT_STATE_CREATE, 0, 1);
    // No chip when CreateChip refused the type.
    if (!_cells[cell].chip)
        return;
    StartEffect(cell, CellEffect::fade_in, _settings.ball_grow_time);
    _cells[cell].state = CELL_SETTLED;
    SetBothFlags();
}

// Feeds only generator cells that are empty; returns true when at least one was fed.
bool CChipsField::FeedGenerators()
{
    bool fed = false;
    for (std::uint64_t cell : _generator_cells) {
        if (_cells[cell].state == CELL_EMPTY) {
            CreateGeneratorChip(cell);
            fed = true;
        }
    }
    return fed;
}

// Creates a bomb in each listed cell that is empty and enabled. The other cells stay in the list
// for a later call, and indexes off the board are dropped.
void CChipsField::PlaceBombChips(std::vector<std::uint64_t>& bomb_cells)
{
    if (bomb_cells.empty())
        return;
    SetBothFlags();
    std::vector<std::uint64_t> waiting;
    for (std::uint64_t cell : bomb_cells) {
        if (cell < _cells.size() && _cells[cell].state == CELL_EMPTY && _cells[cell].enabled)
            CreateChip(cell, _catalog.bomb_ball.type, FIELD_OBJECT_STATE_CREATE, 0, 0);
        else if (cell < _cells.size())
            waiting.push_back(cell);
    }
    // The list now holds only the cells still waiting for a bomb.
    bomb_cells.swap(waiting);
}

void CChipsField::FillEmptyCells()
{
    // Every pass moves a gap up or settles a generator, so the passes end;
    // the bound only guards against a board that would not.
    const std::uint64_t max_passes = _cells.size() * 2 + 2;
    // Each pass runs instant falls in every column, then one slide per column with its fall. Every
    // moving mark then settles, so the next pass can move it again.
    bool changed = true;
    for (std::uint64_t pass = 0; changed && pass < max_passes; ++pass) {
        changed = false;
        _generators_to_feed.clear();
        for (int column = 0; column < _grid.width; ++column)
            changed |= FallInColumn(column, false);
        for (int column = 0; column < _grid.width; ++column) {
            if (SlideInColumn(column, false)) {
                changed = true;
                FallInColumn(column, false);
            }
        }
        for (ChipsFieldCell& c : _cells)
            if (c.state == CELL_MOVING)
                c.state = CELL_SETTLED;
    }
    // A chip the level placed over a gap that nothing refills was passed
    // down as a mark only: it keeps its cell, which holds it at rest (it
    // falls in play), so no chip sits in a cell marked empty.
    for (ChipsFieldCell& c : _cells)
        if (c.state == CELL_EMPTY && c.chip)
            c.state = CELL_SETTLED;
    // Next, each settled cell without a chip, or with a chip of type 0, gets a type that no ready
    // neighbour above, left, right or below has, which avoids giving a cell a neighbour's type.
    // The puzzle ball is drawn by its own chance, unless a neighbour already is one.
    static const int neighbours[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    std::vector<std::int64_t> near;
    for (std::uint64_t cell = 0; cell < _cells.size(); ++cell) {
        const ChipsFieldCell& c = _cells[cell];
        if (c.state != CELL_SETTLED || (c.chip && c.chip->GetType() != 0))
            continue;
        near.clear();
        for (const auto& step : neighbours) {
            const std::int64_t n = _grid.Step(static_cast<std::int64_t>(cell), step[0], step[1]);
            if (n != CellGrid::no_cell && IsChipReady(static_cast<std::uint64_t>(n)))
                near.push_back(_cells[static_cast<std::uint64_t>(n)].ChipType());
        }
        std::int64_t type = PickTypeNotIn(near);
        const float draw = velmo::core::random_float(0.0f, 100.0f);
        const std::int64_t puzzle = _catalog.puzzle_ball.type;
        if (draw < _puzzle_ball_probability_at_start && puzzle != -1 &&
            std::find(near.begin(), near.end(), puzzle) == near.end())
            type = puzzle;
        // Every level type is taken by a neighbour, so any level type is drawn instead.
        if (type == -1)
            type = PickLevelType();
        if (type == -1) {
            // No level type: the cell has nothing to hold and is not settled.
            _cells[cell].state = CELL_EMPTY;
            continue;
        }
        CreateChip(cell, type, FIELD_OBJECT_STATE_DEFAULT, 0, 0);
    }
    SetBothFlags();
}

// ---- freezes and locks -----------------------------------------------------

void CChipsField::BreakFreeze(std::uint64_t cell, bool with_effect)
{
    // The events hear the layer count before it drops. The cell waits delay_after_break_freeze in
    // FREEZE_BREAKING, and UpdateWait finishes the thaw only when no layer is left. Breaking a
    // 2-layer freeze leaves 1 layer and picture 1; breaking the last layer sets the picture to -1,
    // or 0 if the cell is disabled.
    ChipsFieldCell* c = Cell(cell);
    if (c == nullptr || c->freeze_level == 0)
        return;
    if (_events != nullptr)
        _events->OnFreezeBroken(cell, static_cast<std::int64_t>(c->freeze_level), with_effect);
    c->StartWait(_settings.delay_after_break_freeze);
    c->state = CELL_FREEZE_BREAKING;
    --c->freeze_level;
    c->freeze_picture = c->freeze_level > 0 ? static_cast<std::int64_t>(c->freeze_level) : (c->enabled ? -1 : 0);
    SetBothFlags();
}

bool CChipsField::BreakFreezeByFall(std::uint64_t cell)
{
    if (!IsCellFrozen(cell))
        return false;
    const std::int64_t above = _grid.Step(static_cast<std::int64_t>(cell), 0, -1);
    if (above == CellGrid::no_cell)
        return false;
    const CChip* chip = _cells[static_cast<std::uint64_t>(above)].chip.get();
    // Breaks one layer only when the chip right above has stopped after at least
    // n_falls_for_kill_freeze straight falls.
    if (chip == nullptr || chip->IsMoving() || chip->straight_falls < _settings.n_falls_for_kill_freeze)
        return false;
    BreakFreeze(cell, true);
    return true;
}

// Tries each frozen cell and rebuilds the list from those still frozen, whatever thawed the
// others; returns how many layers broke here.
std::uint64_t CChipsField::BreakFreezesByFalls()
{
    std::uint64_t broken = 0;
    std::vector<std::uint64_t> still_frozen;
    for (std::uint64_t cell : _frozen_cells) {
        if (BreakFreezeByFall(cell))
            ++broken;
        if (_cells[cell].freeze_level > 0)
            still_frozen.push_back(cell);
    }
    _frozen_cells.swap(still_frozen);
    return broken;
}

// The events hear the level before it drops. Only the last layer starts a wait, after which
// UpdateWait just notifies.
void CChipsField::BreakLock(std::uint64_t cell, bool with_effect)
{
    ChipsFieldCell* c = Cell(cell);
    if (c == nullptr || !c->chip || c->chip->lock_level == 0)
        return;
    if (_events != nullptr)
        _events->OnLockBroken(cell, static_cast<std::int64_t>(c->chip->lock_level), with_effect);
    if (--c->chip->lock_level == 0)
        c->StartWait(_settings.delay_after_break_lock);
    SetBothFlags();
}

// ---- available moves -------------------------------------------------------

void CChipsField::FindAvailMoves()
{
    // Rebuilds the cache only when the flags marked it stale. Each swappable cell is tried with
    // its right and lower neighbour: the two run keys are swapped in a copy, lines through either
    // cell are checked, and the keys are swapped back, so the board itself never changes.
    if (!_moves_dirty)
        return;
    std::fill(_move_bits.begin(), _move_bits.end(), 0);
    _move_count = 0;
    // The trial swaps run on a copy of what the runs see of each cell.
    _run_keys.resize(_cells.size());
    _swappable.resize(_cells.size());
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        _run_keys[i] = RunKey(i);
        _swappable[i] = IsChipSwappable(i);
    }
    // Trial lines read the copied keys, not the live cells.
    const auto key_of = [this](std::uint64_t u) { return _run_keys[u]; };
    const std::uint64_t min_line = _rules.min_line_for_match;
    struct Partner {
        int dx;
        int dy;
        std::uint64_t own_bit;
        std::uint64_t partner_bit;
    };
    // A move right from i is a move left for its partner, and a move down pairs with a move up.
    static const Partner partners[2] = {{1, 0, MOVE_RIGHT, MOVE_LEFT}, {0, 1, MOVE_DOWN, MOVE_UP}};
    for (std::uint64_t i = 0; i < _cells.size(); ++i) {
        if (!_swappable[i])
            continue;
        for (const Partner& partner : partners) {
            // There is no partner past the right or bottom edge.
            if (_grid.StepsLeft(static_cast<std::int64_t>(i), partner.dx, partner.dy) == 0)
                continue;
            const std::uint64_t other = i + static_cast<std::uint64_t>(_grid.Offset(partner.dx, partner.dy));
            // Swapping two chips of one type changes nothing, so such pairs are skipped.
            if (!_swappable[other] || _cells[i].ChipType() == _cells[other].ChipType())
                continue;
            std::swap(_run_keys[i], _run_keys[other]);
            const bool line = LineThrough(_grid, key_of, i, min_line) || LineThrough(_grid, key_of, other, min_line);
            std::swap(_run_keys[i], _run_keys[other]);
            // Both cells get their bit and the pair counts once: a working swap of i and its right
            // neighbour sets MOVE_RIGHT on i and MOVE_LEFT on the neighbour, and adds 1.
            if (line) {
                _move_bits[i] |= partner.own_bit;
                _move_bits[other] |= partner.partner_bit;
                ++_move_count;
            }
        }
    }
    _moves_dirty = false;
}

std::uint64_t CChipsField::GetAvailMovesCount()
{
    FindAvailMoves();
    return _move_count;
}

std::uint64_t CChipsField::GetMoveBits(std::uint64_t cell) const
{
    return cell < _move_bits.size() ? _move_bits[cell] : 0;
}

// Returns up to ten moves nearest the centre, searching square rings of growing size around it; an
// invalid centre is replaced by a random cell. Calling it clears _field_changed.
std::shared_ptr<AvailMoveSet> CChipsField::GetAvailMoves(std::int64_t centre)
{
    FindAvailMoves();
    _field_changed = false;
    auto moves = std::make_shared<AvailMoveSet>();
    if (_cells.empty())
        return moves;
    if (!_grid.Contains(centre))
        centre = velmo::core::random_int(0, static_cast<int>(_grid.CellCount()) - 1);
    if (_move_count == 0)
        return moves;
    const int cx = _grid.Column(centre);
    const int cy = _grid.Row(centre);
    // Asks for at most ten moves, fewer when the board has fewer.
    const std::uint64_t wanted = std::min<std::uint64_t>(_move_count, 10);
    const auto c = static_cast<std::uint64_t>(centre);
    // Ring k covers its top and bottom rows in full and its side columns without their corners,
    // each clipped to the grid. The loop ends once it has enough moves or the ring lies wholly
    // outside the grid.
    for (int k = 1; moves->size() < wanted; ++k) {
        const int left = cx - k;
        const int right = cx + k;
        const int top = cy - k;
        const int bottom = cy + k;
        if (left < 0 && top < 0 && bottom >= _grid.height && right >= _grid.width)
            break;
        const int x0 = std::max(left, 0);
        const int x1 = std::min(right, _grid.width - 1);
        const int y0 = std::max(top, 0);
        const int y1 = std::min(bottom, _grid.height - 1);
        if (top >= 0)
            AddMovesInLine(c, x0, top, x1 - x0 + 1, 1, 0, *moves);
        if (bottom < _grid.height)
            AddMovesInLine(c, x0, y1, x1 - x0 + 1, 1, 0, *moves);
        if (left >= 0)
            AddMovesInLine(c, left, y0 + 1, y1 - y0 - 1, 0, 1, *moves);
        if (right < _grid.width)
            AddMovesInLine(c, right, y0 + 1, y1 - y0 - 1, 0, 1, *moves);
    }
    return moves;
}

// Reads the move bits of count cells from (x, y) along (dx, dy) and adds a move for each bit whose
// partner cell exists.
void CChipsField::AddMovesInLine(std::uint64_t centre, int x, int y, int count, int dx, int dy,
                                 AvailMoveSet& set) const
{
    static const int partner_steps[4][3] = {
        {MOVE_RIGHT, 1, 0}, {MOVE_DOWN, 0, 1}, {MOVE_LEFT, -1, 0}, {MOVE_UP, 0, -1}};
    const auto c = static_cast<std::int64_t>(centre);
    for (int k = 0; k < count; ++k) {
        const std::int64_t i = _grid.Index(x + k * dx, y + k * dy);
        if (i == CellGrid::no_cell)
            continue;
        const std::uint64_t bits = _move_bits[static_cast<std::uint64_t>(i)];
        for (const auto& step : partner_steps) {
            if ((bits & static_cast<std::uint64_t>(step[0])) == 0)
                continue;
            const std::int64_t p = _grid.Step(i, step[1], step[2]);
            if (p == CellGrid::no_cell)
                continue;
            // Nearness is the real distance in cells, columns plus rows.
            const auto distance = static_cast<std::uint64_t>(std::min(_grid.Distance(c, i), _grid.Distance(c, p)));
            // A move is keyed by the nearer of its two cells' distances and by its cells in
            // ascending order, so the pair gives the same entry whichever cell reports it.
            set.insert({distance, static_cast<std::uint64_t>(std::min(i, p)), static_cast<std::uint64_t>(std::max(i, p))});
        }
    }
}

// Tries to add extra moves by turning random chips into one drawn level type, three per pass for
// at most six passes, and stops once the count reaches the target. A change that at once completes
// a line is undone, so no match appears without a move.
void CChipsField::TopUpMoves(std::uint64_t extra)
{
    const std::int64_t type = PickLevelType();
    if (type == -1)
        return;
    FindAvailMoves();
    const std::uint64_t target = _move_count + extra;
    std::vector<std::uint64_t> candidates;
    // Candidates are ready, unfrozen ordinary chips that take part in no move and are not yet of
    // the drawn type. The list is drawn down across passes and never refilled.
    for (std::uint64_t i = 0; i < _cells.size(); ++i)
        if (IsChipReady(i) && _cells[i].freeze_level == 0 && !IsMultiAt(i) && !IsBombAt(i) && _move_bits[i] == 0 &&
            _cells[i].ChipType() != type)
            candidates.push_back(i);
    for (int pass = 0; pass < 6; ++pass) {
        for (int k = 0; k < 3 && !candidates.empty(); ++k) {
            const auto pick = static_cast<std::size_t>(RandomIndex(candidates.size()));
            const std::uint64_t cell = candidates[pick];
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
            const std::int64_t old_type = _cells[cell].ChipType();
            const std::uint64_t lock = _cells[cell].chip->lock_level;
            CreateChip(cell, type, FIELD_OBJECT_STATE_DEFAULT, lock, 0);
            if (CompletesLine(cell))
                CreateChip(cell, old_type, FIELD_OBJECT_STATE_DEFAULT, lock, 0);
        }
        SetBothFlags();
        FindAvailMoves();
        if (_move_count >= target)
            break;
    }
}
