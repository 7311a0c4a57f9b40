// The model of the match-3 board: a rectangle of cells, each of which may
// hold one chip, be frozen, be a generator and be disabled; the matching of
// lines and groups, swaps, falls and refills, the breaking of freezes and
// locks, and the search for available moves.  It needs no window: time
// passes only through Update(dt), randomness comes from the seeded core
// random source, and the pictures follow it through IFieldEvents.
#pragma once

#include "scenes/game/gamefield/board_interfaces.h"
#include "scenes/game/gamefield/cell_grid.h"
#include "scenes/game/gamefield/chip_kinds.h"
#include "scenes/game/gamefield/chips_field_settings.h"
#include "scenes/game/gamefield/field_statistics.h"
#include "scenes/game/gamefield/level_desc.h"
#include "scenes/game/gamefield/match_rules.h"

#include "core/geometry.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

enum CellState : std::int32_t {
    CELL_OUTSIDE = 0,
    CELL_EMPTY = 1,
    CELL_FREEZE_BREAKING = 2,
    CELL_CHIP_REMOVED = 3,
    CELL_SETTLED = 4,
    CELL_MOVING = 6,
};

// Directions of the move bits: a swap with the cell to the right, below, to
// the left, above.
enum MoveBit : std::uint64_t {
    MOVE_RIGHT = 1,
    MOVE_DOWN = 2,
    MOVE_LEFT = 4,
    MOVE_UP = 8,
};

class CChip {
public:
    // The chip's place (its picture's position).
    velmo::core::point2f position;
    ChipDesc description;
    // A FieldObjectState.
    int state = FIELD_OBJECT_STATE_DEFAULT;
    // Layers of lock left, 0 to 2; a locked chip never moves.
    std::uint64_t lock_level = 0;
    velmo::core::point2f velocity;
    velmo::core::point2f target;
    float move_time_left = 0.0f;
    std::uint64_t straight_falls = 0;
    std::uint64_t other_moves = 0;
    // Time left of the look its state started (fade, shrink, bounce); the
    // state ends when it runs out.
    float effect_time_left = 0.0f;

    std::int64_t GetType() const { return description.type; }
    int GetKind() const { return description.kind; }
    bool IsMoving() const { return move_time_left > 0.0f; }
    // Starts a straight move to (x, y) over t seconds; at once when t is 0.
    void StartMove(float x, float y, float t);
    void UpdateMotion(float dt);
};

struct ChipsFieldCell {
    static constexpr std::uint64_t no_index = ~std::uint64_t(0);

    std::uint64_t index = no_index;
    velmo::core::point2f centre;
    CellState state = CELL_OUTSIDE;
    bool enabled = false;
    bool generator = false;
    std::shared_ptr<CChip> chip;
    // A chip has entered this cell at least once.
    bool filled = false;
    // The freeze picture's type: the freeze level, 0 the cover of a disabled
    // cell, -1 nothing.
    std::int64_t freeze_picture = -1;
    std::uint64_t freeze_level = 0;
    // The cell's wait after a break or a removal.
    bool waiting = false;
    float wait_elapsed = 0.0f;
    float wait = 0.0f;

    bool HasChip() const { return chip != nullptr; }
    std::int64_t ChipType() const { return chip ? chip->GetType() : 0; }
    void StartWait(float seconds);
};

// One chip type a cell is matched as.
struct CellMatchEntry {
    std::uint64_t type = ~std::uint64_t(0);
    // 1 a horizontal line of this type passes through the cell, 2 a vertical one.
    std::uint64_t directions = 0;
    std::uint64_t group = ~std::uint64_t(0);
    // The cell's scoring multiplier for this type.
    std::uint64_t value = 0;
};

struct CellMatchRecord {
    std::uint64_t count = 0;
    CellMatchEntry entries[4];

    // The position of the type's entry; count when absent.
    std::uint64_t Find(std::uint64_t type) const;
    // Adds a direction and one to the value of the type's entry (claimed
    // when new); returns the entry's group as it was.
    std::uint64_t Add(std::uint64_t type, std::uint64_t direction);
    // False when the type is absent or already in that group.
    bool SetGroup(std::uint64_t type, std::uint64_t group);
    void SetValue(std::uint64_t type, std::uint64_t value);
    void MultiplyValue(std::uint64_t type, std::uint64_t factor);
    const CellMatchEntry* Entry(std::uint64_t type) const;
};

// Lines of one type that cross or touch; type 0 for multi balls only.
struct MatchGroup {
    std::uint64_t type = 0;
    std::vector<std::uint64_t> cells;
};

// What FindLines gives; the caller keeps it and hands it back each time.
struct MatchResult {
    std::vector<CellMatchRecord> records;
    // Each matched cell once, in the order the search reached it.
    std::vector<std::uint64_t> matched_cells;
    // In creation order; a group absorbed by another stays, empty.
    std::vector<MatchGroup> groups;
    // The side-by-side lines one swap made.
    std::vector<MatchGroup> parallel_lines;
    // Cell lists of earlier searches, kept for reuse so that a search after
    // a swap allocates nothing.
    std::vector<std::vector<std::uint64_t>> spare_cells;

    // A new empty group or line at the end of `list`.
    MatchGroup& Append(std::vector<MatchGroup>& list);
};

struct AvailMoveDesc {
    std::uint64_t distance = 0;
    std::uint64_t first_cell = 0;
    std::uint64_t second_cell = 0;

    friend bool operator<(const AvailMoveDesc& a, const AvailMoveDesc& b)
    {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.first_cell != b.first_cell)
            return a.first_cell < b.first_cell;
        return a.second_cell < b.second_cell;
    }
};

using AvailMoveSet = std::set<AvailMoveDesc>;

class CChipsField {
public:
    CChipsField() = default;
    virtual ~CChipsField() = default;

    virtual bool IsCellFilled(std::uint64_t cell) const;
    // The chip's type id; 0 for a cell without a chip or outside the field.
    virtual std::uint64_t GetChipType(std::uint64_t cell) const;

    // ---- set-up ----
    void SetEffectFinishListener(IChipEffectFinish* listener) { _listener = listener; }
    void SetEventListener(IFieldEvents* events) { _events = events; }
    void SetSettings(const ChipsFieldSettings& settings) { _settings = settings; }
    const ChipsFieldSettings& GetSettings() const { return _settings; }
    void SetRules(const MatchRules& rules) { _rules = rules; }
    const MatchRules& GetRules() const { return _rules; }
    void SetCatalog(const ChipCatalog& catalog) { _catalog = catalog; }
    const ChipCatalog& GetCatalog() const { return _catalog; }
    // The chip types of the level in play; a type of -1 is reported and left out.
    void SetLevelChipTypes(const std::vector<ChipDesc>& types);
    const std::vector<ChipDesc>& GetLevelChipTypes() const { return _level_types; }
    // Percentages of puzzle balls among new chips in play and at the start fill.
    void SetPuzzleBallProbabilities(float in_play, float at_start);

    // Builds the cells from the level's cells (geometry from `grid`).  With
    // counts (a fresh start) freezes and locks are counted into them.
    void LoadFromLevel(const CellGrid& grid, const LevelDesc& level, ChipsFieldCounts* counts);
    // The cell's "Ball" as the saved board writes it.
    BallDesc WriteBall(std::uint64_t cell) const;

    // ---- queries ----
    const CellGrid& GetGrid() const { return _grid; }
    std::uint64_t GetCellCount() const { return _cells.size(); }
    // Null outside the field.
    const ChipsFieldCell* GetCell(std::uint64_t cell) const;
    const ChipDesc* GetChipDesc(std::uint64_t cell) const;
    // The puzzle or bomb ball, else the level's chip type of that id, else null.
    const ChipDesc* FindChipDesc(std::int64_t type) const;
    std::int64_t GetBonusResourceType() const;
    bool IsCellActive(std::uint64_t cell) const;
    bool IsChipReady(std::uint64_t cell) const;
    bool IsChipMatchable(std::uint64_t cell) const;
    bool IsChipSwappable(std::uint64_t cell) const;
    bool IsBombChip(std::uint64_t cell) const;
    bool IsMultiChip(std::uint64_t cell) const;
    bool IsChipLocked(std::uint64_t cell) const;
    bool IsCellFrozen(std::uint64_t cell) const;
    // First cell in index order with a freeze, with a lock of that level
    // (a cell without a chip counts as 0); -1 when none.
    std::int64_t FindFrozenCell() const;
    std::int64_t FindLockedCell(std::uint64_t level) const;
    // The cell with a chip of the type whose centre is nearest to the point;
    // the first in index order on a tie; -1 when none.
    std::int64_t FindNearestChip(std::int64_t type, velmo::core::point2f point) const;
    bool IsAnyChipStopping() const;
    bool IsAnyChipDying() const;
    bool IsAnyGeneratorChipAppearing() const;
    bool IsAnyFreezeWaiting() const;
    std::uint64_t GetSettledBombs() const { return _settled_bombs; }
    std::uint64_t GetSettledPuzzleBalls() const { return _settled_puzzle_balls; }
    bool IsFieldChanged() const { return _field_changed; }
    bool AreMovesDirty() const { return _moves_dirty; }
    const std::vector<std::uint64_t>& GetGeneratorCells() const { return _generator_cells; }
    const std::vector<std::uint64_t>& GetGeneratorsToFeed() const { return _generators_to_feed; }
    const std::vector<std::uint64_t>& GetFrozenCells() const { return _frozen_cells; }

    // ---- chips ----
    // False outside the field.
    bool CreateChipAt(std::uint64_t cell, std::int64_t type, std::uint64_t lock_level, int state);
    void SetChipState(std::uint64_t cell, int state, bool with_effect);
    // Turns a ready chip of an unfrozen cell into a random level type.
    bool MarkChipForKill(std::uint64_t cell);
    // Drops the chip at once (it flies away); the cell waits delay_before_fall.
    void DestroyChip(std::uint64_t cell);
    void RemoveChip(std::uint64_t cell);
    void SetCellSettled(std::uint64_t cell);
    void MoveBy(float dx, float dy);
    void Update(float dt);

    // ---- matching ----
    // Cells beyond `cell` along `step` (dx, dy) that continue a run of
    // `type`; the type is taken from the cell when asked.
    std::uint64_t CountRun(std::uint64_t cell, int dx, int dy, std::uint64_t& type, bool take_type) const;
    bool CompletesLine(std::uint64_t cell) const;
    // The lines through the two swapped cells, or of the whole board when
    // either is outside the field; then values the matched cells.
    void FindLines(std::int64_t a, std::int64_t b, MatchResult& result) const;
    // The cells that receive bomb balls after the swap of a and b.
    void SelectBombCells(std::int64_t a, std::int64_t b, const MatchResult& result,
                         std::vector<std::uint64_t>& bomb_cells) const;

    // ---- swaps, falls, refill ----
    void SwapChips(std::uint64_t a, std::uint64_t b);
    bool SwapCells(std::uint64_t a, std::uint64_t b, bool forward);
    bool FallInColumn(int column, bool animated);
    bool SlideInColumn(int column, bool animated);
    int GetSlideDirection(std::uint64_t cell) const;
    bool IsFallPendingAbove(std::uint64_t cell) const;
    std::uint64_t CountEmptyDiagonal(std::uint64_t cell, int side) const;
    bool RunColumnPasses();
    // Cells in `except` (swaps in progress) are left as they are.
    void EndFallStep(const std::vector<std::uint64_t>& except = {});
    void SettleArrivedChips();
    bool FeedGenerators();
    void CreateGeneratorChip(std::uint64_t cell);
    void PlaceBombChips(std::vector<std::uint64_t>& bomb_cells);
    void FillEmptyCells();
    // A random level type not in the list; -1 when every type is in it.
    std::int64_t PickTypeNotIn(const std::vector<std::int64_t>& types) const;
    // A random level type; -1 when the level has none.
    std::int64_t PickLevelType() const;

    // ---- freezes and locks ----
    void BreakFreeze(std::uint64_t cell, bool with_effect);
    bool BreakFreezeByFall(std::uint64_t cell);
    std::uint64_t BreakFreezesByFalls();
    void BreakLock(std::uint64_t cell, bool with_effect);

    // ---- available moves ----
    // The board changed by other means than the grid's own operations: the
    // moves are searched again before they are next used.
    void SetMovesDirty() { _moves_dirty = true; }
    void FindAvailMoves();
    std::uint64_t GetAvailMovesCount();
    std::uint64_t GetMoveBits(std::uint64_t cell) const;
    // At least min(count, 10) moves nearest to the centre, ring by ring; a
    // centre outside the field is replaced by a random cell.
    std::shared_ptr<AvailMoveSet> GetAvailMoves(std::int64_t centre);
    void TopUpMoves(std::uint64_t extra);

private:
    ChipsFieldCell* Cell(std::uint64_t cell);
    void SetBothFlags();
    void Notify(std::uint64_t cell);
    // Creates (or re-creates) the cell's chip; the cell becomes settled and filled.
    void CreateChip(std::uint64_t cell, std::int64_t type, int state, std::uint64_t lock_level,
                    std::uint64_t straight_falls);
    void SetChipStateOnly(std::uint64_t cell, int state, bool with_effect);
    void ChangeChip(std::uint64_t cell);
    void ShowFirstFill(std::uint64_t cell);
    void StartChipMove(std::uint64_t cell, float time);
    void MoveChipDown(std::uint64_t from, std::uint64_t to, bool animated);
    void StartEffect(std::uint64_t cell, CellEffect effect, float duration, float delay = 0.0f);
    void UpdateCell(std::uint64_t cell, float dt);
    void UpdateWait(std::uint64_t cell, float dt);
    void OpenColumnBelow(std::uint64_t cell);
    bool IsBombAt(std::uint64_t cell) const;
    // What a run sees of the cell: its type, a multi ball, or a stop.
    std::uint64_t RunKey(std::uint64_t cell) const;
    bool IsMultiAt(std::uint64_t cell) const;
    std::int64_t MapLevelType(std::int64_t type) const;

    class VisitedSet;
    void CollectGroups(std::uint64_t cell, MatchResult& result, VisitedSet& visited) const;
    void FindParallelLines(std::uint64_t a, std::uint64_t b, MatchResult& result) const;
    void CollectRunCells(std::uint64_t cell, int dx, int dy, std::uint64_t type,
                         std::vector<std::uint64_t>& cells) const;
    void AddMovesInLine(std::uint64_t centre, int x, int y, int count, int dx, int dy, AvailMoveSet& set) const;

    CellGrid _grid;
    ChipsFieldSettings _settings;
    MatchRules _rules;
    ChipCatalog _catalog;
    std::vector<ChipDesc> _level_types;
    float _puzzle_ball_probability = 0.0f;
    float _puzzle_ball_probability_at_start = 0.0f;

    std::vector<std::uint64_t> _move_bits;
    std::uint64_t _move_count = 0;
    bool _moves_dirty = true;
    bool _field_changed = true;
    std::vector<std::uint64_t> _generator_cells;
    std::vector<std::uint64_t> _generators_to_feed;
    std::vector<std::uint64_t> _frozen_cells;
    IChipEffectFinish* _listener = nullptr;
    IFieldEvents* _events = nullptr;
    std::vector<ChipsFieldCell> _cells;
    std::uint64_t _settled_bombs = 0;
    std::uint64_t _settled_puzzle_balls = 0;
    // The move search's copy of the run keys and swappable cells.
    std::vector<std::uint64_t> _run_keys;
    std::vector<bool> _swappable;
    // The matcher's visited marks, kept between searches (see FindLines).
    mutable std::vector<std::uint32_t> _visit_marks;
    mutable std::uint32_t _visit_mark = 0;
};
