// Reading and writing level files and saved boards.  The reader takes any
// bytes: it never reads outside its input, and malformed text gives false
// with one line saying why.  The writer gives the saved-board form, which the
// reader reads back to the same description.  Numbers are written and read
// in the classic locale whatever the process's locale is.
#pragma once

#include "scenes/game/gamefield/level_desc.h"

#include <string>
#include <string_view>

// Largest field side the reader accepts.
constexpr int max_level_side = 64;

// False, with `error` set and `out` reset, when the text is not a document,
// has no "Level" root or no "Field" element, or its field is smaller than
// 3 x 3 or larger than max_level_side on a side.
bool ReadLevelText(std::string_view text, LevelDesc& out, std::string& error);

// The saved-board form: settings, puzzle layers, the field, and the cells in
// the order given.
std::string WriteLevelText(const LevelDesc& level);
