// The variant carried by observer events, effect events, named game values and
// label text parameters: nothing, an int, a float or a string.  Setting one
// kind of value changes the type and that member only.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace velmo::core {

class param {
public:
    enum kind : std::int32_t { empty_type = 0, int_type = 1, float_type = 2, string_type = 3 };

    param() = default;
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    param(T v) : type_(int_type), int_(static_cast<std::int32_t>(v)) {} // NOLINT: implicit on purpose
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    param(T v) : type_(float_type), float_(static_cast<float>(v)) {} // NOLINT
    param(const char* s) : type_(string_type), text_(s != nullptr ? s : "") {} // NOLINT
    param(const std::string& s) : type_(string_type), text_(s) {} // NOLINT
    param(std::string&& s) : type_(string_type), text_(std::move(s)) {} // NOLINT

    param& set(std::int32_t v) { type_ = int_type; int_ = v; return *this; }
    param& set(float v) { type_ = float_type; float_ = v; return *this; }
    param& set(const std::string& s) { type_ = string_type; text_ = s; return *this; }
    void clear() { type_ = empty_type; text_.clear(); }

    std::int32_t type() const { return type_; }
    std::int32_t int_value() const { return int_; }
    float float_value() const { return float_; }
    // The raw text member: the string of a string param, or whatever
    // as_string last wrote for the other types.
    const std::string& text() const { return text_; }

    // True for an empty param, an int 0, a float 0.0 or an empty string.
    bool is_empty() const;

    // An int as "%d", a float as "%f", written into the param's own text
    // member (a cache, hence mutable) and returned by reference.
    const std::string& as_string() const;
    float as_float() const;
    // A float truncates toward zero; a string holding an x anywhere is read as
    // hexadecimal ("0x1A" is 26), any other string with atoi.
    std::int32_t as_int() const;

    // Different types never compare equal; floats compare exactly.
    bool operator==(const param& other) const;
    bool operator!=(const param& other) const { return !(*this == other); }

    // The process-wide empty text, created on first use.
    static const std::string& empty_string();

private:
    std::int32_t type_ = empty_type;
    std::int32_t int_ = 0;
    float float_ = 0.0f;
    mutable std::string text_;
};

// The process-wide empty param, passed for parameters a notification leaves out.
const param& empty_param();

} // namespace velmo::core
