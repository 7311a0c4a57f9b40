// Readers of the attribute value syntax: token splitting, number pairs,
// rectangles and edge sets, alignment words and animation-mode flags.
// Numbers are separated by blanks and commas in any mix ("1, 2", "1 2",
// ",1,,2,"); tokens after the needed ones are ignored.
#pragma once

#include "core/geometry.h"

#include <string>
#include <vector>

namespace velmo {

// Splits at any character of `separators`; empty tokens are dropped and
// nothing is trimmed.  Returns the number of tokens.
std::size_t SplitString(std::vector<std::string>& out, const std::string& text, const std::string& separators);

// One number fills both members; none gives the default.
core::vector2i& ParseScale2i(core::vector2i& out, const std::string& text, const core::vector2i& default_value);
core::vector2f& ParseScale2f(core::vector2f& out, const std::string& text, const core::vector2f& default_value);
// Fewer than two numbers give the default.
core::size2i& ParseSize2i(core::size2i& out, const std::string& text, const core::size2i& default_value);
core::size2f& ParseSize2f(core::size2f& out, const std::string& text, const core::size2f& default_value);
core::point2i& ParsePoint2i(core::point2i& out, const std::string& text, const core::point2i& default_value);
core::point2f& ParsePoint2f(core::point2f& out, const std::string& text, const core::point2f& default_value);
core::vector2i& ParseVector2i(core::vector2i& out, const std::string& text, const core::vector2i& default_value);
core::vector2f& ParseVector2f(core::vector2f& out, const std::string& text, const core::vector2f& default_value);
// Fewer than two numbers give (0, 0).
core::vector2f& ParseMargin2f(const std::string& text, core::vector2f& out);
// Four numbers, left, top, right, bottom; fewer give the zero rectangle.
core::rect2i& ParseEdges2i(core::rect2i& out, const std::string& text);
core::rect2f& ParseEdges2f(core::rect2f& out, const std::string& text);
// Four numbers, x, y, width, height, stored as edges; fewer give the zero
// rectangle.
core::rect2i& ParseRect2i(core::rect2i& out, const std::string& text);
core::rect2f& ParseRect2f(core::rect2f& out, const std::string& text);

enum Align : int { align_left = 0, align_top = 1, align_center = 2, align_right = 3, align_bottom = 4 };

// "LEFT"/"left" 0, "TOP"/"top" 1, "CENTER"/"center" 2, "RIGHT"/"right" 3,
// "BOTTOM"/"bottom" 4; the empty text gives the default, any other word 0.
int ParseAlign(const std::string& text, int default_value);

using AnimationFlags = unsigned;
enum : AnimationFlags {
    ani_backward = 1,
    ani_pingpong = 2,
    ani_finite_loop = 4, // excludes ani_loop
    ani_loop = 8,        // excludes ani_finite_loop
    ani_fixed_start = 16,  // excludes ani_random_start
    ani_random_start = 32, // excludes ani_fixed_start
    ani_autostart = 64,
};

// Upper-case words separated by blanks, commas or bars, applied in order
// (of two exclusive words the later wins); other words are ignored.
AnimationFlags ParseAniMode(const std::string& text);

} // namespace velmo
