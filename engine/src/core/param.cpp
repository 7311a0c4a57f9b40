// The event and value variant.
#include "core/param.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace velmo::core {

namespace {

// Saturating float-to-int conversion: NaN gives 0, values past either end clamp (3e9 gives
// INT32_MAX), and in-range values truncate toward zero (-2.7 gives -2).
std::int32_t truncate_to_int(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// atoi without its undefined behaviour on overflow: saturates instead.
std::int32_t read_decimal(const char* text)
{
    // strtoll stops at the first character that is not part of the number, so "12abc" gives 12 and
    // text without digits gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

// Zero numbers and empty text count as empty, and so does any type other than these three.
bool param::is_empty() const
{
    switch (type_) {
    case int_type:
        return int_ == 0;
    case float_type:
        return float_ == 0.0f;
    case string_type:
        return text_.empty();
    default:
        return true;
    }
}

const std::string& param::as_string() const
{
    // For numbers the text is rebuilt into the cached text_ on every call, so the returned
    // reference shows new text after the next as_string call.
    char buffer[100];
    switch (type_) {
    case int_type:
        std::snprintf(buffer, sizeof buffer, "%d", int_);
        break;
    case float_type:
        // "%f" always gives six decimals: 1.5f reads as "1.500000".
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(float_));
        break;
    case string_type:
        return text_;
    default:
        text_ = empty_string();
        return text_;
    }
    buffer[sizeof buffer - 1] = '\0';
    text_ = buffer;
    return text_;
}

float param::as_float() const
{
    switch (type_) {
    case int_type:
        return static_cast<float>(int_);
    case float_type:
        return float_;
    case string_type:
        // atof reads only the leading number: "2.5kg" gives 2.5, and a word gives 0.
        return static_cast<float>(std::atof(text_.c_str()));
    default:
        return 0.0f;
    }
}

std::int32_t param::as_int() const
{
    switch (type_) {
    case int_type:
        return int_;
    case float_type:
        return truncate_to_int(float_);
    case string_type:
        // Any x anywhere in the text switches to hexadecimal, so "0x1F" gives 31.
        if (text_.find('x') != std::string::npos) {
            // A text with an x but no hexadecimal digits reads as 0.
            unsigned value = 0;
            if (std::sscanf(text_.c_str(), "%x", &value) != 1)
                return 0;
            return static_cast<std::int32_t>(value);
        }
        return read_decimal(text_.c_str());
    default:
        return 0;
    }
}

bool param::operator==(const param& other) const
{
    // Params of different types never compare equal, so int 1 and float 1.0 differ. Floats compare
    // exactly.
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case int_type:
        return int_ == other.int_;
    case float_type:
        return float_ == other.float_;
    case string_type:
        return text_ == other.text_;
    default:
        return true;
    }
}

const std::string& param::empty_string()
{
    static const std::string empty;
    return empty;
}

const param& empty_param()
{
    static const param empty;
    return empty;
}

} // namespace velmo::core
