/*
 * Reads a level file, or a saved board in play, into a LevelDesc and writes one back out as text.
 * ReadLevelText runs a small XML reader over the whole text and builds an element tree. It then
 * pulls the Settings, Puzzles and Field parts out of that tree through attribute helpers that fall
 * back to defaults when a value is missing or unreadable. WriteLevelText writes the same elements
 * in the classic locale and leaves out values that equal the reader's defaults, so a written level
 * reads back to the same values.
 */
#include "scenes/game/gamefield/level_file.h"

#include <charconv>
#include <cstdint>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Elements deeper than this are not levels; the limit keeps the reader's
// stack small whatever it is given.
constexpr std::size_t max_depth = 32;

// One parsed element; children keep document order, and attribute values are already unescaped.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Element> children;

    // Linear search that returns the first attribute with this key, so a repeated attribute reads
    // as its first value; null when absent.
    const std::string* Attribute(std::string_view key) const
    {
        for (const auto& attribute : attributes)
            if (attribute.first == key)
                return &attribute.second;
        return nullptr;
    }
    // The first child with this name, or null; a second "Ball" or "Tile" in a cell is never looked
    // at.
    const Element* Child(std::string_view key) const
    {
        for (const Element& child : children)
            if (child.name == key)
                return &child;
        return nullptr;
    }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A name runs until a blank, quote, '=', '/', '<' or '>', so names are not checked against XML's
// name rules.
bool IsNameChar(char c) { return !IsBlank(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\''; }

// A small XML reader: elements and attributes; the declaration, comments,
// processing instructions, DOCTYPE, CDATA and text are passed over.
class Parser {
public:
    explicit Parser(std::string_view text) : _text(text) {}

    // Keeps a stack of open elements; a closed element is moved into its parent's children.
    // Parsing stops at the end of the first root element, so anything after it is never examined.
    bool Parse(Element& root, std::string& error)
    {
        std::vector<Element> open;
        bool have_root = false;
        while (_pos < _text.size()) {
            // Character data inside elements is skipped one byte at a time; only non-blank text
            // before the root, or after a closed element when no element is open, is an error.
            if (_text[_pos] != '<') {
                if (open.empty() && !IsBlank(_text[_pos]))
                    return Fail(error, "text outside the root element");
                ++_pos;
                continue;
            }
            // The longer "<!" forms must be tested before plain "<!", or a comment or CDATA would
            // be cut at its first '>'.
            if (Starts("<?")) {
                if (!SkipPast("?>"))
                    return Fail(error, "unterminated declaration");
            } else if (Starts("<!--")) {
                if (!SkipPast("-->"))
                    return Fail(error, "unterminated comment");
            } else if (Starts("<![CDATA[")) {
                if (!SkipPast("]]>"))
                    return Fail(error, "unterminated CDATA");
            } else if (Starts("<!")) {
                if (!SkipPast(">"))
                    return Fail(error, "unterminated DOCTYPE");
            } else if (Starts("</")) {
                _pos += 2;
                // A blank right after "</" gives an empty name, which never matches an open
                // element, so "</ Level>" fails.
                const std::string name = Name();
                SkipBlanks();
                if (open.empty() || name != open.back().name || !Take('>'))
                    return Fail(error, "mismatched end tag");
                Element done = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    root = std::move(done);
                    have_root = true;
                    break;
                }
                open.back().children.push_back(std::move(done));
            } else {
                ++_pos;
                Element element;
                element.name = Name();
                if (element.name.empty())
                    return Fail(error, "element without a name");
                bool closed = false;
                if (!Attributes(element, closed))
                    return Fail(error, "malformed start tag");
                // A self-closed root such as "<Level/>" ends the parse at once as the whole
                // document.
                if (closed) {
                    if (open.empty()) {
                        root = std::move(element);
                        have_root = true;
                        break;
                    }
                    open.back().children.push_back(std::move(element));
                } else {
                    // Only elements that stay open count toward the depth, so self-closed leaves
                    // may sit one level below the limit.
                    if (open.size() >= max_depth)
                        return Fail(error, "elements nested too deep");
                    open.push_back(std::move(element));
                }
            }
        }
        // Reaching the end with elements still open, or with none ever opened, fails.
        if (!have_root)
            return Fail(error, open.empty() ? "no root element" : "unterminated element");
        return true;
    }

private:
    static bool Fail(std::string& error, const char* why)
    {
        error = why;
        return false;
    }
    // substr clamps at the text's end, so a prefix that runs past the end simply does not match.
    bool Starts(std::string_view prefix) const { return _text.substr(_pos, prefix.size()) == prefix; }
    bool SkipPast(std::string_view end)
    {
        const std::size_t found = _text.find(end, _pos);
        if (found == std::string_view::npos)
            return false;
        _pos = found + end.size();
        return true;
    }
    void SkipBlanks()
    {
        while (_pos < _text.size() && IsBlank(_text[_pos]))
            ++_pos;
    }
    bool Take(char c)
    {
        if (_pos < _text.size() && _text[_pos] == c) {
            ++_pos;
            return true;
        }
        return false;
    }
    std::string Name()
    {
        const std::size_t start = _pos;
        while (_pos < _text.size() && IsNameChar(_text[_pos]))
            ++_pos;
        return std::string(_text.substr(start, _pos - start));
    }
    // Reads key="value" pairs up to '>' or "/>"; blanks are allowed around '=', so key = "v" reads
    // like key="v".
    bool Attributes(Element& element, bool& closed)
    {
        for (;;) {
            SkipBlanks();
            if (Take('>'))
                return true;
            if (Take('/')) {
                closed = true;
                // The '/' must be directly followed by '>'; "/ >" is a malformed tag.
                return Take('>');
            }
            std::string key = Name();
            if (key.empty())
                return false;
            SkipBlanks();
            if (!Take('='))
                return false;
            SkipBlanks();
            if (_pos >= _text.size() || (_text[_pos] != '"' && _text[_pos] != '\''))
                return false;
            const char quote = _text[_pos++];
            // The value ends at the next quote of the same kind, so a value in double quotes may
            // hold single quotes and the reverse.
            const std::size_t end = _text.find(quote, _pos);
            if (end == std::string_view::npos)
                return false;
            element.attributes.emplace_back(std::move(key), Unescape(_text.substr(_pos, end - _pos)));
            _pos = end + 1;
        }
    }
    // Only the five named entities are replaced; numeric references such as "&#38;" and unknown
    // ones are kept as written.
    static std::string Unescape(std::string_view raw)
    {
        static const std::pair<std::string_view, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size();) {
            bool replaced = false;
            if (raw[i] == '&') {
                for (const auto& entity : entities) {
                    if (raw.substr(i, entity.first.size()) == entity.first) {
                        out += entity.second;
                        i += entity.first.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                out += raw[i++];
        }
        return out;
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Decimal, or hexadecimal when the text holds an x; the default when no
// number leads the text.
std::int64_t ToInt(std::string_view text, std::int64_t fallback)
{
    text = Trim(text);
    int base = 10;
    const std::size_t x = text.find_first_of("xX");
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (x != std::string_view::npos) {
        base = 16;
        // The x is searched for again because removing the sign moved every position by one.
        text = text.substr(text.find_first_of("xX") + 1);
    }
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (result.ec == std::errc::invalid_argument)
        return fallback;
    // Negation is done in unsigned arithmetic and then converted, so the magnitude is taken as
    // parsed without a signed overflow.
    return static_cast<std::int64_t>(negative ? ~value + 1 : value);
}

float ToFloat(std::string_view text, float fallback)
{
    text = Trim(text);
    // from_chars does not accept a leading '+', so it is removed here; the parse ignores the
    // locale, matching the classic-locale output of the writer.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return fallback;
    return result.ec == std::errc::result_out_of_range ? fallback : value;
}

bool ToBool(std::string_view text)
{
    // "true" or "TRUE" anywhere in the text counts; anything else is true only when it reads as a
    // nonzero number, so "1" and "0x1" are true and "yes" is false.
    if (text.find("true") != std::string_view::npos || text.find("TRUE") != std::string_view::npos)
        return true;
    return ToInt(text, 0) != 0;
}

// Items split at blanks and commas, empty ones dropped.
std::vector<std::string_view> Items(std::string_view text)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsBlank(text[i]) || text[i] == ',') {
            if (i > start)
                items.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

std::int64_t GetInt(const Element* element, std::string_view key, std::int64_t fallback)
{
    const std::string* value = element != nullptr ? element->Attribute(key) : nullptr;
    return value != nullptr ? ToInt(*value, fallback) : fallback;
}

int GetSmallInt(const Element* element, std::string_view key, int fallback)
{
    const std::int64_t value = GetInt(element, key, fallback);
    // A value outside the 32-bit range gives the fallback instead of a truncated number.
    return value < INT32_MIN || value > INT32_MAX ? fallback : static_cast<int>(value);
}

float GetFloat(const Element* element, std::string_view key, float fallback)
{
    const std::string* value = element != nullptr ? element->Attribute(key) : nullptr;
    return value != nullptr ? ToFloat(*value, fallback) : fallback;
}

bool GetBool(const Element* element, std::string_view key)
{
    const std::string* value = element != nullptr ? element->Attribute(key) : nullptr;
    return value != nullptr && ToBool(*value);
}

// Each value starts from what is already in out, so a missing Settings element or attribute keeps
// the defaults (allow_ball_types stays 4). A null settings pointer is handled by every helper.
void ReadSettings(const Element* settings, LevelSettingsDesc& out)
{
    out.play_time = GetFloat(settings, "play_time", out.play_time);
    out.allow_ball_types = GetInt(settings, "allow_ball_types", out.allow_ball_types);
    // The offset is two numbers split by blanks or commas; a missing second number leaves y
    // unchanged.
    if (const std::string* offset = settings != nullptr ? settings->Attribute("start_level_emitter_offset") : nullptr) {
        const std::vector<std::string_view> items = Items(*offset);
        if (!items.empty())
            out.start_level_emitter_offset.x = ToFloat(items[0], 0.0f);
        if (items.size() > 1)
            out.start_level_emitter_offset.y = ToFloat(items[1], 0.0f);
    }
    if (const std::string* types = settings != nullptr ? settings->Attribute("use_ball_types") : nullptr)
        for (std::string_view item : Items(*types))
            out.use_ball_types.push_back(ToInt(item, 0));
    out.puzzle_ball_power = GetInt(settings, "puzzle_ball_power", out.puzzle_ball_power);
    out.puzzle_ball_probability = GetFloat(settings, "puzzle_ball_probability", out.puzzle_ball_probability);
    out.puzzle_ball_probability_at_start =
        GetFloat(settings, "puzzle_ball_probability_at_start", out.puzzle_ball_probability_at_start);
}

// A cell's missing coordinates read as 0; a missing Ball or Tile child reaches the getters as null
// and reads every default.
CellDesc ReadCell(const Element& cell)
{
    CellDesc out;
    out.x = GetSmallInt(&cell, "x", 0);
    out.y = GetSmallInt(&cell, "y", 0);
    const Element* ball = cell.Child("Ball");
    out.ball.active = GetBool(ball, "active");
    out.ball.disable = GetBool(ball, "disable");
    out.ball.generator = GetBool(ball, "generator");
    out.ball.freeze = GetInt(ball, "freeze", 0);
    out.ball.type = GetInt(ball, "type", -1);
    out.ball.lock = GetInt(ball, "lock", 0);
    const Element* tile = cell.Child("Tile");
    out.tile.type = GetInt(tile, "type", 0);
    out.tile.angle = GetFloat(tile, "angle", 0.0f);
    out.tile.puzzle_count = GetInt(tile, "puzzle_count", 0);
    return out;
}

// Writes "name="value" " in the classic locale.
class AttributeWriter {
public:
    // The classic locale keeps '.' as the decimal mark and leaves out digit grouping whatever the
    // global locale is, so the reader's from_chars can parse the numbers.
    AttributeWriter() { _out.imbue(std::locale::classic()); }

    // Each attribute ends with a space, so calls can be chained without their own separators.
    template <class T>
    AttributeWriter& Attr(const char* name, const T& value)
    {
        _out << name << "=\"" << value << "\" ";
        return *this;
    }
    AttributeWriter& Text(std::string_view text)
    {
        _out << text;
        return *this;
    }
    // Gives raw access for values that hold several numbers, which Attr cannot write.
    std::ostringstream& Stream() { return _out; }
    std::string Result() const { return _out.str(); }

private:
    std::ostringstream _out;
};

} // namespace

// out is reset first, so on any failure the caller gets an empty LevelDesc; on success it gets the
// level built in a local copy and moved in.
bool ReadLevelText(std::string_view text, LevelDesc& out, std::string& error)
{
    out = LevelDesc{};
    Element root;
    // The root is fully parsed before any check on its name, so a parse error is reported ahead of
    // "no Level root".
    if (!Parser(text).Parse(root, error))
        return false;
    if (root.name != "Level") {
        error = "no Level root";
        return false;
    }
    const Element* field = root.Child("Field");
    if (field == nullptr) {
        error = "no Field element";
        return false;
    }
    LevelDesc level;
    ReadSettings(root.Child("Settings"), level.settings);
    if (const Element* puzzles = root.Child("Puzzles"))
        for (const Element& puzzle : puzzles->children)
            if (puzzle.name == "Puzzle")
                level.puzzles.push_back({GetSmallInt(&puzzle, "tile", 0), GetFloat(&puzzle, "angle", 0.0f)});
    level.width = GetSmallInt(field, "width", 0);
    level.height = GetSmallInt(field, "height", 0);
    level.pos_x = GetFloat(field, "pos_x", 0.0f);
    level.pos_y = GetFloat(field, "pos_y", 0.0f);
    // A side below 3 or above max_level_side fails with the size in the message, for example
    // "field of 2 x 5 cells"; a missing width reads as 0 and fails here.
    if (level.width < 3 || level.height < 3 || level.width > max_level_side || level.height > max_level_side) {
        error = "field of " + std::to_string(level.width) + " x " + std::to_string(level.height) + " cells";
        return false;
    }
    // Children other than "Cell" are ignored, and cells are kept even when their coordinates fall
    // outside width and height.
    for (const Element& cell : field->children)
        if (cell.name == "Cell")
            level.cells.push_back(ReadCell(cell));
    out = std::move(level);
    return true;
}

std::string WriteLevelText(const LevelDesc& level)
{
    AttributeWriter w;
    const LevelSettingsDesc& s = level.settings;
    w.Text("<?xml version=\"1.0\" ?>\n<Level>\n<Settings ");
    w.Attr("play_time", s.play_time).Attr("allow_ball_types", s.allow_ball_types);
    // The spaces around '=' here are read back because the reader skips blanks on both sides of
    // '='.
    w.Stream() << "start_level_emitter_offset = \"" << s.start_level_emitter_offset.x << ' '
               << s.start_level_emitter_offset.y << "\" ";
    w.Text("use_ball_types=\"");
    for (std::int64_t type : s.use_ball_types)
        w.Stream() << type << ' ';
    w.Text("\" ");
    w.Attr("puzzle_ball_power", s.puzzle_ball_power)
        .Attr("puzzle_ball_probability", s.puzzle_ball_probability)
        .Attr("puzzle_ball_probability_at_start", s.puzzle_ball_probability_at_start);
    w.Text("/>\n<Puzzles>\n");
    for (const LevelPuzzleDesc& puzzle : level.puzzles) {
        w.Text("<Puzzle ").Attr("tile", puzzle.tile).Attr("angle", puzzle.angle).Text("/>\n");
    }
    w.Text("</Puzzles>\n<Field ");
    w.Attr("width", level.width).Attr("height", level.height).Attr("pos_x", level.pos_x).Attr("pos_y", level.pos_y);
    w.Text(">\n");
    for (const CellDesc& cell : level.cells) {
        w.Text("<Cell ").Attr("x", cell.x).Attr("y", cell.y).Text(">\n");
        w.Text("<Tile ").Attr("type", cell.tile.type);
        // An angle of 0 and a puzzle count of 0 are left out because the reader defaults both to
        // 0.
        if (cell.tile.angle != 0.0f)
            w.Attr("angle", cell.tile.angle);
        if (cell.tile.puzzle_count != 0)
            w.Attr("puzzle_count", cell.tile.puzzle_count);
        w.Text("/>\n<Ball ");
        const BallDesc& ball = cell.ball;
        // A type of -1 is left out because the reader defaults a missing type to -1.
        if (ball.type != -1)
            w.Attr("type", ball.type);
        // Flags are written as 1, which ToBool reads as true through ToInt.
        if (ball.generator)
            w.Attr("generator", 1);
        if (ball.active) {
            w.Attr("active", 1);
            // disable is written only together with active, so a disabled ball that is not active
            // reads back with disable false.
            if (ball.disable)
                w.Attr("disable", 1);
        }
        if (ball.freeze != 0)
            w.Attr("freeze", ball.freeze);
        // lock is written only for a ball with a type, so a lock on a cell without a type reads
        // back as 0.
        if (ball.type != -1 && ball.lock != 0)
            w.Attr("lock", ball.lock);
        // Every cell gets both a Tile and a Ball element, even when the Ball has no attributes.
        w.Text(" /> </Cell>\n");
    }
    w.Text("</Field>\n</Level>");
    return w.Result();
}
