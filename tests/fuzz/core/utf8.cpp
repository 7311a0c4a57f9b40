// Fuzzes the UTF-8 routines over arbitrary bytes.  One bounded walk by
// decode_utf8 splits the text into steps; every other view of the text must
// agree with it: utf8_step, utf8_offset, the 0-terminated decode_utf8 and
// utf8_skip, ustring's length, char_at, at and pop_back, and validate_utf8
// (the whole text is valid exactly when each step is).  Steps must tile the
// text exactly, a sequence may only stop short at the end or before a byte
// that is not a continuation byte, and valid sequences encode back to their
// own bytes.  The first four bytes, read as a number, also go through
// encode_utf8 and append_char.  A broken promise aborts with the condition.
#include "core/ustring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#define UTF8_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "utf8 fuzz: %s (line %d)\n", #condition, __LINE__);               \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace {

namespace core = velmo::core;
using core::ustring;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct Step {
    std::size_t start;
    std::size_t used;
    std::uint32_t cp;
};

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The sequence length a lead byte announces; 1 for ASCII, stray
// continuation bytes and 0xFE/0xFF.
std::size_t Announced(unsigned char b)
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

std::vector<Step> Walk(const char* bytes, std::size_t size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    const char* end = bytes + size;
    std::vector<Step> steps;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t used = kNone;
        const std::uint32_t cp = core::decode_utf8(bytes + pos, end, &used);
        UTF8_CHECK(used >= 1 && used <= size - pos);
        UTF8_CHECK(core::utf8_step(bytes + pos, end) == used);

        const unsigned char lead = u[pos];
        const std::size_t announced = Announced(lead);
        UTF8_CHECK(used <= announced);
        for (std::size_t i = 1; i < used; ++i)
            UTF8_CHECK(IsContinuation(u[pos + i]));
        if (used < announced) {
            // Cut short: only by the end or by a byte that starts something else.
            UTF8_CHECK(pos + used == size || !IsContinuation(u[pos + used]));
            UTF8_CHECK(cp == core::utf8_replacement);
        }
        if (lead < 0x80)
            UTF8_CHECK(cp == lead);
        if (IsContinuation(lead) || lead >= 0xFE)
            UTF8_CHECK(used == 1 && cp == core::utf8_replacement);

        // A valid sequence is the shortest encoding of its value.
        if (core::validate_utf8(bytes + pos, used)) {
            char again[4];
            const int n = core::encode_utf8(cp, again);
            UTF8_CHECK(static_cast<std::size_t>(n) == used && std::memcmp(again, bytes + pos, used) == 0);
        }
        steps.push_back(Step{pos, used, cp});
        pos += used;
    }
    UTF8_CHECK(pos == size);
    return steps;
}

// Indices to probe one by one: all of them for short texts, about 256
// spread over the range (the last one included) for long ones, since each
// probe walks from the start.
std::vector<std::size_t> Probes(std::size_t count)
{
    std::vector<std::size_t> probes;
    const std::size_t stride = count <= 256 ? 1 : count / 256;
    for (std::size_t i = 0; i < count; i += stride)
        probes.push_back(i);
    if (count > 0 && probes.back() != count - 1)
        probes.push_back(count - 1);
    return probes;
}

void CheckText(const char* bytes, std::size_t size)
{
    const std::vector<Step> steps = Walk(bytes, size);
    const std::size_t n = steps.size();
    const char* end = bytes + size;

    // An empty range decodes to nothing.
    std::size_t used = kNone;
    UTF8_CHECK(core::decode_utf8(end, end, &used) == 0 && used == 0);
    UTF8_CHECK(core::utf8_step(end, end) == 0);

    // Whole-text validation is the conjunction of the steps'.
    bool all_valid = true;
    bool ascii = true;
    for (const Step& s : steps)
        all_valid = all_valid && core::validate_utf8(bytes + s.start, s.used);
    for (std::size_t i = 0; i < size; ++i)
        ascii = ascii && static_cast<unsigned char>(bytes[i]) < 0x80;
    UTF8_CHECK(core::validate_utf8(bytes, size) == all_valid);

    const ustring text(std::string(bytes, size));
    UTF8_CHECK(text.size() == size);
    UTF8_CHECK(text.length() == n);
    UTF8_CHECK(text.is_valid() == all_valid);
    UTF8_CHECK(text.is_ascii() == ascii);

    // Position lookups, and the 0-terminated forms on the text's c_str(): the
    // terminator stops a sequence like the end does, so they decode alike.
    // utf8_skip stops at the first 0 byte.
    const char* c = text.c_str();
    std::size_t first_nul = n;
    for (std::size_t i = 0; i < n; ++i) {
        UTF8_CHECK(core::decode_utf8(c + steps[i].start) == steps[i].cp);
        if (first_nul == n && bytes[steps[i].start] == '\0')
            first_nul = i;
    }
    auto start_of = [&](std::size_t i) { return i < n ? steps[i].start : size; };
    for (std::size_t i : Probes(n)) {
        UTF8_CHECK(core::utf8_offset(bytes, size, i) == bytes + steps[i].start);
        UTF8_CHECK(text.char_at(i) == steps[i].cp);
        UTF8_CHECK(text.at(i) == steps[i].cp);
        UTF8_CHECK(core::utf8_skip(c, i) == c + start_of(i < first_nul ? i : first_nul));
    }
    UTF8_CHECK(core::utf8_skip(c, n) == c + start_of(first_nul));
    UTF8_CHECK(core::utf8_skip(c, kNone) == c + start_of(first_nul));

    // Past the end.
    for (std::size_t i : {n, n + 1, n + 7, kNone}) {
        UTF8_CHECK(text.char_at(i) == 0);
        if (i > 0 || n > 0)
            UTF8_CHECK(core::utf8_offset(bytes, size, i) == nullptr);
        bool threw = false;
        try {
            const std::uint32_t cp = text.at(i);
            UTF8_CHECK(n == 0 && i == 0 && cp == 0);
        } catch (const std::out_of_range&) {
            threw = true;
        }
        UTF8_CHECK(threw != (n == 0 && i == 0));
    }
    UTF8_CHECK(core::utf8_offset(bytes, size, 0) == bytes);

    // pop_back takes the steps off from the back, one at a time.
    ustring rest = text;
    for (std::size_t k = n; k > 0; --k) {
        const std::uint32_t cp = rest.pop_back();
        UTF8_CHECK(cp == steps[k - 1].cp);
        UTF8_CHECK(rest.size() == steps[k - 1].start);
        UTF8_CHECK(std::memcmp(rest.data(), bytes, rest.size()) == 0);
        if (n <= 256 || k % 64 == 0)
            UTF8_CHECK(rest.length() == k - 1);
    }
    UTF8_CHECK(rest.empty());
    UTF8_CHECK(rest.pop_back() == 0 && rest.empty());
}

// A number through encode_utf8, the decoders, validation and append_char.
void CheckCodePoint(std::uint32_t cp, const ustring& text)
{
    char out[5] = {};
    const int n = core::encode_utf8(cp, out);
    if (cp > 0x1FFFFF) {
        UTF8_CHECK(n == 0);
    } else {
        UTF8_CHECK(n >= 1 && n <= 4);
        UTF8_CHECK(n == (cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4));
        std::size_t used = 0;
        UTF8_CHECK(core::decode_utf8(out, out + n, &used) == cp && used == static_cast<std::size_t>(n));
        UTF8_CHECK(core::decode_utf8(out) == cp);
        const bool scalar = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        const bool noncharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || cp == 0xFFFE || cp == 0xFFFF;
        UTF8_CHECK(core::validate_utf8(out, static_cast<std::size_t>(n)) == (scalar && !noncharacter));
    }

    // An appended character starts with a lead byte, so it is one more step
    // whatever the text ends with, and pop_back takes exactly it off again.
    ustring grown = text;
    const std::size_t before = text.length();
    grown.append_char(cp);
    UTF8_CHECK(grown.size() == text.size() + static_cast<std::size_t>(n));
    if (n > 0) {
        UTF8_CHECK(grown.length() == before + 1);
        UTF8_CHECK(grown.char_at(before) == cp);
        UTF8_CHECK(grown.pop_back() == cp);
        UTF8_CHECK(grown == text);
    }
    ustring single;
    single.assign_char(cp);
    UTF8_CHECK(single.size() == static_cast<std::size_t>(n) && std::memcmp(single.data(), out, single.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so a read past the end is caught.
    const std::vector<char> bytes(data, data + size);
    CheckText(size > 0 ? bytes.data() : "", size);
    if (size >= 4) {
        std::uint32_t cp = 0;
        std::memcpy(&cp, data, 4);
        // Mostly values near the Unicode range, now and then anything.
        if ((data[0] & 0x0F) != 0)
            cp %= 0x220000;
        const std::size_t tail = size > 64 ? 64 : size;
        CheckCodePoint(cp, ustring(std::string(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end())));
    }
    return 0;
}
