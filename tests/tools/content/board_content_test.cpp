// The board's content as the build makes and packs it: the field texture of
// tools/content/make_field.py and the scroll's border pieces of
// make_meshes.py with the sprites of Settings/graphics.xml cut from them,
// every picture the four field-object scripts name, the gems told
// apart by their outlines alone; and the level files of make_levels.py
// (their packing is checked with the game's settings).
// Both generators give the same bytes every run and refuse content that
// breaks their rules, naming what is wrong.
#include "package_fixture.h"
#include "generator_run.h"

#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// The pictures of the board's cells, and the border pieces of the board's
// shape on the scroll it unrolls from.
const char* const board_textures[] = {"Textures/Game/field.png", "Meshes/board_scroll_border.png"};

struct Cut {
    int x, y, w, h;
    std::size_t picture; // in board_textures
};

class BoardContentTest : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        if (HasFatalFailure())
            return;
        CXmlFile script;
        ASSERT_TRUE(script.Open("Settings/graphics.xml"));
        const CXmlNodeList textures = script.SelectNodes("/ResourceScript/Texture");
        for (unsigned t = 0; t < textures.GetCount(); ++t) {
            const CXmlNode texture = textures.GetNode(t);
            const CXmlNodeList sprites = texture.SelectNodes("Sprite");
            for (unsigned s = 0; sprites.IsValid() && s < sprites.GetCount(); ++s) {
                const std::string alias = sprites.GetNode(s).GetString("alias", "");
                declared_.insert(alias);
                for (std::size_t p = 0; p < std::size(board_textures); ++p)
                    if (texture.GetString("file", "") == board_textures[p]) {
                        const core::rect2f r = sprites.GetNode(s).GetRect2f("rect", core::rect2f());
                        field_[alias] = {int(r.left), int(r.top), int(r.right), int(r.bottom), p};
                    }
            }
        }
        for (std::size_t p = 0; p < std::size(board_textures); ++p) {
            core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(board_textures[p]);
            ASSERT_TRUE(stream) << board_textures[p];
            png_[p] = stream_bytes(*stream);
            ASSERT_TRUE(picture_[p].LoadFromMemory(png_[p].data(), static_cast<long>(png_[p].size())))
                << board_textures[p];
        }
    }

    // Texels of a sprite at least `alpha` opaque: (column, row) inside its cut.
    std::set<std::pair<int, int>> Ink(const std::string& alias, int alpha) const
    {
        std::set<std::pair<int, int>> ink;
        const Cut& c = field_.at(alias);
        const CBitmapIO& picture = picture_[c.picture];
        for (int y = c.y; y < c.h; ++y)
            for (int x = c.x; x < c.w; ++x)
                if (picture.GetPixels()[std::size_t(y) * picture.GetStride() + std::size_t(x) * 4 + 3] >= alpha)
                    ink.insert({x - c.x, y - c.y});
        return ink;
    }

    std::set<std::string> declared_;
    std::map<std::string, Cut> field_; // alias -> left, top, right, bottom
    bytes png_[std::size(board_textures)];
    CBitmapIO picture_[std::size(board_textures)];
};

TEST_F(BoardContentTest, EveryPictureTheFieldScriptsNameIsDrawn)
{
    const char* const scripts[][2] = {{"Settings/Scenes/Game/field_balls.xml", "/Balls/Ball"},
                                      {"Settings/Scenes/Game/field_tiles.xml", "/Tiles/Tile"},
                                      {"Settings/Scenes/Game/field_locks.xml", "/Locks/Lock"},
                                      {"Settings/Scenes/Game/field_freezes.xml", "/Freezes/Freeze"}};
    std::set<std::string> named;
    for (const auto& [file, items] : scripts) {
        CXmlFile script;
        ASSERT_TRUE(script.Open(file)) << file;
        const CXmlNodeList list = script.SelectNodes(items);
        ASSERT_GT(list.GetCount(), 0u) << file;
        for (unsigned i = 0; i < list.GetCount(); ++i) {
            const CXmlNode item = list.GetNode(i);
            named.insert(item.GetString("default_sprite", ""));
            const CXmlNodeList sprites = item.SelectNodes("State/Sprite");
            for (unsigned s = 0; sprites.IsValid() && s < sprites.GetCount(); ++s)
                named.insert(sprites.GetNode(s).GetString("alias", ""));
        }
    }
    for (const std::string& alias : named) {
        ASSERT_TRUE(field_.count(alias)) << "\"" << alias << "\" is not cut from the board's textures";
        const Cut& c = field_.at(alias);
        const CBitmapIO& picture = picture_[c.picture];
        EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.w <= picture.GetWidth() && c.h <= picture.GetHeight()) << alias;
        EXPECT_FALSE(Ink(alias, 1).empty()) << alias << " is blank";
    }
    // Every picture drawn is one the scripts show.
    for (const auto& cut : field_)
        EXPECT_TRUE(named.count(cut.first)) << cut.first << " is drawn but never shown";
}

// The gems differ in outline, not only in colour: any two differ in at
// least a tenth of their joined body (shadows left out).
TEST_F(BoardContentTest, EachGemHasItsOwnOutline)
{
    const char* const gems[] = {"chip_ruby", "chip_emerald", "chip_sapphire", "chip_topaz",
                                "chip_amethyst", "chip_pearl", "chip_amber"};
    for (std::size_t a = 0; a < 7; ++a) {
        const auto first = Ink(gems[a], 200);
        for (std::size_t b = a + 1; b < 7; ++b) {
            const auto second = Ink(gems[b], 200);
            std::size_t both = 0;
            for (const auto& texel : first)
                both += second.count(texel);
            const double joined = double(first.size() + second.size() - both);
            EXPECT_LT(double(both) / joined, 0.9) << gems[a] << " and " << gems[b] << " look alike in outline";
        }
    }
}

// A texel of a sprite, straight RGBA.
struct Texel {
    int r, g, b, a;
};

class BoardColoursTest : public BoardContentTest {
protected:
    Texel At(const std::string& alias, int x, int y) const
    {
        const Cut& c = field_.at(alias);
        const CBitmapIO& picture = picture_[c.picture];
        const unsigned char* p =
            picture.GetPixels() + std::size_t(c.y + y) * picture.GetStride() + std::size_t(c.x + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The mean colour of the texels at least `alpha` opaque within `radius`
    // of the sprite's middle.
    std::array<double, 3> Mean(const std::string& alias, double radius, int alpha = 200) const
    {
        const Cut& c = field_.at(alias);
        const int w = c.w - c.x, h = c.h - c.y;
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Texel t = At(alias, x, y);
                if (t.a < alpha || std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) > radius)
                    continue;
                sum[0] += t.r;
                sum[1] += t.g;
                sum[2] += t.b;
                ++n;
            }
        for (double& v : sum)
            v /= std::max(n, 1);
        return sum;
    }
    // The share of the points on a circle of `radius` round the sprite's
    // middle that are opaque and gold (warm, yellow-orange metal).
    double GoldRing(const std::string& alias, double radius) const
    {
        const Cut& c = field_.at(alias);
        const int w = c.w - c.x, h = c.h - c.y;
        int gold = 0;
        const int samples = 72;
        for (int k = 0; k < samples; ++k) {
            const double angle = 2.0 * 3.14159265358979 * k / samples;
            const int x = int(w / 2.0 + std::cos(angle) * radius), y = int(h / 2.0 + std::sin(angle) * radius);
            const Texel t = At(alias, x, y);
            gold += t.a >= 200 && t.r >= 120 && t.g >= 0.45 * t.r && t.b <= 0.75 * t.g && t.r - t.b >= 60;
        }
        return double(gold) / samples;
    }
};

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

const char* const gem_chips[] = {"chip_ruby",     "chip_emerald", "chip_sapphire", "chip_topaz",
                                 "chip_amethyst", "chip_pearl",   "chip_amber"};
const char* const coin_chips[] = {"chip_bonus_hammer",    "chip_bonus_bomb",      "chip_bonus_fireball",
                                  "chip_bonus_time",      "chip_bonus_lightning", "chip_bonus_superbomb",
                                  "chip_bonus_mixer",     "chip_bonus_star"};

// A bonus coin is told from every gem by its shape and by its colour: a
// full disc ringed in gold (no gem is), and a middle far in colour from
// every gem's body (a purple coin among amethysts was hard to tell).
TEST_F(BoardColoursTest, CoinsDifferFromEveryGemInShapeAndColour)
{
    const double ring = 48 * 0.43 - 3.1; // inside the coin's milled teeth
    for (const char* coin : coin_chips) {
        SCOPED_TRACE(coin);
        ASSERT_TRUE(field_.count(coin));
        EXPECT_GE(GoldRing(coin, ring), 0.9) << "a coin is ringed in gold";
        const std::array<double, 3> middle = Mean(coin, 48 * 0.43 - 6.0);
        for (const char* gem : gem_chips) {
            ASSERT_TRUE(field_.count(gem));
            EXPECT_LT(GoldRing(gem, ring), 0.5) << gem << " looks ringed in gold like a coin";
            const std::array<double, 3> body = Mean(gem, 24.0);
            EXPECT_GE(Distance(middle, body), 40.0) << gem << " is coloured like the coin";
        }
    }
}

// Every gem and coin stands out from every plate it may sit on: its body
// is far in colour from the plate's middle round it (a topaz on a gold
// plate all but vanished).
TEST_F(BoardColoursTest, EveryChipStandsOutOnEveryPlate)
{
    for (const char* plate : {"tile_puzzle_gold", "tile_puzzle_silver", "tile_puzzle_bronze"}) {
        ASSERT_TRUE(field_.count(plate));
        // The plate's middle, between the chip's edge and the plate's frame.
        const Cut& c = field_.at(plate);
        const int w = c.w - c.x;
        std::array<double, 3> ground{};
        int n = 0;
        for (int y = 8; y < w - 8; ++y)
            for (int x = 8; x < w - 8; ++x) {
                const double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - w / 2.0);
                if (d < 20.0)
                    continue;
                const Texel t = At(plate, x, y);
                ground[0] += t.r;
                ground[1] += t.g;
                ground[2] += t.b;
                ++n;
            }
        ASSERT_GT(n, 0);
        for (double& v : ground)
            v /= n;
        for (const char* gem : gem_chips)
            EXPECT_GE(Distance(Mean(gem, 24.0), ground), 60.0) << gem << " on " << plate;
    }
}

// The text with the first `what` replaced; unchanged (and the case then
// fails on its message) when `what` is not in it.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(BoardGenerators, SameBytesEveryRunAndAsTheBuild)
{
    const std::string sheet = VELMO_CONTENT_GEN_DIR "/../screenshots/field_art.png";
    EXPECT_FALSE(SameBytesEveryRun("make_field.py", "field", " --sheet " + quoted(sheet)).empty());
    EXPECT_EQ(SameBytesEveryRun("make_levels.py", "levels").size(), 121u) << "120 levels and the empty one";
    EXPECT_TRUE(fs::exists(sheet)) << "the contact sheet for looking at";
}

// The field generator draws where the graphics script cuts.
TEST(BoardGenerators, FieldRefusesAScriptThatCutsElsewhere)
{
    const std::string ruby = R"(<Sprite alias="chip_ruby" rect="0, 0, 48, 48" hot_spot="24, 24"/>)";
    const struct {
        const char* name;
        std::string replacement;
        const char* message;
    } cases[] = {
        {"moved", R"(<Sprite alias="chip_ruby" rect="1, 0, 48, 48" hot_spot="24, 24"/>)", "chip_ruby"},
        {"off centre", R"(<Sprite alias="chip_ruby" rect="0, 0, 48, 48" hot_spot="0, 0"/>)", "chip_ruby"},
        {"missing", "", "chip_ruby"},
        {"not drawn", ruby + R"(<Sprite alias="chip_coal" rect="0, 0, 48, 48" hot_spot="24, 24"/>)", "chip_coal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectScriptRefused("make_field.py", ruby, c.replacement, c.message);
    }
}

// A level that breaks a rule the board relies on is refused, naming the
// rule; the generator holds its own levels to the same check.
TEST(BoardGenerators, LevelsThatBreakTheRulesAreRefused)
{
    const std::string head = R"(<Level><Settings play_time="90" allow_ball_types="4"/>
        <Puzzles><Puzzle tile="10"/></Puzzles><Field width="3" height="3">)";
    // A 3 x 3 board, generators on top, one puzzle layer in the middle.
    const auto board = [&](const std::string& change_middle, const std::string& extra = "") {
        std::string cells;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool middle = x == 1 && y == 1;
                cells += "<Cell x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\">" +
                         (middle ? change_middle : std::string("<Tile type=\"1\"/>")) + "<Ball active=\"1\"" +
                         (y == 0 ? " generator=\"1\"" : "") + "/></Cell>";
            }
        return head + cells + extra + "</Field></Level>";
    };
    const std::string good_middle = R"(<Tile type="1" puzzle_count="1"/>)";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"a sound level", "level_1.xml", board(good_middle), ""},
        {"no puzzle layer", "level_1.xml", board(R"(<Tile type="1"/>)"), "no puzzle layer"},
        {"the empty level needs none", "level_empty.xml", board(R"(<Tile type="1"/>)"), ""},
        {"a puzzle layer of the base tile", "level_1.xml", board(R"(<Tile type="10" puzzle_count="1"/>)"),
         "is its base tile 10"},
        {"more layers than the list", "level_1.xml", board(R"(<Tile type="1" puzzle_count="2"/>)"),
         "has 2 puzzle layers, the list 1"},
        {"a cell named twice", "level_1.xml",
         board(good_middle, R"(<Cell x="2" y="2"><Ball active="1"/></Cell>)"), "cell (2, 2) is named twice"},
        {"a column without a generator", "level_1.xml",
         ReplaceFirst(board(good_middle), R"(<Ball active="1" generator="1"/>)", R"(<Ball active="1"/>)"),
         "no generator above the cells of column 0"},
        {"a hole needs a generator below it", "level_1.xml",
         ReplaceFirst(ReplaceFirst(board(good_middle), "<Cell x=\"1\" y=\"1\">" + good_middle + "<Ball active=\"1\"/>",
                                   R"(<Cell x="1" y="1"><Tile type="1"/><Ball/>)"),
                      R"(<Cell x="0" y="2"><Tile type="1"/>)", "<Cell x=\"0\" y=\"2\">" + good_middle),
         "no generator above the cells of column 1 from row 2"},
        {"no play time", "level_1.xml", ReplaceFirst(board(good_middle), R"(play_time="90")", R"(play_time="0")"),
         "no play time"},
        {"ice over no gem", "level_1.xml",
         ReplaceFirst(board(good_middle), "<Cell x=\"1\" y=\"2\"><Tile type=\"1\"/><Ball active=\"1\"/>",
                      R"(<Cell x="1" y="2"><Tile type="1"/><Ball active="1" freeze="1"/>)"),
         "cell (1, 2) freezes no gem"},
        {"ice over a gem", "level_1.xml",
         ReplaceFirst(board(good_middle), "<Cell x=\"1\" y=\"2\"><Tile type=\"1\"/><Ball active=\"1\"/>",
                      R"(<Cell x="1" y="2"><Tile type="1"/><Ball type="2" active="1" freeze="2"/>)"),
         ""},
        {"not a level", "level_1.xml", "<Level><Settings/></Level>", "no Level with a Field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        write_file(folder / c.file, c.text);
        const RunResult run = run_generator("make_levels.py", VELMO_CONTENT_DIR, folder / "out",
                                            " --check " + quoted(folder / c.file));
        if (std::string(c.message).empty()) {
            EXPECT_EQ(run.status, 0) << run.errors;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST(BoardGenerators, ARecipeThatBreaksTheRulesStopsTheRun)
{
    const std::string recipe = ReadWholeFile(VELMO_CONTENT_DIR "/Recipes/levels.xml");
    const std::string settings = ReadWholeFile(VELMO_CONTENT_DIR "/Settings/Scenes/Game/game_settings.xml");
    struct Case {
        const char* name;
        std::string recipe;
        std::string settings;
        const char* message;
    };
    const Case cases[] = {
        {"a puzzle layer of a base tile", ReplaceFirst(recipe, R"(<Puzzle tile="10"/>)", R"(<Puzzle tile="1"/>)"),
         settings, "is its base tile 1"},
        {"a level without a stretch", ReplaceFirst(recipe, R"(first="11")", R"(first="12")"), settings,
         "no stretch makes level 11"},
        {"another number of levels", recipe, ReplaceFirst(settings, R"(n_total_levels="120")", R"(n_total_levels="121")"),
         "names 121 levels, the recipe makes 120"},
        {"no room for the bronze time", ReplaceFirst(recipe, R"(play_time="140 195")", R"(play_time="100 195")"),
         settings, "level 1: the play time 100 leaves no room for the bronze time 115"},
        {"an unknown shape", ReplaceFirst(recipe, R"(shapes="open")", R"(shapes="spiral")"), settings,
         "no shape \"spiral\""},
        {"the time of an unknown shape", ReplaceFirst(recipe, R"(<Shape name="pillars")", R"(<Shape name="spiral")"),
         settings, "ShapeTimes: no shape \"spiral\""},
        {"a shape's time below nothing", ReplaceFirst(recipe, R"(<Shape name="pillars" time=")", R"(<Shape name="pillars" time="-)"),
         settings, "the time of \"pillars\" is not above 0"},
        {"a shape's time not a number", ReplaceFirst(recipe, R"(<Shape name="ring" time=")", R"(<Shape name="ring" time="x)"),
         settings, "the time of \"ring\" is not a number"},
        {"a level given an unknown shape", ReplaceFirst(recipe, R"(<Level number="93" shape="arch")", R"(<Level number="93" shape="spiral")"),
         settings, "level 93: no shape \"spiral\""},
        {"a shape for a level the recipe does not make", ReplaceFirst(recipe, R"(<Level number="93")", R"(<Level number="121")"),
         settings, "there is no level 121 to give a shape"},
        {"a level's clock scaled past four times", ReplaceFirst(recipe, R"(<Level number="93" shape="arch")", R"(<Level number="93" time="5")"),
         settings, "level 93: the time 5 is not between 0.25 and 4"},
        {"a level's clock scale not a number", ReplaceFirst(recipe, R"(<Level number="93" shape="arch")", R"(<Level number="93" time="x")"),
         settings, "level 93: the time \"x\" is not a number"},
        {"a level element that changes nothing", ReplaceFirst(recipe, R"(<Level number="93" shape="arch")", R"(<Level number="93")"),
         settings, "level 93 gives neither a shape nor a time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder content;
        write_file(content / "Recipes/levels.xml", c.recipe);
        write_file(content / "Settings/Scenes/Game/game_settings.xml", c.settings);
        const RunResult run = run_generator("make_levels.py", content.Path(), content / "out");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(content / "out.stamp"));
    }
}

} // namespace
} // namespace velmo::test
