// Text <-> number conversions in the C locale.  Hand-written scanning and
// std::from_chars / std::to_chars instead of atoi, atof and printf, whose
// decimal point follows the user's locale.
#include "utils/convert.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace velmo::convert {

namespace {

// The six characters isspace accepts in the C locale, tested directly so the result never depends
// on the current locale.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What atoi reads: blanks, a sign, decimal digits; clamped to int.
int read_decimal(const char* p)
{
    while (is_blank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // The int64 accumulator is capped at INT_MAX + 1 on each digit, so it never overflows; that
    // cap equals -INT_MIN, so "-99999999999" gives INT_MIN while "99999999999" is clamped to
    // INT_MAX below. Reading stops at the first non-digit: "12abc" gives 12, "" gives 0.
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > std::int64_t{INT_MAX} + 1)
            value = std::int64_t{INT_MAX} + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

} // namespace

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool to_hex(const char* text, unsigned& out)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (is_blank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // The prefix is skipped only when a hex digit follows, so "0x" alone reads its "0", stops at
    // the 'x' and gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0)
        p += 2;
    if (hex_digit(*p) < 0)
        return false;
    unsigned value = 0;
    for (int digit; (digit = hex_digit(*p)) >= 0; ++p)
        value = value * 16 + static_cast<unsigned>(digit);
    // A minus sign negates in unsigned arithmetic: "-1" gives UINT_MAX.
    out = negative ? 0u - value : value;
    return true;
}

int to_int(const char* text)
{
    if (text == nullptr)
        return 0;
    // Any 'x' in the text sends it to the hex reader: "0x1F" gives 31, and a hex failure gives 0
    // rather than a decimal read.
    if (std::strchr(text, 'x') != nullptr) {
        unsigned value = 0;
        return to_hex(text, value) ? static_cast<int>(value) : 0;
    }
    return read_decimal(text);
}

int to_int(const std::string& text)
{
    return to_int(text.c_str());
}

float to_float(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    const char* p = text;
    while (is_blank(*p))
        ++p;
    // The sign is taken by hand because from_chars rejects a leading '+'; applying it after the
    // parse also makes "-1e400" negative infinity.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (*p == '-' || *p == '+') // a second sign is no number
            return 0.0f;
    }
    double value = 0.0;
    const char* end = p + std::strlen(p);
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // from_chars leaves value untouched in this case, so it is rebuilt from the sign of the
    // exponent: "1e-400" gives 0, "1e400" infinity.
    if (result.ec == std::errc::result_out_of_range) {
        // Like strtod: huge magnitudes become infinity, tiny ones zero.
        const char* exponent = std::find_if(p, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent != result.ptr && exponent[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    return static_cast<float>(negative ? -value : value);
}

float to_float(const std::string& text)
{
    return to_float(text.c_str());
}

bool to_bool(const std::string& text)
{
    // A nonzero integer or a "true"/"TRUE" substring: "1" and "TRUE" give true, "True" and "yes"
    // give false.
    return to_int(text) != 0 || text.find("true") != std::string::npos || text.find("TRUE") != std::string::npos;
}

std::string to_string(float value)
{
    char text[64];
    // Always six decimals, e.g. 1.5f gives "1.500000"; 64 chars hold even FLT_MAX in fixed form,
    // 39 digits plus point and decimals.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

std::string to_string(int value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

core::point2i to_point2i(const core::point2f& point)
{
    return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

core::point2f to_point2f(const core::point2i& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

core::size2f to_size2f(const core::size2i& size)
{
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

} // namespace velmo::convert
