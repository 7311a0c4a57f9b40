// The request encoding: tab and line feed become two-character escapes,
// every byte from 32 to 127 is replaced through a 96-entry character table,
// and any other byte makes the whole request fail.  The table obfuscates the
// request; it protects nothing (anyone holding the game holds the table).
#pragma once

#include <string>

namespace net {

// The number of entries of a request character table (bytes 32 to 127).
constexpr std::size_t request_table_size = 96;

// Encodes `document` in place through `table`.  Returns false, leaving the
// document unchanged, for a byte outside 9, 10 and 32 to 127 or a table that
// does not hold exactly 96 entries.
bool EncodeRequest(std::string& document, const std::string& table);

// Reads a table written as 192 hexadecimal digits.  Returns an empty table
// (which every encoding refuses) for any other text.
std::string ParseRequestTable(const std::string& hex);

} // namespace net
