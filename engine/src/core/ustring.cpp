// UTF-8 routines.  Every walk goes through decode_sequence, which never reads
// past the bytes it is given and stops a sequence at the first byte that is not
// a continuation byte, so malformed text can't lead a walk out of its string.
#include "core/ustring.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace velmo::core {

namespace {

using byte = unsigned char;

// Marks a 0-terminated walk whose end comes from the terminator.
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// How many bytes a lead byte announces: 0x00-0xBF 1 (continuation bytes
// included), 0xC0-0xDF 2, 0xE0-0xEF 3, 0xF0-0xF7 4, 0xF8-0xFB 5, 0xFC-0xFD 6,
// 0xFE-0xFF 1.
std::size_t announced_length(byte b)
{
    if (b < 0xC0)
        return 1;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    if (b < 0xF8)
        return 4;
    if (b < 0xFC)
        return 5;
    if (b < 0xFE)
        return 6;
    return 1;
}

bool is_continuation(byte b)
{
    // Continuation bytes have the form 10xxxxxx.
    return (b & 0xC0) == 0x80;
}

// Decodes at p with `available` bytes readable (at least 1).  With unbounded
// availability the text must be 0-terminated: the 0 is not a continuation
// byte, so the walk stops on it.
std::uint32_t decode_sequence(const byte* p, std::size_t available, std::size_t& used)
{
    const byte lead = p[0];
    if (lead < 0x80) {
        used = 1;
        return lead;
    }
    const std::size_t length = announced_length(lead);
    // A stray continuation byte or 0xFE/0xFF is one malformed character.
    if (length == 1) {
        used = 1;
        return utf8_replacement;
    }
    // Keeps the lead's payload bits, 7 - length of them: mask 0x1F for a two-byte lead, 0x07 for
    // four.
    std::uint32_t cp = lead & ((1u << (7 - length)) - 1);
    std::size_t i = 1;
    // The walk stops at the first byte that is not a continuation, so used counts only the bytes
    // read; a three-byte lead followed by one continuation byte and 'A' gives utf8_replacement
    // with used = 2, and the next step decodes the 'A'.
    for (; i < length && i < available && is_continuation(p[i]); ++i)
        cp = (cp << 6) | (p[i] & 0x3Fu);
    used = i;
    // Overlong forms, surrogates and five- or six-byte sequences decode as values here;
    // validate_utf8 is the strict check.
    return i == length ? cp : utf8_replacement;
}

const byte* as_bytes(const char* p)
{
    return reinterpret_cast<const byte*>(p);
}

} // namespace

// Writes one to four bytes to out, which must hold four; values above 0x1FFFFF write nothing and
// return 0, and surrogates are encoded without a check.
int encode_utf8(std::uint32_t cp, char* out)
{
    byte* o = reinterpret_cast<byte*>(out);
    if (cp < 0x80) {
        o[0] = static_cast<byte>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<byte>(0xC0 | (cp >> 6));
        o[1] = static_cast<byte>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<byte>(0xE0 | (cp >> 12));
        o[1] = static_cast<byte>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<byte>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x1FFFFF) {
        o[0] = static_cast<byte>(0xF0 | (cp >> 18));
        o[1] = static_cast<byte>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<byte>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<byte>(0x80 | (cp & 0x3F));
        return 4;
    }
    return 0;
}

// Needs 0-terminated text; an empty string decodes to 0 from its terminator.
std::uint32_t decode_utf8(const char* p)
{
    if (p == nullptr)
        return 0;
    std::size_t used = 0;
    return decode_sequence(as_bytes(p), unbounded, used);
}

// A null p or p >= end gives 0 with used set to 0.
std::uint32_t decode_utf8(const char* p, const char* end, std::size_t* used)
{
    std::size_t consumed = 0;
    std::uint32_t cp = 0;
    if (p != nullptr && p < end)
        cp = decode_sequence(as_bytes(p), static_cast<std::size_t>(end - p), consumed);
    if (used != nullptr)
        *used = consumed;
    return cp;
}

// Strict check: rejects truncated sequences, overlong forms, surrogates, U+FDD0 to U+FDEF, U+FFFE,
// U+FFFF and values above U+10FFFF.
bool validate_utf8(const char* bytes, std::size_t count)
{
    const byte* p = as_bytes(bytes);
    std::size_t i = 0;
    while (i < count) {
        const byte lead = p[i];
        const std::size_t left = count - i;
        if (lead < 0x80) {
            i += 1;
        } else if ((lead & 0xE0) == 0xC0) {
            // (lead & 0x1E) == 0 means 0xC0 or 0xC1, whose two-byte forms are overlong.
            if (left < 2 || (lead & 0x1E) == 0 || !is_continuation(p[i + 1]))
                return false;
            i += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            if (left < 3 || !is_continuation(p[i + 1]) || !is_continuation(p[i + 2]))
                return false;
            const std::uint32_t cp = ((lead & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) || cp == 0xFFFE ||
                cp == 0xFFFF)
                return false;
            i += 3;
        } else if ((lead & 0xF8) == 0xF0) {
            if (left < 4 || !is_continuation(p[i + 1]) || !is_continuation(p[i + 2]) || !is_continuation(p[i + 3]))
                return false;
            const std::uint32_t cp = ((lead & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                                     ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return false;
            i += 4;
        } else {
            // Continuation bytes as leads, and leads of 0xF8 and up, fail.
            return false;
        }
    }
    return true;
}

// Returns 0 only when p is null or at end, otherwise at least 1, which keeps loops bounded by p <
// end moving.
std::size_t utf8_step(const char* p, const char* end)
{
    std::size_t used = 0;
    decode_utf8(p, end, &used);
    return used;
}

// Stops at the terminator, so asking for more characters than the text holds returns a pointer to
// its 0.
const char* utf8_skip(const char* p, std::size_t n)
{
    if (p == nullptr)
        return nullptr;
    for (; n > 0 && *p != '\0'; --n) {
        std::size_t used = 0;
        decode_sequence(as_bytes(p), unbounded, used);
        p += used;
    }
    return p;
}

// Returns null when the n-th character starts at or past the end: for "ab", n = 1 gives the 'b'
// and n = 2 gives null; n = 0 returns bytes even for empty text.
const char* utf8_offset(const char* bytes, std::size_t count, std::size_t n)
{
    const char* end = bytes + count;
    const char* p = bytes;
    for (; n > 0; --n) {
        p += utf8_step(p, end);
        if (p >= end)
            return nullptr;
    }
    return p;
}

std::size_t ustring::length() const
{
    const char* p = data();
    const char* end = p + size();
    std::size_t n = 0;
    for (; p < end; ++n)
        p += utf8_step(p, end);
    return n;
}

// Returns 0 for an index past the last character, where at throws.
std::uint32_t ustring::char_at(std::size_t index) const
{
    const char* p = utf8_offset(data(), size(), index);
    if (p == nullptr)
        return 0;
    return decode_utf8(p, data() + size());
}

std::uint32_t ustring::at(std::size_t index) const
{
    // An empty string at index 0 returns 0 instead of throwing.
    if (empty() && index == 0)
        return 0;
    const char* p = utf8_offset(data(), size(), index);
    if (p == nullptr || p >= data() + size())
        throw std::out_of_range("Index out of range in utf-8 string");
    return decode_utf8(p, data() + size());
}

bool ustring::is_ascii() const
{
    for (const char c : static_cast<const std::string&>(*this))
        if ((static_cast<byte>(c) & 0x80) != 0)
            return false;
    return true;
}

bool ustring::is_valid() const
{
    return validate_utf8(data(), size());
}

void ustring::assign_char(std::uint32_t cp)
{
    char bytes[4];
    const int n = encode_utf8(cp, bytes);
    std::string::assign(bytes, static_cast<std::size_t>(n));
}

void ustring::append_char(std::uint32_t cp)
{
    char bytes[4];
    const int n = encode_utf8(cp, bytes);
    std::string::append(bytes, static_cast<std::size_t>(n));
}

std::uint32_t ustring::pop_back()
{
    // Empty text returns 0 and removes nothing.
    if (empty())
        return 0;
    const std::size_t total = size();
    // Walks back over continuation bytes to the lead of the last character; for a two-byte
    // character it reaches the lead and erases both bytes.
    std::size_t start = total - 1;
    while (start > 0 && is_continuation(static_cast<byte>((*this)[start])))
        --start;
    std::size_t used = 0;
    std::uint32_t cp = decode_utf8(data() + start, data() + total, &used);
    // For 'a' followed by two continuation bytes the walk reaches 'a', which covers one byte, so
    // only the final byte is removed.
    if (start + used != total) {
        // The last bytes are stray continuation bytes: a forward walk sees
        // each of them as one malformed character, so only the last goes.
        start = total - 1;
        cp = utf8_replacement;
    }
    erase(start);
    return cp;
}

} // namespace velmo::core
