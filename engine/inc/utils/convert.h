// Conversions between attribute text and numbers.  They read and write in the
// C locale whatever the user's locale is, and never fail: text that holds no
// number reads as 0.
#pragma once

#include "core/geometry.h"

#include <string>

namespace velmo::convert {

// Decimal up to the first character that is not part of the number ("12.7"
// is 12, a word is 0), or hexadecimal when the text holds an x anywhere
// ("0x1F" is 31).
int to_int(const char* text);
int to_int(const std::string& text);
// Decimal floating point up to the first character that does not fit.
float to_float(const char* text);
float to_float(const std::string& text);
// True when to_int is not 0 or the text holds "true" or "TRUE" anywhere
// ("untrue" is true, "True" is false).
bool to_bool(const std::string& text);
// Hexadecimal digits with an optional sign and 0x prefix; false (and `out`
// untouched) when there are none.
bool to_hex(const char* text, unsigned& out);
// The value of one hexadecimal digit (either case), -1 for any other character.
int hex_digit(char c);

// "%f" (six decimals) and "%d".
std::string to_string(float value);
std::string to_string(int value);

// Member by member; float to int truncates toward zero.
core::point2i to_point2i(const core::point2f& point);
core::point2f to_point2f(const core::point2i& point);
core::size2f to_size2f(const core::size2i& size);

} // namespace velmo::convert
