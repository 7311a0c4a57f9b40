// UTF-8 encoding, decoding, validation and the ustring operations, including
// malformed and truncated text.
#include "core/ustring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velmo::core::ustring;
// bad is the code point the decoders return for malformed or truncated input.
constexpr std::uint32_t bad = velmo::core::utf8_replacement;

// Each value is cast to char, so values from 0x80 up become the high bytes of multi-byte
// sequences.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Every code point a bounded walk over the text yields.
std::vector<std::uint32_t> walk(const std::string& text)
{
    std::vector<std::uint32_t> out;
    const char* p = text.data();
    const char* end = p + text.size();
    // Each decode reports the bytes it used. The check for at least one byte matters because p +=
    // 0 would never reach end and the loop would not stop.
    while (p < end) {
        std::size_t used = 0;
        out.push_back(velmo::core::decode_utf8(p, end, &used));
        EXPECT_GE(used, 1u);
        p += used;
    }
    return out;
}

// encode_utf8 writes up to four bytes and returns their count. 0x1FFFFF, the largest four-byte
// value, still encodes even though it lies above U+10FFFF. 0x200000 writes nothing and returns 0.
TEST(Utf8, EncodeTable)
{
    struct Case {
        std::uint32_t cp;
        std::string expected;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0xE9, bytes_of({0xC3, 0xA9})},
        {0x7FF, bytes_of({0xDF, 0xBF})},
        {0x20AC, bytes_of({0xE2, 0x82, 0xAC})},
        {0x10000, bytes_of({0xF0, 0x90, 0x80, 0x80})},
        {0x1FFFFF, bytes_of({0xF7, 0xBF, 0xBF, 0xBF})},
        {0x200000, ""},
    };
    for (const auto& c : cases) {
        char out[4] = {};
        const int n = velmo::core::encode_utf8(c.cp, out);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.expected) << std::hex << "code point 0x" << c.cp;
    }
}

// Every code point up to U+10FFFF, surrogates and noncharacters included, must decode back to
// itself from exactly the bytes written. The unbounded form is skipped for 0 because it stops at a
// zero byte. The loop returns on the first mismatch, so a break reports once rather than a million
// times.
TEST(Utf8, EveryCodePointRoundTrips)
{
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Five zeroed bytes leave a terminator after the longest four-byte encoding, which the
        // unbounded decode needs.
        char out[5] = {};
        const int n = velmo::core::encode_utf8(cp, out);
        std::size_t used = 0;
        const std::uint32_t back = velmo::core::decode_utf8(out, out + n, &used);
        if (back != cp || used != static_cast<std::size_t>(n)) {
            ADD_FAILURE() << std::hex << "code point 0x" << cp << " came back as 0x" << back;
            return;
        }
        if (cp != 0 && velmo::core::decode_utf8(out) != cp) {
            ADD_FAILURE() << std::hex << "unbounded decode of 0x" << cp;
            return;
        }
    }
}

// Validation is stricter than encoding. It rejects overlong forms, surrogates, the noncharacters
// U+FFFE and U+FDD0, values above U+10FFFF, stray or missing continuation bytes, five-byte forms
// and 0xFF. ustring::is_valid must give the same answer.
TEST(Utf8, ValidationTable)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {bytes_of({0xC3, 0xA9}), true},
        {bytes_of({0xF4, 0x8F, 0xBF, 0xBF}), true}, // U+10FFFF
        {bytes_of({0xC0, 0x80}), false},             // overlong
        {bytes_of({0xE0, 0x80, 0x80}), false},       // overlong
        {bytes_of({0xED, 0xA0, 0x80}), false},       // surrogate
        {bytes_of({0xEF, 0xBF, 0xBE}), false},       // U+FFFE
        {bytes_of({0xEF, 0xB7, 0x90}), false},       // U+FDD0
        {bytes_of({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {bytes_of({0x80}), false},                   // lone continuation byte
        {bytes_of({0xC3}), false},                   // truncated
        {bytes_of({0xE2, 0x82}), false},             // truncated
        {bytes_of({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
        {bytes_of({0xFF}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velmo::core::validate_utf8(c.text.data(), c.text.size()), c.valid)
            << "text of " << c.text.size() << " bytes starting 0x" << std::hex
            << (c.text.empty() ? 0 : static_cast<unsigned char>(c.text[0]));
        EXPECT_EQ(ustring(c.text).is_valid(), c.valid);
    }
}

// One malformed unit yields one replacement. A truncated E2 82 is one bad value using both bytes,
// while each stray continuation byte is its own bad. In C3 C3 A9 the first lead byte is bad and
// the second starts é afresh. ustring's length, char_at and at must agree with the bounded walk,
// and an embedded zero counts as a character.
TEST(Utf8, MalformedTextDecodesToReplacementsAndStaysInBounds)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"well formed", "a" + bytes_of({0xC3, 0xA9}) + "b", {'a', 0xE9, 'b'}},
        {"truncated at the end", "a" + bytes_of({0xE2, 0x82}), {'a', bad}},
        {"lead byte alone at the end", "a" + bytes_of({0xF0}), {'a', bad}},
        {"stray continuation bytes", bytes_of({0x80, 0xBF}) + "z", {bad, bad, 'z'}},
        {"sequence cut by an ascii byte", bytes_of({0xE2, 0x82}) + "x", {bad, 'x'}},
        {"lead byte followed by a lead byte", bytes_of({0xC3, 0xC3, 0xA9}), {bad, 0xE9}},
        {"bytes 0xFE and 0xFF", bytes_of({0xFE, 0xFF}), {bad, bad}},
        {"embedded zero", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walk(c.text), c.expected) << c.name;
        const ustring u(c.text);
        EXPECT_EQ(u.length(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(u.char_at(i), c.expected[i]) << c.name << ", index " << i;
            EXPECT_EQ(u.at(i), c.expected[i]) << c.name << ", index " << i;
        }
    }
}

// decode_utf8 over an empty range returns 0 and uses 0 bytes. utf8_step over a single lead byte
// advances by exactly one.
TEST(Utf8, BoundedDecodeNeverReadsPastTheEnd)
{
    // The byte after the bound would complete the sequence: it must not be used.
    const char euro[] = {'\xE2', '\x82', '\xAC'};
    std::size_t used = 0;
    EXPECT_EQ(velmo::core::decode_utf8(euro, euro + 2, &used), bad);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(velmo::core::decode_utf8(euro, euro, &used), 0u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(velmo::core::utf8_step(euro, euro + 1), 1u);

    // The unbounded form stops at the terminating 0.
    const char cut[] = {'\xF0', '\x90', '\0', '\x80'};
    EXPECT_EQ(velmo::core::decode_utf8(cut), bad);
    EXPECT_EQ(velmo::core::utf8_skip(cut, 5), cut + 2) << "skip stops at the terminator";
}

// The text is 'a' (1 byte), é (2) and € (3), so character offsets 0, 1 and 2 fall at bytes 0, 1
// and 3. Offset 3 equals the length and gives nullptr. utf8_skip past the end stops at the end of
// the text.
TEST(Utf8, OffsetAndSkip)
{
    const std::string text = "a" + bytes_of({0xC3, 0xA9}) + bytes_of({0xE2, 0x82, 0xAC});
    EXPECT_EQ(velmo::core::utf8_offset(text.data(), text.size(), 0), text.data());
    EXPECT_EQ(velmo::core::utf8_offset(text.data(), text.size(), 1), text.data() + 1);
    EXPECT_EQ(velmo::core::utf8_offset(text.data(), text.size(), 2), text.data() + 3);
    EXPECT_EQ(velmo::core::utf8_offset(text.data(), text.size(), 3), nullptr);
    EXPECT_EQ(velmo::core::utf8_skip(text.c_str(), 2), text.c_str() + 3);
    EXPECT_EQ(velmo::core::utf8_skip(text.c_str(), 99), text.c_str() + text.size());
}

// On the three-character text, at(3) throws out_of_range with the shown message, while char_at
// never throws and gives 0 past the end. On the empty text, at(0) gives 0 and at(1) throws.
TEST(Ustring, LengthAndIndexing)
{
    const ustring three(bytes_of({0xC3, 0xA9, 0xC3, 0xA8, 0xC3, 0xAA}));
    EXPECT_EQ(three.length(), 3u);
    EXPECT_EQ(three.at(2), 0xEAu);
    try {
        (void)three.at(3);
        ADD_FAILURE() << "at(3) of a three-character text should throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Index out of range in utf-8 string");
    }
    EXPECT_EQ(three.char_at(3), 0u) << "char_at past the end gives 0";
    EXPECT_EQ(three.char_at(1000), 0u);

    const ustring empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.at(0), 0u);
    EXPECT_THROW((void)empty.at(1), std::out_of_range);
    EXPECT_EQ(empty.char_at(0), 0u);
}

TEST(Ustring, AsciiCheck)
{
    EXPECT_TRUE(ustring("").is_ascii());
    EXPECT_TRUE(ustring("hello").is_ascii());
    EXPECT_FALSE(ustring(bytes_of({'a', 0xC3, 0xA9})).is_ascii());
}

// append_char encodes the code point at the end: 1 + 2 + 4 = 7 bytes for 3 characters. pop_back
// removes and returns the last character, and gives 0 on empty text. assign_char replaces the
// whole content, and a code point it cannot encode leaves the text empty.
TEST(Ustring, AppendAssignAndPop)
{
    ustring text("a");
    text.append_char(0xE9);
    text.append_char(0x1F600);
    EXPECT_EQ(text.length(), 3u);
    EXPECT_EQ(text.size(), 7u);
    EXPECT_EQ(text.pop_back(), 0x1F600u);
    EXPECT_EQ(text.pop_back(), 0xE9u);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(text.pop_back(), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(text.pop_back(), 0u) << "empty text";

    text.assign_char(0x20AC);
    EXPECT_EQ(text, bytes_of({0xE2, 0x82, 0xAC}));
    text.assign_char(0x200000);
    EXPECT_TRUE(text.empty());
}

// pop_back removes exactly the last character as the forward walk counts it. For C3 A9 80 the walk
// sees é and then a stray byte, so only the 80 goes. For a E2 82 the truncated pair is one
// character, so both bytes go.
TEST(Ustring, PopBackOnMalformedTextAgreesWithForwardWalk)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t popped;
        std::string left;
    };
    const Case cases[] = {
        {"only continuation bytes", bytes_of({0x80, 0x80}), bad, bytes_of({0x80})},
        {"stray byte after ascii", bytes_of({'a', 0x80}), bad, "a"},
        {"truncated sequence", bytes_of({'a', 0xE2, 0x82}), bad, "a"},
        {"extra continuation byte", bytes_of({0xC3, 0xA9, 0x80}), bad, bytes_of({0xC3, 0xA9})},
        {"lone lead byte", bytes_of({0xC3}), bad, ""},
    };
    for (const auto& c : cases) {
        ustring text(c.text);
        const std::size_t before = text.length();
        EXPECT_EQ(text.pop_back(), c.popped) << c.name;
        EXPECT_EQ(text, c.left) << c.name;
        EXPECT_EQ(text.length(), before - 1) << c.name << ": exactly one character goes";
    }
}

} // namespace
