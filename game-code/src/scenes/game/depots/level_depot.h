// The settings of the level being played, read from the root of its level
// file: the field's size and place, the play time, the chip kinds and the
// puzzle settings; and the conversions between cell indices, columns and
// rows, and world coordinates.  Cells are numbered row by row.
#pragma once

#include "core/geometry.h"
#include "scenes/game/depots/chips_depot.h"
#include "scenes/game/gamefield/level_desc.h"
#include "utils/depot_provider.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {
class CXmlNode;
}

// The board, which shows the explosions of its objects.
class IExplosionContainer;

class CLevelDepot {
public:
    // `root` is the "Level" element of a level file.  `file_name` names the
    // game's own level file it comes from, and is empty for a board saved on
    // the player's machine.  A field narrower or lower than 3 cells is a
    // crash report naming the file for the game's own levels; a saved board
    // with such a field is reported and left with no cells.  A cell size of 0
    // in the common settings is a crash report.  Chip types that no chip kind
    // has are reported and left out.
    explicit CLevelDepot(const velmo::CXmlNode& root, const std::string& file_name = std::string());

    // Replaces the chip kinds by those the chips depot chooses for the level.
    void SelectChipTypes();

    // The puzzle layer at an index; tile -1 and angle 0 past the last.
    const LevelPuzzleDesc& GetPuzzle(std::uint64_t index) const;
    void MoveField(float dx, float dy);

    // column + width x row; -1 outside the field.
    std::int64_t GetCellIndex(int column, int row) const;
    // False, with the outputs untouched, for an index outside the field.
    bool GetCellColRow(std::uint64_t index, int& column, int& row) const;
    // The cell under a world point; -1 outside the field.
    std::int64_t GetCellAt(float x, float y) const;
    bool GetCellCenterXY(std::uint64_t index, float& x, float& y) const;
    // For an index outside the field: the zero point, rectangle or (0, 0).
    velmo::core::point2f GetCellCenter(std::uint64_t index) const;
    velmo::core::point2f GetCellPos(std::uint64_t index) const;
    // The anchor of a cell for hints: left and right both at the centre,
    // top and bottom at the cell's edges.
    velmo::core::rect2f GetCellRect(std::uint64_t index) const;
    velmo::core::point2i GetCellCoords(std::uint64_t index) const;

    std::int64_t GetCellCount() const { return _cell_count; }
    int GetWidth() const { return _field_width; }
    int GetHeight() const { return _field_height; }
    float GetFieldX() const { return _field_x; }
    float GetFieldY() const { return _field_y; }
    float GetCellWidth() const { return _cell_width; }
    float GetCellHeight() const { return _cell_height; }
    float GetPlayTime() const { return _play_time; }
    std::int64_t GetAllowedChipTypes() const { return _allow_chip_types; }
    std::int64_t GetAllowedBonusTypes() const { return _allow_bonus_types; }
    float GetPuzzleBallProbabilityAtStart() const { return _puzzle_ball_probability_at_start; }
    float GetPuzzleBallProbability() const { return _puzzle_ball_probability; }
    int GetPuzzleBallPower() const { return _puzzle_ball_power; }
    const std::vector<LevelPuzzleDesc>& GetPuzzles() const { return _puzzles; }
    const std::vector<ChipDesc>& GetChipTypes() const { return _chip_types; }
    // The kinds the board deals in the level, once it has chosen them (the
    // rules on chips appearing and the bonuses read them here).
    void SetChipTypes(const std::vector<ChipDesc>& types) { _chip_types = types; }
    IExplosionContainer* GetExplosionTarget() const { return _explosion_target; }
    void SetExplosionTarget(IExplosionContainer* target) { _explosion_target = target; }

private:
    std::int64_t _cell_count = 0;
    int _field_width = 0;
    int _field_height = 0;
    float _field_x = 0.0f;
    float _field_y = 0.0f;
    float _play_time = 0.0f;
    std::int64_t _allow_chip_types = 4;
    std::int64_t _allow_bonus_types = 1;
    float _puzzle_ball_probability_at_start = 0.0f;
    float _puzzle_ball_probability = 0.0f;
    int _puzzle_ball_power = 0;
    std::vector<LevelPuzzleDesc> _puzzles;
    std::vector<ChipDesc> _chip_types;
    IExplosionContainer* _explosion_target = nullptr;
    float _cell_width = 0.0f;
    float _cell_height = 0.0f;
};

inline velmo::depot_provider<CLevelDepot> level_depot("level depot");
