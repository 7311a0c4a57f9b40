// Small text helpers used throughout the engine and the game: printf-style
// formatting into std::string, the canonical form of resource paths, number
// conversions and the shared empty string.
#pragma once

#include <cstddef>
#include <string>

namespace velmo::core {

class param;

// The process-wide empty string that lookups return when they find nothing.
extern const std::string empty_string;

// printf-style formatting; the result holds at most 254 characters and longer
// output is cut there.
std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the helpers below report a refused call: the kernel installs its
// log's error output while it runs; without a sink the report is dropped.
// Returns the sink that was installed before.
using text_error_sink = void (*)(const char* message);
text_error_sink set_text_error_sink(text_error_sink sink);

// snprintf into `buffer` with the params as the arguments, each passed as its
// own type (empty as int 0, int as int, float as double, string as its C
// text).  The format's conversions must match the params in order.  A param
// of an unknown type writes only a 0 byte, reports an error to the sink and
// gives 0.
int parametric_snprintf(char* buffer, std::size_t size, const char* format, const param& p1);
int parametric_snprintf(char* buffer, std::size_t size, const char* format, const param& p1, const param& p2);

// In place: lower case, '\' becomes '/', repeated slashes collapse to one
// (a leading "//" stays, as the first character is kept apart).  No "." or
// ".." handling and trailing slashes stay.
void normalize_path(std::string& path);

std::string to_string(long value);
std::string to_string(unsigned long value);
// Plain ints would be ambiguous between the two above.
inline std::string to_string(int value) { return to_string(static_cast<long>(value)); }
inline std::string to_string(unsigned value) { return to_string(static_cast<unsigned long>(value)); }

// `text` in lines of at most `columns` characters (code points), for a
// window that must fit the screen: the text's own line breaks stay, lines
// break at spaces, and a word longer than a line (a long path) stands on
// lines of its own, broken after a '/' where it can be.  Spaces that end a
// line are dropped.
std::string wrap_lines(const std::string& text, std::size_t columns);

// Reads hexadecimal digits with an optional 0x prefix; 0 when there are none.
int parse_hex(const char* text);
int parse_hex(const std::string& text);

} // namespace velmo::core
