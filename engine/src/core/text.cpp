// Formatting, path normalisation and number conversions.
#include "core/text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/param.h"
#include "core/ustring.h"

namespace velmo::core {

const std::string empty_string;

namespace {
text_error_sink g_error_sink = nullptr;
} // namespace

// Returns the sink it replaces so a caller can put it back; a null sink silences the errors.
text_error_sink set_text_error_sink(text_error_sink sink)
{
    const text_error_sink previous = g_error_sink;
    g_error_sink = sink;
    return previous;
}

// Output past 254 characters is cut off; a null format gives an empty string.
std::string format_string(const char* format, ...)
{
    char buffer[256] = {};
    if (format == nullptr)
        return std::string();
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, 255, format, args);
    va_end(args);
    buffer[255] = '\0';
    return std::string(buffer);
}

namespace {

enum class conversion { integer, real, text };

// Label formats come from locale files, so a format whose conversions do not
// match the params must not reach snprintf as it stands.  This rewrites the
// format without length modifiers and records what each of the (at most two)
// conversions takes; each param is then converted to that kind.  '*' widths,
// positional arguments, %n and %p, and more conversions than params are
// refused.
bool prepare_format(const char* format, std::size_t param_count, std::string& clean, conversion kinds[2],
                    std::size_t& count)
{
    // After the '%', flags, width digits and precision are copied as they stand.
    static const char flag_chars[] = "-+ #0'";
    static const char length_chars[] = "hlLqjzt";
    count = 0;
    clean.clear();
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            clean += *p++;
            continue;
        }
        clean += *p++;
        // %% stays a literal percent and takes no param.
        if (*p == '%') {
            clean += *p++;
            continue;
        }
        while (*p != '\0' && std::strchr(flag_chars, *p) != nullptr)
            clean += *p++;
        while (*p >= '0' && *p <= '9')
            clean += *p++;
        if (*p == '.') {
            clean += *p++;
            while (*p >= '0' && *p <= '9')
                clean += *p++;
        }
        // Length modifiers are dropped because each argument is passed as int, double or const
        // char*; "%5.2lf" becomes "%5.2f".
        while (*p != '\0' && std::strchr(length_chars, *p) != nullptr)
            ++p;
        // A '%' at the end, or one conversion more than there are params, refuses the format;
        // fewer conversions than params are allowed.
        if (*p == '\0' || count == param_count)
            return false;
        const char c = *p++;
        // A '*' width or a positional '$' reaches this point as the conversion letter and is
        // refused below, as are n and p.
        if (std::strchr("diouxXc", c) != nullptr)
            kinds[count] = conversion::integer;
        else if (std::strchr("eEfFgGaA", c) != nullptr)
            kinds[count] = conversion::real;
        else if (c == 's')
            kinds[count] = conversion::text;
        else
            return false;
        ++count;
        clean += c;
    }
    return true;
}

// Leaves an empty string in the buffer, reports through the sink if one is set, and returns 0 as
// the length.
int refuse(char* buffer, std::size_t size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    if (g_error_sink != nullptr)
        g_error_sink("Error: parametric snprinf invalid argument(s).");
    return 0;
}

// Refuses a param whose type tag is outside the range from empty_type to string_type.
bool known_type(const param& p)
{
    return p.type() >= param::empty_type && p.type() <= param::string_type;
}

// Calls next with p converted to the kind its conversion takes.
template <class Next>
int with_argument(conversion kind, const param& p, Next&& next)
{
    switch (kind) {
    case conversion::real:
        return next(static_cast<double>(p.as_float()));
    case conversion::text:
        return next(p.as_string().c_str());
    default:
        return next(static_cast<int>(p.as_int()));
    }
}

int format_params(char* buffer, std::size_t size, const char* format, const param& p1, const param& p2,
                  std::size_t param_count)
{
    std::string clean;
    // An unused second kind stays integer, so the extra argument is an int that snprintf ignores.
    conversion kinds[2] = {conversion::integer, conversion::integer};
    std::size_t count = 0;
    if (format == nullptr || !prepare_format(format, param_count, clean, kinds, count))
        return refuse(buffer, size);
    const char* f = clean.c_str();
    // The nested generic lambdas instantiate every pairing of int, double and const char*, so each
    // argument reaches snprintf as the C type its conversion reads.
    return with_argument(kinds[0], p1, [&](auto a1) {
        return with_argument(kinds[1], p2, [&](auto a2) { return std::snprintf(buffer, size, f, a1, a2); });
    });
}

} // namespace

int parametric_snprintf(char* buffer, std::size_t size, const char* format, const param& p1)
{
    if (!known_type(p1))
        return refuse(buffer, size);
    // The one-param form pads with empty_param() and allows only one conversion.
    return format_params(buffer, size, format, p1, empty_param(), 1);
}

int parametric_snprintf(char* buffer, std::size_t size, const char* format, const param& p1, const param& p2)
{
    if (!known_type(p1) || !known_type(p2))
        return refuse(buffer, size);
    return format_params(buffer, size, format, p1, p2, 2);
}

// Turns backslashes into '/', collapses runs of separators into one and lowercases the rest;
// Data\Maps//A.TXT becomes data/maps/a.txt.
void normalize_path(std::string& path)
{
    std::size_t i = 0;
    // Index 0 is skipped when it is '/', so a leading //host keeps both slashes.
    if (!path.empty() && path[0] == '/')
        i = 1;
    bool after_separator = false;
    while (i < path.size()) {
        char& c = path[i];
        if (c == '\\')
            c = '/';
        if (c == '/') {
            if (after_separator) {
                path.erase(i, 1);
                continue;
            }
            after_separator = true;
        } else {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            after_separator = false;
        }
        ++i;
    }
}

std::string to_string(long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    return buffer;
}

std::string to_string(unsigned long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lu", value);
    return buffer;
}

int parse_hex(const char* text)
{
    unsigned value = 0;
    // sscanf's %x accepts an optional 0x prefix and stops at the first non-hex character; null or
    // unparsable text gives 0, the same as the text 0.
    if (text == nullptr || std::sscanf(text, "%x", &value) != 1)
        return 0;
    // The unsigned value is converted to int, so one with the top bit set comes back negative.
    return static_cast<int>(value);
}

int parse_hex(const std::string& text)
{
    return parse_hex(text.c_str());
}

namespace {

// The code points of [p, end).
std::size_t count_chars(const char* p, const char* end)
{
    // Each malformed byte counts as one character, since utf8_step moves at least one byte while p
    // < end.
    std::size_t count = 0;
    for (; p < end; p += utf8_step(p, end))
        ++count;
    return count;
}

// Appends a word longer than a line as lines of their own, each broken after
// the last '/' that fits, or where the line is full.
void append_long_word(std::string& out, const char* p, const char* end, std::size_t columns)
{
    // With columns 5, aaa/bbbbbb becomes the lines aaa/, bbbbb and b.
    while (p < end) {
        const char* cut = p;
        const char* after_slash = nullptr;
        for (std::size_t n = 0; cut < end && n < columns; ++n) {
            const bool slash = *cut == '/';
            cut += utf8_step(cut, end);
            if (slash)
                after_slash = cut;
        }
        // Breaking after a '/' only happens when the word doesn't end within this line.
        if (cut < end && after_slash != nullptr)
            cut = after_slash;
        // Starts a fresh line unless out is empty or already ends one.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out.append(p, cut);
        p = cut;
    }
}

void wrap_paragraph(std::string& out, const char* p, const char* end, std::size_t columns)
{
    std::size_t line = 0; // characters on the line being filled
    bool line_open = false;
    while (p < end) {
        // Only spaces separate words; runs of them collapse, and leading or trailing ones vanish.
        while (p < end && *p == ' ')
            ++p;
        const char* word_end = p;
        while (word_end < end && *word_end != ' ')
            ++word_end;
        if (p == word_end)
            break;
        const std::size_t length = count_chars(p, word_end);
        // A word wider than the line gets lines of its own, and the next word starts a new line.
        if (length > columns) {
            append_long_word(out, p, word_end, columns);
            line_open = false;
            line = 0;
        } else if (line_open && line + 1 + length <= columns) {
            out += ' ';
            out.append(p, word_end);
            line += 1 + length;
        } else {
            if (line_open || (!out.empty() && out.back() != '\n'))
                out += '\n';
            out.append(p, word_end);
            line = length;
            line_open = true;
        }
        p = word_end;
    }
}

} // namespace

std::string wrap_lines(const std::string& text, std::size_t columns)
{
    // Zero columns turns wrapping off.
    if (columns == 0)
        return text;
    std::string out;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (bool first = true;; first = false) {
        // Each '\n' ends a paragraph that wraps on its own; empty lines and a trailing newline
        // survive as empty paragraphs.
        const char* const line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const paragraph_end = line_end != nullptr ? line_end : end;
        std::string paragraph;
        wrap_paragraph(paragraph, p, paragraph_end, columns);
        if (!first)
            out += '\n';
        out += paragraph;
        if (line_end == nullptr)
            break;
        p = line_end + 1;
    }
    return out;
}

} // namespace velmo::core
