// Formatting, path normalisation and number texts.
#include "core/param.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmo::core::param;

// normalize_path rewrites its argument in place. Backslashes become slashes and case is lowered.
// Runs of slashes shrink to one, except that a leading run keeps at most two: "///three" gives
// "//three" and "//server/share" stays. A trailing slash is kept, and "." and ".." segments are
// left as they are.
TEST(NormalizePath, Table)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"Data\\Textures//Big.PNG", "data/textures/big.png"},
        {"/Abs/Path", "/abs/path"},
        {"//server/share", "//server/share"}, // two leading slashes stay two
        {"///three", "//three"},              // three become two
        {"a\\\\b", "a/b"},
        {"a/\\/b", "a/b"},
        {"dir/", "dir/"}, // trailing slash stays
        {"dir//", "dir/"},
        {"./x/../Y", "./x/../y"}, // no dot handling
        {"", ""},
        {"\\", "/"},
        {"MiXeD Case.Xml", "mixed case.xml"},
    };
    // Each case copies its input into a std::string, because normalize_path changes the string it
    // is given.
    for (const auto& c : cases) {
        std::string path = c.input;
        velmo::core::normalize_path(path);
        EXPECT_EQ(path, c.expected) << "input '" << c.input << "'";
    }
}

// format_string keeps at most 254 characters. A 300-character argument comes back as exactly its
// first 254, and a short mixed format comes back whole.
TEST(FormatString, CutsAt254Characters)
{
    const std::string long_text(300, 'z');
    const std::string result = velmo::core::format_string("%s", long_text.c_str());
    EXPECT_EQ(result.size(), 254u);
    EXPECT_EQ(result, long_text.substr(0, 254));
    EXPECT_EQ(velmo::core::format_string("%d-%s-%.2f", 12, "ab", 1.5), "12-ab-1.50");
}

// 4000000000UL is above the 32-bit signed range, so it checks that the unsigned long overload
// prints without a sign. parse_hex takes an optional 0x prefix and either letter case. "zz" and
// empty text give 0. Eight digits come back as the int with the same bits.
TEST(NumberText, ToStringAndParseHex)
{
    EXPECT_EQ(velmo::core::to_string(-42L), "-42");
    EXPECT_EQ(velmo::core::to_string(4000000000UL), "4000000000");
    EXPECT_EQ(velmo::core::to_string(-7), "-7");
    EXPECT_EQ(velmo::core::to_string(7u), "7");
    EXPECT_EQ(velmo::core::parse_hex("ff"), 255);
    EXPECT_EQ(velmo::core::parse_hex("0x1A"), 26);
    EXPECT_EQ(velmo::core::parse_hex(std::string("FF00FF00")), static_cast<int>(0xFF00FF00u));
    EXPECT_EQ(velmo::core::parse_hex("zz"), 0);
    EXPECT_EQ(velmo::core::parse_hex(""), 0);
}

// parametric_snprintf formats its params by their own type and returns the length it wrote. A
// default param() prints 0 under %d. "%.1f" of 12.25 gives "12.2". A conversion whose type doesn't
// match takes the param's converted value, so %s of 5 gives "5" and %d of "17" gives 17.
TEST(ParametricSnprintf, FormatsParamsByTheirType)
{
    struct Case {
        const char* format;
        param first;
        param second;
        const char* expected;
    };
    const Case cases[] = {
        {"%s=%d", param("lives"), param(3), "lives=3"},
        {"%d/%d", param(), param(7), "0/7"},
        {"%.1f%%", param(12.25f), param(), "12.2%"},
        {"score %05d", param(42), param(), "score 00042"},
        {"plain text", param(1), param(2), "plain text"},
        // Conversions that don't match the param take its converted value
        // instead of reading the wrong argument.
        {"%s", param(5), param(), "5"},
        {"%d", param("17"), param(), "17"},
        {"%ld and %s", param(8), param(2.5f), "8 and 2.500000"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        // The 64-byte buffer holds every expected text, so n must equal the full expected length.
        const int n = velmo::core::parametric_snprintf(buffer, sizeof buffer, c.format, c.first, c.second);
        EXPECT_STREQ(buffer, c.expected) << "format '" << c.format << "'";
        EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size())) << "format '" << c.format << "'";
    }

    // The one-param overload serves a format with a single conversion.
    char one[32];
    EXPECT_EQ(velmo::core::parametric_snprintf(one, sizeof one, "x=%d", param(9)), 3);
    EXPECT_STREQ(one, "x=9");
}

// These formats make the call return 0 and leave an empty string: three conversions for two
// params, %n, a width taken from an argument, %p, positional %1$, and a lone %.
TEST(ParametricSnprintf, RefusesFormatsItCannotServe)
{
    const char* formats[] = {"%d %d %d", "%n", "%*d", "%p", "%1$d", "%"};
    for (const char* format : formats) {
        // The buffer starts non-empty, so the check proves the refusal clears it.
        char buffer[32] = "untouched";
        EXPECT_EQ(velmo::core::parametric_snprintf(buffer, sizeof buffer, format, param(1), param(2)), 0)
            << "format '" << format << "'";
        EXPECT_STREQ(buffer, "") << "format '" << format << "'";
    }
    char buffer[32] = "untouched";
    // Two conversions with only one param are refused the same way.
    EXPECT_EQ(velmo::core::parametric_snprintf(buffer, sizeof buffer, "%d %d", param(1)), 0)
        << "one param for two conversions";
    EXPECT_STREQ(buffer, "");
}

} // namespace
