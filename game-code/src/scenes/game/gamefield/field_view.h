// The pictures of the board's cells: a tile, a chip, a lock over the chip
// and a freeze over the cell, each a field object that follows the model.
// Types, states, positions and levels are read from the model every frame;
// the model's events start the timed looks (fades, shrinks, bounces) and
// the state effects (sound and explosion) of the pictures.
#pragma once

#include "scenes/game/gamefield/board_interfaces.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBoardModel;
class AFieldObject;

namespace velmo {
class AGfxObject;
}

class CFieldView final : public IFieldEvents {
public:
    CFieldView(CBoardModel& model, IExplosionContainer& explosions);
    ~CFieldView() override;

    // New pictures for every cell of the model's level.
    void Rebuild();
    void Update(float dt);
    // The tiles' pictures alone, following the model.
    void UpdateTiles(float dt);
    void RenderTiles();
    // Chips, then locks, then freezes.
    void RenderChips();
    // The cell's pictures: with `tile` its tile too.
    void CollectCellPictures(std::uint64_t cell, bool tile, std::vector<std::shared_ptr<AFieldObject>>& out);
    // The chip's picture; null for none.
    std::shared_ptr<AFieldObject> GetChipPicture(std::uint64_t cell) const;

    void OnChipCreated(std::uint64_t cell) override;
    void OnChipState(std::uint64_t cell, int state, bool with_effect) override;
    void OnCellEffect(std::uint64_t cell, CellEffect effect, float duration, float delay) override;
    void OnChipDropped(std::uint64_t cell) override;
    void OnFreezeBroken(std::uint64_t cell, std::int64_t broken_type, bool with_effect) override;
    void OnLockBroken(std::uint64_t cell, std::int64_t broken_type, bool with_effect) override;
    void OnFirstFill(std::uint64_t cell) override;
    void OnTileState(std::uint64_t cell, int state, bool with_effect) override;

private:
    struct CellPictures {
        std::shared_ptr<AFieldObject> tile;
        std::shared_ptr<AFieldObject> chip;
        std::shared_ptr<AFieldObject> lock;
        std::shared_ptr<AFieldObject> freeze;
    };

    void Sync(std::uint64_t cell);
    void PlayStateEffect(std::uint64_t cell, const AFieldObject& object, std::int64_t type, int state);

    CBoardModel& _model;
    IExplosionContainer& _explosions;
    std::vector<CellPictures> _cells;
};
