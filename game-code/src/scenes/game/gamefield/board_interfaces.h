// How the parts of the board reach the board without depending on it.  The
// board widget implements the first three; the pictures of the cells
// (chips, locks, freezes, tiles) follow the model through IFieldEvents and
// read everything else (types, states, positions, levels) from the model
// each frame.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <memory>
#include <string>

class CFlyingChip;

class IChipEffectFinish {
public:
    // A cell's wait has ended or a dying chip is gone.
    virtual void OnChipEffectFinish(std::uint64_t cell) = 0;

protected:
    ~IChipEffectFinish() = default;
};

class IExplosionContainer {
public:
    virtual ~IExplosionContainer() = default;
    // Nothing for an empty alias or a cell outside the field.
    virtual void AddCellExplosion(std::uint64_t cell, const std::string& alias, float scale) = 0;
    virtual void AddExplosion(const std::string& alias, float x, float y, float scale) = 0;
};

// What a bonus may ask and do of the board.  Cells outside the field give
// false or 0 and change nothing.
class IBonusDataSource {
public:
    // Hits a cell `power` times: freeze layers, then lock layers, then the
    // chip, then puzzle layers.
    virtual bool DestroyChip(std::uint64_t cell, std::uint64_t power) = 0;
    virtual velmo::core::point2f GetValueTargetPos(int game_variable) = 0;
    virtual velmo::core::point2f GetTimeWaterPos() = 0;
    virtual void StartTimeWater() = 0;
    virtual void StopTimeWater() = 0;
    virtual bool IsTimeWaterPlaying() = 0;
    virtual void AddLevelTime(float seconds) = 0;
    virtual bool IsCellActive(std::uint64_t cell) = 0;
    virtual bool IsPuzzleCell(std::uint64_t cell) = 0;
    virtual bool IsCellFilled(std::uint64_t cell) = 0;
    virtual bool IsChipReady(std::uint64_t cell) = 0;
    virtual bool IsMultiChip(std::uint64_t cell) = 0;
    virtual bool IsBombChip(std::uint64_t cell) = 0;
    virtual bool IsChipLocked(std::uint64_t cell) = 0;
    virtual bool IsCellFrozen(std::uint64_t cell) = 0;
    virtual bool MarkChipForKill(std::uint64_t cell, std::uint64_t chip_type) = 0;
    virtual std::uint64_t GetChipType(std::uint64_t cell) = 0;
    virtual void OnBonusUsed(int bonus_index) = 0;
    virtual void AddFlyingChip(const std::shared_ptr<CFlyingChip>& chip) = 0;

protected:
    ~IBonusDataSource() = default;
};

// Timed looks the model starts on a cell's pictures.  The model counts the
// same duration down itself, so the state that the look ends (a chip's
// CREATE, CHANGING, DEAD or STOP) ends on the model's clock.
enum class CellEffect : int {
    fade_in,         // transparency 1 to 0 over the duration, the cell's pictures
    fade_in_chip,    // the same, the chip picture only
    shrink,          // scale 0 to -3 (a quarter) over the duration, chip, lock and freeze
    shrink_chip,     // the same, the chip picture only
    bounce,          // the landing squash and hop; `row_delay` rows above the lowest landing chip
};

// The events the pictures of the cells follow.  Every operation has an empty
// default, so a view takes only what it shows; a model without a view runs
// the same.
class IFieldEvents {
public:
    virtual ~IFieldEvents() = default;
    // A chip was created in the cell, or re-created with another type.
    virtual void OnChipCreated(std::uint64_t /*cell*/) {}
    // The cell's chip took a state; with effect, the state's sound and
    // explosion play.
    virtual void OnChipState(std::uint64_t /*cell*/, int /*state*/, bool /*with_effect*/) {}
    virtual void OnCellEffect(std::uint64_t /*cell*/, CellEffect /*effect*/, float /*duration*/, float /*delay*/) {}
    // The cell's chip left the board without an explosion (it flies away).
    virtual void OnChipDropped(std::uint64_t /*cell*/) {}
    // A freeze or lock layer of `broken_type` broke (its "EXPLOSION" state).
    virtual void OnFreezeBroken(std::uint64_t /*cell*/, std::int64_t /*broken_type*/, bool /*with_effect*/) {}
    virtual void OnLockBroken(std::uint64_t /*cell*/, std::int64_t /*broken_type*/, bool /*with_effect*/) {}
    // A chip entered a disabled cell for the first time: its cover bursts.
    virtual void OnFirstFill(std::uint64_t /*cell*/) {}
    // A swap that made no line moves back: the mismatch sound.
    virtual void OnSwapBack(std::uint64_t /*a*/, std::uint64_t /*b*/, const std::string& /*sound*/) {}
    // The cell's top tile layer took a state ("DEAD" when a puzzle layer
    // broke, "DEFAULT" for the layer now shown).
    virtual void OnTileState(std::uint64_t /*cell*/, int /*state*/, bool /*with_effect*/) {}
};
