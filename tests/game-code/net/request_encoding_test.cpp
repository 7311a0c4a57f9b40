// The request encoding: escapes for tab and line feed, the character table,
// refusal of any other byte, and reading the table from its setting.
#include "net/request_encoding.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Byte b becomes 32 + (b - 32 + 1) % 96: every entry differs from its byte.
std::string ShiftTable()
{
    std::string table;
    // Entry i stands for byte 32 + i: the blank (i = 0) becomes '!', and 0x7f (i = 95) wraps round
    // to the blank.
    for (int i = 0; i < 96; ++i)
        table += static_cast<char>(32 + (i + 1) % 96);
    return table;
}

TEST(RequestEncodingTest, EncodesThroughTheTable)
{
    struct Case {
        std::string document;
        bool ok;
        std::string encoded;
    };
    // Each refused document comes back unchanged. Accepted: in "AB z", 'A' becomes 'B', the blank
    // '!' and 'z' '{'. The backslash and letter of an escape are not passed through the table, or
    // the backslash would read ']'.
    const Case cases[] = {
        {"", true, ""},
        {"AB z", true, "BC!{"},
        {std::string("~\x7f"), true, std::string("\x7f ")},
        {"a\tb", true, "b\\tc"},
        {"a\nb", true, "b\\nc"},
        {"a\rb", false, "a\rb"},
        {std::string("a\0b", 3), false, std::string("a\0b", 3)},
        {"j\xc3\xbcrgen", false, "j\xc3\xbcrgen"},
        {"\x80", false, "\x80"},
    };
    for (const Case& c : cases) {
        // EncodeRequest rewrites its argument in place, so each case works on a copy.
        std::string document = c.document;
        EXPECT_EQ(c.ok, net::EncodeRequest(document, ShiftTable())) << "document " << c.document;
        EXPECT_EQ(c.encoded, document) << "document " << c.document;
    }
}

TEST(RequestEncodingTest, TableOfAnotherSizeRefusesEverything)
{
    // Only a table of exactly 96 entries, one per byte from 32 to 127, is taken.
    for (const std::string& table : {std::string(), std::string(95, 'x'), std::string(97, 'x')}) {
        std::string document = "abc";
        EXPECT_FALSE(net::EncodeRequest(document, table)) << "table of " << table.size();
        EXPECT_EQ("abc", document);
    }
}

TEST(RequestEncodingTest, TableSettingIsHexadecimal)
{
    std::string hex;
    // The setting holds two uppercase hexadecimal digits per entry, 192 characters for the 96
    // entries.
    for (const char c : ShiftTable()) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        hex += pair;
    }
    EXPECT_EQ(ShiftTable(), net::ParseRequestTable(hex));
    // Refused: empty text, 95 or 97 entries, and the right length with a pair that is not
    // hexadecimal. Each yields the empty table.
    const std::string bad[] = {"", hex.substr(2), hex + "00", "zz" + hex.substr(2)};
    for (const std::string& text : bad)
        EXPECT_EQ("", net::ParseRequestTable(text)) << "setting " << text;
}

} // namespace
} // namespace velmo::test
