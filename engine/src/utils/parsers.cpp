// Attribute value readers: tokens split at blanks and commas, then converted
// with the C-locale conversions of utils/convert.h.
#include "utils/parsers.h"

#include "utils/convert.h"

namespace velmo {

namespace {

// Space and comma both split, and runs of them never yield empty tokens, so "10, 20" and "10,,20"
// both give two numbers.
const std::string number_separators = " ,";

// Only int and float have definitions, so read_numbers and the readers built on it work for those
// two element types alone.
template <class T>
T to_number(const std::string& text);
template <>
int to_number<int>(const std::string& text) { return convert::to_int(text); }
template <>
float to_number<float>(const std::string& text) { return convert::to_float(text); }

// The first `count` numbers of the text; false when it holds fewer.
template <class T, std::size_t count>
bool read_numbers(const std::string& text, T (&out)[count])
{
    // Tokens past `count` are ignored and a token that is not a number converts to 0: "1,2,3" read
    // for two gives 1 and 2.
    std::vector<std::string> tokens;
    if (SplitString(tokens, text, number_separators) < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = to_number<T>(tokens[i]);
    return true;
}

template <class Pair, class T>
Pair& read_pair(Pair& out, const std::string& text, const Pair& default_value)
{
    T numbers[2];
    // All or nothing: "5" alone holds fewer than two numbers and yields the whole default.
    out = read_numbers(text, numbers) ? Pair(numbers[0], numbers[1]) : default_value;
    return out;
}

template <class Pair, class T>
Pair& read_scale(Pair& out, const std::string& text, const Pair& default_value)
{
    std::vector<std::string> tokens;
    const std::size_t count = SplitString(tokens, text, number_separators);
    // Unlike read_pair, one number is enough and fills both parts, so "2" gives (2, 2); three or
    // more use the first two.
    if (count == 0)
        out = default_value;
    else if (count == 1)
        out = Pair(to_number<T>(tokens[0]), to_number<T>(tokens[0]));
    else
        out = Pair(to_number<T>(tokens[0]), to_number<T>(tokens[1]));
    return out;
}

template <class T>
core::rect2<T>& read_edges(core::rect2<T>& out, const std::string& text, bool from_xywh)
{
    T n[4];
    // Fewer than four numbers give rect2<T>::zero, with no caller default. With from_xywh false
    // the four numbers go to the rect2 constructor in order, otherwise through rect2::from_xywh.
    if (!read_numbers(text, n))
        out = core::rect2<T>::zero;
    else
        out = from_xywh ? core::rect2<T>::from_xywh(n[0], n[1], n[2], n[3]) : core::rect2<T>(n[0], n[1], n[2], n[3]);
    return out;
}

} // namespace

std::size_t SplitString(std::vector<std::string>& out, const std::string& text, const std::string& separators)
{
    // out is cleared first, so the result reflects this text alone: "a,,b " gives {"a", "b"} and
    // returns 2.
    out.clear();
    std::string current;
    for (const char c : text) {
        if (separators.find(c) == std::string::npos) {
            current += c;
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            // A moved-from string is valid but unspecified, so it is cleared before collecting the
            // next token.
            current.clear();
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out.size();
}

core::vector2i& ParseScale2i(core::vector2i& out, const std::string& text, const core::vector2i& default_value)
{
    return read_scale<core::vector2i, int>(out, text, default_value);
}

core::vector2f& ParseScale2f(core::vector2f& out, const std::string& text, const core::vector2f& default_value)
{
    return read_scale<core::vector2f, float>(out, text, default_value);
}

core::size2i& ParseSize2i(core::size2i& out, const std::string& text, const core::size2i& default_value)
{
    return read_pair<core::size2i, int>(out, text, default_value);
}

core::size2f& ParseSize2f(core::size2f& out, const std::string& text, const core::size2f& default_value)
{
    return read_pair<core::size2f, float>(out, text, default_value);
}

core::point2i& ParsePoint2i(core::point2i& out, const std::string& text, const core::point2i& default_value)
{
    return read_pair<core::point2i, int>(out, text, default_value);
}

core::point2f& ParsePoint2f(core::point2f& out, const std::string& text, const core::point2f& default_value)
{
    return read_pair<core::point2f, float>(out, text, default_value);
}

core::vector2i& ParseVector2i(core::vector2i& out, const std::string& text, const core::vector2i& default_value)
{
    return read_pair<core::vector2i, int>(out, text, default_value);
}

core::vector2f& ParseVector2f(core::vector2f& out, const std::string& text, const core::vector2f& default_value)
{
    return read_pair<core::vector2f, float>(out, text, default_value);
}

core::vector2f& ParseMargin2f(const std::string& text, core::vector2f& out)
{
    // Text comes first here, and the fallback is always the zero vector.
    return read_pair<core::vector2f, float>(out, text, core::vector2f::zero);
}

core::rect2i& ParseEdges2i(core::rect2i& out, const std::string& text)
{
    return read_edges(out, text, false);
}

core::rect2f& ParseEdges2f(core::rect2f& out, const std::string& text)
{
    return read_edges(out, text, false);
}

core::rect2i& ParseRect2i(core::rect2i& out, const std::string& text)
{
    return read_edges(out, text, true);
}

core::rect2f& ParseRect2f(core::rect2f& out, const std::string& text)
{
    return read_edges(out, text, true);
}

int ParseAlign(const std::string& text, int default_value)
{
    // Only empty text gets the caller's default; a word not in the table falls through to
    // align_left.
    if (text.empty())
        return default_value;
    static const struct {
        const char* upper;
        const char* lower;
        int value;
    } words[] = {
        {"LEFT", "left", align_left},       {"TOP", "top", align_top},          {"CENTER", "center", align_center},
        {"RIGHT", "right", align_right},    {"BOTTOM", "bottom", align_bottom},
    };
    for (const auto& word : words) {
        // Matching is exact: all upper or all lower case.
        if (text == word.upper || text == word.lower)
            return word.value;
    }
    return align_left;
}

AnimationFlags ParseAniMode(const std::string& text)
{
    static const struct {
        const char* word;
        AnimationFlags set;
        AnimationFlags clear;
    } words[] = {
        {"BACKWARD", ani_backward, 0},
        {"PINGPONG", ani_pingpong, 0},
        {"FINITELOOP", ani_finite_loop, ani_loop},
        {"LOOP", ani_loop, ani_finite_loop},
        {"FIXEDSTART", ani_fixed_start, ani_random_start},
        {"RANDOMSTART", ani_random_start, ani_fixed_start},
        {"AUTOSTART", ani_autostart, 0},
    };
    // The pipe is a separator here as well, so "LOOP|AUTOSTART" and "LOOP, AUTOSTART" read alike;
    // empty text gives 0.
    std::vector<std::string> tokens;
    SplitString(tokens, text, " ,|");
    AnimationFlags flags = 0;
    for (const std::string& token : tokens) {
        for (const auto& word : words) {
            if (token == word.word)
                flags = (flags & ~word.clear) | word.set;
        }
    }
    return flags;
}

} // namespace velmo
