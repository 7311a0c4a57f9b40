// One level in play as the board's model: the level's settings, the cell
// grid and the tiles, loaded from a level file or a saved board and saved
// back in the saved-board form.  A damaged saved board never stops the
// game: it is reported in one line, dropped, and the level starts fresh.
#pragma once

#include "scenes/game/gamefield/chips_field.h"
#include "scenes/game/gamefield/field_statistics.h"
#include "scenes/game/gamefield/level_desc.h"
#include "scenes/game/gamefield/tiles_field.h"

#include <string>
#include <vector>

// A saved board as the board reads it, written again in the saved-board
// form: the text the level depot and the board are both built from, so they
// agree on the board.  Empty, with the reason, for a board that does not
// read or cannot be played.
std::string CheckSavedBoard(const std::string& saved_text, std::string& error);

class CBoardModel {
public:
    CBoardModel();
    CBoardModel(const CBoardModel&) = delete;
    CBoardModel& operator=(const CBoardModel&) = delete;

    // The common cell size of the game.
    void SetCellSize(float width, float height);

    // A fresh start: `chip_types` are the kinds chosen for this play; the
    // counters start from 0 and count the level's puzzles, freezes and locks.
    void StartLevel(const LevelDesc& level, const std::vector<ChipDesc>& chip_types);
    // A resumed board: its kinds are its saved "use_ball_types", looked up in
    // the grid's catalog, and nothing is counted (the counters travel beside
    // the text).  A text that does not read is reported, and `fresh` starts
    // with `fresh_types` instead: false then.
    bool ResumeLevel(const std::string& saved_text, const LevelDesc& fresh,
                     const std::vector<ChipDesc>& fresh_types);
    // The board in play in the saved-board form; empty when no level is loaded.
    std::string SaveLevel() const;
    LevelDesc DescribeLevel() const;
    // Moves the whole board with its widget.
    void MoveBy(float dx, float dy);

    bool IsLoaded() const { return _loaded; }
    const LevelDesc& GetLevel() const { return _level; }
    // The level-start emitter's offset as the level gives it; the board adds
    // its own settings' offset where it places the emitter, never here.
    velmo::core::point2f GetStartEmitterOffset() const { return _level.settings.start_level_emitter_offset; }
    const CellGrid& GetGrid() const { return _grid; }

    CChipsField& Chips() { return _chips; }
    const CChipsField& Chips() const { return _chips; }
    CTilesField& Tiles() { return _tiles; }
    const CTilesField& Tiles() const { return _tiles; }
    TilesFieldStatistic& TileCounts() { return _tile_counts; }
    const ChipsFieldCounts& ChipCounts() const { return _chip_counts; }

private:
    void Load(const LevelDesc& level, const std::vector<ChipDesc>& chip_types, bool fresh);

    LevelDesc _level;
    CellGrid _grid;
    bool _loaded = false;
    CChipsField _chips;
    CTilesField _tiles;
    TilesFieldStatistic _tile_counts;
    ChipsFieldCounts _chip_counts;
};
