// The event and value variant.
#include "core/param.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmo::core::param;

// Float to int truncates toward zero (1.5 to 1, -2.9 to -2), and a float prints with six decimals.
// A string keeps its own text. The int and float reads of a string can disagree: "box" gives 11 as
// an int but 0 as a float.
TEST(Param, Conversions)
{
    struct Case {
        param value;
        int as_int;
        float as_float;
        const char* as_string;
    };
    const Case cases[] = {
        {param(), 0, 0.0f, ""},
        {param(-3), -3, -3.0f, "-3"},
        {param(1.5f), 1, 1.5f, "1.500000"},
        {param(-2.9f), -2, -2.9f, "-2.900000"},
        {param("12.7"), 12, 12.7f, "12.7"},
        {param("0x10"), 16, 16.0f, "0x10"}, // the C library reads hexadecimal floats too
        {param("0x1A"), 26, 26.0f, "0x1A"},
        {param("word"), 0, 0.0f, "word"},
        {param("wax"), 0, 0.0f, "wax"},   // an x but no hexadecimal digits first
        {param("box"), 11, 0.0f, "box"}, // b is a hexadecimal digit
        {param(std::string("42")), 42, 42.0f, "42"},
    };
    for (const auto& c : cases) {
        // The label names the stored type and text, so a failing case can be told from the others.
        const std::string label = "param of type " + std::to_string(c.value.type()) + " text '" + c.value.text() + "'";
        EXPECT_EQ(c.value.as_int(), c.as_int) << label;
        EXPECT_FLOAT_EQ(c.value.as_float(), c.as_float) << label;
        EXPECT_EQ(c.value.as_string(), c.as_string) << label;
    }
}

// `set` changes the type but leaves the other stored members as they were. The int 7 survives a
// float set, and the float 2.5 survives a string set. A non-numeric string reads as int 0.
TEST(Param, SettingKeepsOtherMembers)
{
    param p(7);
    p.set(2.5f);
    EXPECT_EQ(p.type(), param::float_type);
    EXPECT_EQ(p.int_value(), 7) << "the int member keeps its value";
    p.set(std::string("abc"));
    EXPECT_FLOAT_EQ(p.float_value(), 2.5f);
    EXPECT_EQ(p.as_int(), 0);
}

// Zero of any type counts as empty, but the string "0" does not.
TEST(Param, Emptiness)
{
    EXPECT_TRUE(param().is_empty());
    EXPECT_TRUE(param(0).is_empty());
    EXPECT_TRUE(param(0.0f).is_empty());
    EXPECT_TRUE(param("").is_empty());
    EXPECT_FALSE(param(1).is_empty());
    EXPECT_FALSE(param(0.1f).is_empty());
    EXPECT_FALSE(param("0").is_empty());
    EXPECT_TRUE(velmo::core::empty_param().is_empty());
    EXPECT_EQ(velmo::core::empty_param().type(), param::empty_type);
}

TEST(Param, Equality)
{
    // The type takes part in equality. Equal numbers of different types differ, and the empty
    // param differs from int 0 even though both are empty.
    EXPECT_NE(param(1), param(1.0f)) << "different types never compare equal";
    EXPECT_EQ(param(), param());
    EXPECT_EQ(param(3), param(3));
    EXPECT_NE(param(3), param(4));
    EXPECT_EQ(param(0.25f), param(0.25f));
    EXPECT_EQ(param("a"), param(std::string("a")));
    EXPECT_NE(param("a"), param("b"));
    EXPECT_NE(param(), param(0));
}

// Values beyond the int range saturate at INT_MAX or INT_MIN, for floats and for parsed text
// alike.
TEST(Param, FloatToIntNeverOverflows)
{
    EXPECT_EQ(param(1e20f).as_int(), 2147483647);
    EXPECT_EQ(param(-1e20f).as_int(), -2147483647 - 1);
    EXPECT_EQ(param("99999999999").as_int(), 2147483647);
}

} // namespace
