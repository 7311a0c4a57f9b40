// UTF-8 text with code-point operations.  A ustring is a std::string of UTF-8
// bytes and caches nothing, so each code-point operation walks from the start.
//
// Decoding never reads past the end of the text: a sequence stops at the first
// byte that is not a continuation byte (or at the end), and a truncated or
// malformed sequence (stray continuation byte, 0xFE/0xFF, missing continuation
// bytes) decodes as U+FFFD, consuming the lead byte and the continuation bytes
// it did have.  Stepping uses the same rule, so every walk agrees with the
// decoder.  Overlong forms and surrogates that are structurally complete decode
// to their value; validate_utf8 is the strict check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace velmo::core {

inline constexpr std::uint32_t utf8_replacement = 0xFFFD;

// Writes the encoding of cp into out (up to 4 bytes) and returns the count;
// 0 and nothing written above 0x1FFFFF.  Surrogates and values up to 0x1FFFFF
// are encoded without complaint.
int encode_utf8(std::uint32_t cp, char* out);

// Decodes the code point at p.  The text must be 0-terminated (a 0 byte ends
// any sequence); use the bounded form for text that is not.
std::uint32_t decode_utf8(const char* p);
// Bounded: reads only [p, end).  Stores the bytes consumed in *used when
// given; at p == end it yields 0 and consumes nothing.
std::uint32_t decode_utf8(const char* p, const char* end, std::size_t* used = nullptr);

// Strict validation: refuses overlong forms, surrogates, the noncharacters
// U+FDD0..U+FDEF, U+FFFE and U+FFFF, values above U+10FFFF, stray and missing
// continuation bytes.  An empty range is valid.
bool validate_utf8(const char* bytes, std::size_t count);

// The bytes one code-point step moves from p in [p, end) (at least 1 when p < end).
std::size_t utf8_step(const char* p, const char* end);

// Steps n code points over 0-terminated text; stops at the terminating 0.
const char* utf8_skip(const char* p, std::size_t n);
// Steps n code points; nullptr as soon as a step reaches or passes the end,
// so only positions of existing code points come back (n = 0 gives bytes).
const char* utf8_offset(const char* bytes, std::size_t count, std::size_t n);

class ustring : public std::string {
public:
    ustring() = default;
    ustring(const char* text) : std::string(text != nullptr ? text : "") {} // NOLINT: implicit on purpose
    ustring(const std::string& text) : std::string(text) {}                  // NOLINT
    ustring(std::string&& text) : std::string(std::move(text)) {}            // NOLINT

    ustring(const ustring&) = default;
    ustring(ustring&&) noexcept = default;
    ustring& operator=(const ustring& other) = default;
    ustring& operator=(ustring&& other) noexcept = default;
    ustring& operator=(const std::string& other) { std::string::operator=(other); return *this; }
    ustring& operator=(const char* text) { std::string::operator=(text != nullptr ? text : ""); return *this; }

    // Number of code points; a sequence cut short at the end counts as one.
    std::size_t length() const;
    // The code point at index, or 0 when index is past the end.
    std::uint32_t char_at(std::size_t index) const;
    // The code point at index; throws std::out_of_range("Index out of range in
    // utf-8 string") past the end, except that index 0 of an empty text is 0.
    std::uint32_t at(std::size_t index) const;

    bool is_ascii() const;
    bool is_valid() const;

    // The text becomes / gains the encoding of cp (nothing for cp above 0x1FFFFF).
    void assign_char(std::uint32_t cp);
    void append_char(std::uint32_t cp);
    // Removes the last code point and returns it; 0 for an empty text.
    std::uint32_t pop_back();
};

} // namespace velmo::core
