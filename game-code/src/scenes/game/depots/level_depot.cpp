/*
 * Holds the settings of one level, read from a level file's "Level" element, and converts between
 * cell indices, columns and rows, and world points. The constructor reads the puzzle layers, the
 * field's size and origin, the play and puzzle settings and the chip kinds, and finally takes the
 * cell size from the common settings depot. Cell indices run row by row. Every conversion from an
 * index goes through GetCellColRow, so an index past the cell count gives false or an untouched or
 * zero result. MoveField shifts the origin that all world conversions read. The chips and common
 * depots must exist before construction, since the constructor calls both.
 */
#include "scenes/game/depots/level_depot.h"

#include "core/assert.h"
#include "core/text.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_common_depot.h"
#include "scenes/game/depots/record_readers.h"
#include "utils/parsers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Has static lifetime so that GetPuzzle can return a reference to it for any index past the last
// layer.
const LevelPuzzleDesc no_puzzle{-1, 0.0f};

// " in <file>" for reports about the game's own level files.
std::string InFile(const std::string& file_name)
{
    // A saved board has an empty name, so its reports carry no file part at all.
    return file_name.empty() ? std::string() : " in " + file_name;
}

// A decimal chip type; false for a piece that is not one.
bool ParseType(const std::string& piece, std::int64_t& type)
{
    // strtoll sets errno only on failure, so errno is cleared first. Otherwise a stale ERANGE from
    // an earlier call would reject a valid piece.
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(piece.c_str(), &end, 10);
    // Rejects a piece with no digits (end still at the start), trailing characters ("3x" stops at
    // 'x'), and values out of range. "12" gives 12 and true.
    if (end == piece.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    type = value;
    return true;
}

} // namespace

CLevelDepot::CLevelDepot(const velmo::CXmlNode& root, const std::string& file_name)
{
    // Layers keep document order, which is the index GetPuzzle uses; a missing attribute reads as
    // tile 0 and angle 0.
    for (const velmo::CXmlNode& puzzle : SelectPath(root, "Puzzles/Puzzle"))
        _puzzles.push_back({puzzle.GetInt("tile", 0), puzzle.GetFloat("angle", 0.0f)});

    const velmo::CXmlNode field = root.SelectNode("Field");
    _field_width = field.GetInt("width", 0);
    _field_height = field.GetInt("height", 0);
    // Both the game's own files and saved boards get the error report; only the game's own files
    // also get a crash report.
    if (_field_width < 3 || _field_height < 3) {
        const std::string text = "_field_width >= 3 && _field_height >= 3" + InFile(file_name);
        if (!file_name.empty())
            velmo::core::report_assert(velmo::core::assert_kind::crash, true, __FILE__, __LINE__, text);
        VELMO_REPORT(error, velmo::core::format_string("CLevelDepot: a saved board of %d x %d cells has no field.",
                                                       _field_width, _field_height));
        // A zeroed field has no cells. GetCellColRow then fails for every index, GetCellIndex
        // returns -1, and GetCellAt's range test (dx < 0) can never pass.
        _field_width = 0;
        _field_height = 0;
    }
    // The width is widened to 64 bits before the multiply, so the product cannot overflow int. An
    // 8 x 9 field gives 72 cells.
    _cell_count = static_cast<std::int64_t>(_field_width) * _field_height;
    _field_x = field.GetFloat("pos_x", 0.0f);
    _field_y = field.GetFloat("pos_y", 0.0f);

    const velmo::CXmlNode settings = root.SelectNode("Settings");
    _play_time = settings.GetFloat("play_time", 0.0f);
    // Defaults to 4 when the attribute is missing. The bonus count is fixed at 1 and is not read
    // from the file.
    _allow_chip_types = settings.GetInt("allow_ball_types", 4);
    _allow_bonus_types = 1;
    _puzzle_ball_probability_at_start = settings.GetFloat("puzzle_ball_probability_at_start", 0.0f);
    _puzzle_ball_probability = settings.GetFloat("puzzle_ball_probability", 0.0f);
    _puzzle_ball_power = settings.GetInt("puzzle_ball_power", 0);

    std::vector<std::string> pieces;
    // Pieces may be separated by spaces, tabs, newlines or commas, so "1, 2 5" and "1,2,5" give
    // the same pieces.
    velmo::SplitString(pieces, settings.GetString("use_ball_types", ""), " \t\r\n,");
    for (const std::string& piece : pieces) {
        std::int64_t type = -1;
        // The chip depot is searched only for a piece that parses as a number; a non-numeric piece
        // and a number no chip kind has get the same report.
        const ChipDescEx* chip = ParseType(piece, type) ? chips_depot->FindChip(type) : nullptr;
        if (chip == nullptr) {
            VELMO_REPORT(error, velmo::core::format_string("CLevelDepot: no chip kind '%s'%s; left out.", piece.c_str(),
                                                           InFile(file_name).c_str()));
            continue;
        }
        // Kinds keep the order of the attribute, and a type listed twice is added twice.
        _chip_types.push_back(*chip);
    }

    // Read last, after the field checks. A zero size is crash-reported, but construction still
    // completes with that size.
    _cell_width = common_depot->GetCellWidth();
    _cell_height = common_depot->GetCellHeight();
    if (_cell_width == 0.0f || _cell_height == 0.0f)
        velmo::core::report_assert(velmo::core::assert_kind::crash, true, __FILE__, __LINE__,
                                   "_cell_width != 0 && _cell_height != 0" + InFile(file_name));
}

void CLevelDepot::SelectChipTypes()
{
    // Hands the kinds read from "use_ball_types" and both allowed counts to the chips depot, which
    // chooses the level's kinds from them.
    chips_depot->SelectLevelChipTypes(_chip_types, static_cast<std::uint64_t>(_allow_chip_types),
                                      static_cast<std::uint64_t>(_allow_bonus_types));
}

const LevelPuzzleDesc& CLevelDepot::GetPuzzle(std::uint64_t index) const
{
    // Any index at or past the layer count gets the shared no_puzzle entry, with tile -1.
    return index < _puzzles.size() ? _puzzles[index] : no_puzzle;
}

void CLevelDepot::MoveField(float dx, float dy)
{
    // Only the origin moves. Every world conversion reads _field_x and _field_y, so all cells move
    // with the field.
    _field_x += dx;
    _field_y += dy;
}

std::int64_t CLevelDepot::GetCellIndex(int column, int row) const
{
    // Each coordinate is checked against its own axis. On an 8 x 9 field, (3, 2) gives 3 + 8 x 2 =
    // 19, and (8, 0) gives -1.
    if (column < 0 || column >= _field_width || row < 0 || row >= _field_height)
        return -1;
    return column + static_cast<std::int64_t>(_field_width) * row;
}

bool CLevelDepot::GetCellColRow(std::uint64_t index, int& column, int& row) const
{
    // Checking against the cell count also protects the divisions below, because the width is 0
    // only when the count is 0.
    if (index >= static_cast<std::uint64_t>(_cell_count))
        return false;
    // Inverts GetCellIndex: with width 8, index 19 gives row 19 / 8 = 2 and column 19 % 8 = 3.
    row = static_cast<int>(index / static_cast<std::uint64_t>(_field_width));
    column = static_cast<int>(index % static_cast<std::uint64_t>(_field_width));
    return true;
}

std::int64_t CLevelDepot::GetCellAt(float x, float y) const
{
    // The point is made relative to the field's top-left corner, so the cell arithmetic below
    // starts at 0.
    const float dx = x - _field_x;
    const float dy = y - _field_y;
    // Written so that a NaN anywhere lands outside.
    if (!(dx >= 0.0f && dx < static_cast<float>(_field_width) * _cell_width && dy >= 0.0f &&
          dy < static_cast<float>(_field_height) * _cell_height))
        return -1;
    // A point a hair inside the far edge may divide to the cell count itself.
    const auto column = std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(dx / _cell_width)), _field_width - 1);
    // With origin (100, 50), 40 x 40 cells and width 8, the point (230, 95) gives dx 130 and dy
    // 45. That is column 3, row 1 and cell 8 x 1 + 3 = 11.
    const auto row = std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(dy / _cell_height)), _field_height - 1);
    return static_cast<std::int64_t>(_field_width) * row + column;
}

bool CLevelDepot::GetCellCenterXY(std::uint64_t index, float& x, float& y) const
{
    int column = 0;
    int row = 0;
    // On an index outside the field the outputs are left as they were and false is returned.
    if (!GetCellColRow(index, column, row))
        return false;
    // The half cell moves from the corner to the middle. Column 3 with 40-wide cells and origin x
    // 100 gives 100 + 3.5 x 40 = 240.
    x = _field_x + (static_cast<float>(column) + 0.5f) * _cell_width;
    y = _field_y + (static_cast<float>(row) + 0.5f) * _cell_height;
    return true;
}

velmo::core::point2f CLevelDepot::GetCellCenter(std::uint64_t index) const
{
    velmo::core::point2f centre;
    // The result of the call is ignored, so an index outside the field leaves the
    // default-constructed point.
    GetCellCenterXY(index, centre.x, centre.y);
    return centre;
}

velmo::core::point2f CLevelDepot::GetCellPos(std::uint64_t index) const
{
    int column = 0;
    int row = 0;
    if (!GetCellColRow(index, column, row))
        return velmo::core::point2f::zero;
    // The cell's top-left corner: the same sum as the centre, without the half cell.
    return {_field_x + static_cast<float>(column) * _cell_width, _field_y + static_cast<float>(row) * _cell_height};
}

velmo::core::rect2f CLevelDepot::GetCellRect(std::uint64_t index) const
{
    float x = 0.0f;
    float y = 0.0f;
    if (!GetCellCenterXY(index, x, y))
        return velmo::core::rect2f::zero;
    // Left and right are both the centre x; top is the cell's upper edge and bottom is one cell
    // height below it.
    const float top = GetCellPos(index).y;
    return {x, top, x, top + _cell_height};
}

velmo::core::point2i CLevelDepot::GetCellCoords(std::uint64_t index) const
{
    velmo::core::point2i coords;
    // The result is ignored, so an index outside the field returns the default-constructed
    // coordinates.
    GetCellColRow(index, coords.x, coords.y);
    return coords;
}
