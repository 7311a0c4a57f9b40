// Number, boolean and text conversions of attribute values.
#include "utils/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmo {
namespace {

TEST(Convert, ToIntReadsDecimalOrHexadecimal)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42}, {"  -7", -7}, {"+3", 3}, {"12.7", 12}, {"", 0}, {"word", 0}, {"0x1F", 31},
        {"1F", 1},      // no x: decimal up to the F
        {"x1", 0},      // an x but no hexadecimal digits in front
        {"ax", 10},     // the a is a hexadecimal digit
        {"FFx", 255},   // hexadecimal wherever the x stands
        {"0X1F", 0},    // only a lower-case x selects hexadecimal
        {"0xFFFFFFFF", -1}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert::to_int(c.text), c.expected) << "Verify to_int(\"" << c.text << "\")";
    EXPECT_EQ(convert::to_int(static_cast<const char*>(nullptr)), 0);
}

TEST(Convert, ToFloatReadsDecimalInTheCLocale)
{
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"1.5", 1.5f}, {" -0.25", -0.25f}, {"+2", 2.0f}, {"3e2", 300.0f}, {".5", 0.5f}, {"7.", 7.0f},
        {"1,5", 1.0f}, // a comma ends the number whatever the user's locale says
        {"", 0.0f}, {"abc", 0.0f}, {"--1", 0.0f}, {"2.5px", 2.5f}, {"1e-999", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert::to_float(c.text), c.expected) << "Verify to_float(\"" << c.text << "\")";
    EXPECT_TRUE(std::isinf(convert::to_float("1e999")));
}

TEST(Convert, ToBoolTable)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"1", true}, {"2", true}, {"0x1", true}, {"true", true}, {"TRUE", true}, {"untrue", true},
        {"0", false}, {"false", false}, {"True", false}, {"yes", false}, {"", false}, {"0x0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert::to_bool(c.text), c.expected) << "Verify to_bool(\"" << c.text << "\")";
}

TEST(Convert, ToHexReadsDigitsWithOptionalPrefix)
{
    const struct {
        const char* text;
        bool found;
        unsigned expected;
    } cases[] = {
        {"FF808080", true, 0xFF808080u}, {"0xff", true, 0xFFu}, {"  1a", true, 0x1Au}, {"-1", true, 0xFFFFFFFFu},
        {"0x", true, 0u}, // the 0 is a digit, the x ends it
        {"zz", false, 0u}, {"", false, 0u},
    };
    for (const auto& c : cases) {
        unsigned value = 12345;
        EXPECT_EQ(convert::to_hex(c.text, value), c.found) << c.text;
        EXPECT_EQ(value, c.found ? c.expected : 12345u) << c.text;
    }
}

TEST(Convert, ToStringWritesPrintfForms)
{
    EXPECT_EQ(convert::to_string(1.5f), "1.500000");
    EXPECT_EQ(convert::to_string(-0.125f), "-0.125000");
    EXPECT_EQ(convert::to_string(1e10f), "10000000000.000000");
    EXPECT_EQ(convert::to_string(0.0000004f), "0.000000");
    EXPECT_EQ(convert::to_string(-3), "-3");
    EXPECT_EQ(convert::to_string(std::numeric_limits<int>::min()), "-2147483648");
}

TEST(Convert, GeometryConversionsTruncateTowardZero)
{
    EXPECT_EQ(convert::to_point2i({1.9f, -1.9f}), core::point2i(1, -1));
    EXPECT_EQ(convert::to_point2f({3, -4}), core::point2f(3, -4));
    EXPECT_EQ(convert::to_size2f({5, 6}), core::size2f(5, 6));
}

} // namespace
} // namespace velmo
