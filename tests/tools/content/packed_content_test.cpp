// The game's content as the build packs it, read the way the game reads it:
// resources.pak through the engine's file service, the scripts through the
// XML layer, the font textures through the image decoder.  Catches content
// the game could not use: a missing or undecodable texture, a glyph
// rectangle off its texture or cutting into ink, a letter a string needs and
// a styled font lacks, a style that would draw its font blurred.
#include "package_fixture.h"

#include "core/ustring.h"
#include "fake_resources.h"
#include "resources/caches/impl/font_cache_impl.h"
#include "resources/caches/impl/xml_cache_impl.h"
#include "libbitmapio/BitmapIO.h"
#include "objects/xml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

struct GlyphRect {
    float left, top, right, bottom;
};

// A font as the engine's font cache reads it from the font script.
struct FontScript {
    std::string texture;
    float tracking = 0.0f;
    float spacing = 0.0f;
    GlyphRect unknown_letter{};
    std::map<unsigned, GlyphRect> letters;
    std::set<std::pair<float, float>> lines; // (y_top, y_bottom)
};

FontScript read_font(resources_impl::CFontCache& cache, NamedTextures& textures, const std::string& alias)
{
    FontScript out;
    const CBitmapFont& font = cache.GetFont(alias.c_str());
    out.texture = textures.last_name;
    out.tracking = font.tracking;
    out.spacing = font.spacing;
    const LetterDesc& unknown = font.GetUnknownLetter();
    out.unknown_letter = {unknown.left, unknown.top, unknown.right, unknown.bottom};
    font.ForEachLetter([&](unsigned code, const LetterDesc& glyph) {
        out.letters[code] = {glyph.left, glyph.top, glyph.right, glyph.bottom};
        out.lines.insert({glyph.top, glyph.bottom});
    });
    return out;
}

std::vector<std::uint32_t> code_points(const std::string& text)
{
    std::vector<std::uint32_t> out;
    for (const char *p = text.data(), *end = p + text.size(); p < end;) {
        std::size_t used = 0;
        out.push_back(core::decode_utf8(p, end, &used));
        p += used;
    }
    return out;
}

// A style with its Default's values where it has none (render states aside,
// which do not matter here).
struct Style {
    std::string alias;
    int font = 0;
    float height = 12.0f;
    float tracking = 0.0f;
    float spacing = 1.0f;
};

Style read_style(const CXmlNode& node, const Style& parent)
{
    Style out = parent;
    out.alias = node.GetString("alias", "");
    out.font = node.GetInt("font", parent.font);
    out.height = node.GetFloat("height", parent.height);
    out.tracking = node.GetFloat("tracking", parent.tracking);
    out.spacing = node.GetFloat("spacing", parent.spacing);
    return out;
}

// The texts the run loop's status overlay draws in its style, with every
// digit and the sign a mouse position can take.
const char* const overlay_texts[] = {"0123456789", "(-1, -1)", "[Errors 9]", "[Warnings 9]", "[Debug 9]"};

class PackedContentTest : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        if (HasFatalFailure())
            return;
        ReadLocale("Settings/locale.xml");
        styles_.push_back(default_style_); // the one the last Locale read left
        CXmlFile fonts;
        ASSERT_TRUE(Open(fonts, "Settings/fonts.xml"));
        resources_impl::CXmlCache xml(false);
        NamedTextures textures;
        resources_impl::CFontCache cache(core::static_interface<IXmlCache>(&xml),
                                         core::static_interface<ITextureCache>(&textures), "Settings/fonts.xml",
                                         false);
        const CXmlNodeList list = fonts.SelectNodes("//ResourceScript/Font");
        for (unsigned i = 0; i < list.GetCount(); ++i) {
            const std::string alias = list.GetNode(i).GetString("alias", "");
            fonts_[alias] = read_font(cache, textures, alias);
        }
    }

    bytes Packed(const std::string& name)
    {
        EXPECT_TRUE(kernel_file_system->IsFilePacked(name.c_str())) << name;
        core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(name.c_str());
        return stream ? stream_bytes(*stream) : bytes();
    }

    bool Open(CXmlFile& file, const std::string& name)
    {
        return kernel_file_system->IsFilePacked(name.c_str()) && file.Open(name.c_str());
    }

    // The locale script as the locale cache reads it: includes first, then
    // the English Locale elements.
    void ReadLocale(const std::string& name)
    {
        CXmlFile script;
        ASSERT_TRUE(Open(script, name)) << name;
        const CXmlNodeList includes = script.SelectNodes("/ResourceScript/Include");
        for (unsigned i = 0; i < includes.GetCount(); ++i)
            ReadLocale(includes.GetNode(i).GetString("file", ""));
        const CXmlNodeList locales = script.SelectNodes("/ResourceScript/Locale");
        for (unsigned i = 0; i < locales.GetCount(); ++i) {
            const CXmlNode locale = locales.GetNode(i);
            EXPECT_EQ(locale.GetString("language", ""), "en") << name;
            const CXmlNodeList fonts = locale.SelectNode("Fonts").SelectNodes("Font");
            for (unsigned f = 0; f < fonts.GetCount(); ++f)
                font_table_.emplace(fonts.GetNode(f).GetInt("index", -1), fonts.GetNode(f).GetString("alias", ""));
            // Each Locale sets the default style anew (the built-in one when
            // it has none); its styles inherit from it.
            const CXmlNode styles = locale.SelectNode("Styles");
            const CXmlNode default_style = styles.SelectNode("Default");
            default_style_ = default_style.IsValid() ? read_style(default_style, Style{}) : Style{};
            default_style_.alias = "(default)";
            const CXmlNodeList list = styles.SelectNodes("Style");
            for (unsigned s = 0; s < list.GetCount(); ++s)
                styles_.push_back(read_style(list.GetNode(s), default_style_));
            const CXmlNode strings = locale.SelectNode("Strings");
            for (const char* kind : {"String", "Default"}) {
                const CXmlNodeList texts = strings.SelectNodes(kind);
                for (unsigned s = 0; s < texts.GetCount(); ++s)
                    strings_.emplace_back(name + ": " + texts.GetNode(s).GetString("alias", "(default)"),
                                          texts.GetNode(s).GetText());
            }
        }
    }

    const FontScript* StyleFont(const Style& style)
    {
        const auto slot = font_table_.find(style.font);
        if (slot == font_table_.end())
            return nullptr;
        const auto font = fonts_.find(slot->second);
        return font == fonts_.end() ? nullptr : &font->second;
    }

    std::map<std::string, FontScript> fonts_;
    std::map<int, std::string> font_table_;
    std::vector<Style> styles_;
    Style default_style_;
    std::vector<std::pair<std::string, std::string>> strings_; // (where, text)
};

TEST_F(PackedContentTest, PackageHoldsTheScriptsButNotTheRecipes)
{
    for (const char* name : {"Settings/fonts.xml", "Settings/locale.xml", "Locale/en/strings.xml"})
        EXPECT_TRUE(kernel_file_system->IsFilePacked(name)) << name;
    EXPECT_FALSE(kernel_file_system->IsFileExist("Recipes/fonts.xml"));
    EXPECT_GE(fonts_.size(), 8u);
    EXPECT_FALSE(strings_.empty());
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);
}

TEST_F(PackedContentTest, EveryFontTextureDecodesAndItsGlyphsHoldAllItsInk)
{
    for (const auto& [alias, font] : fonts_) {
        SCOPED_TRACE(alias);
        const bytes png = Packed(font.texture);
        CBitmapIO picture;
        ASSERT_TRUE(picture.LoadFromMemory(png.data(), static_cast<long>(png.size()))) << picture.GetError();
        const int width = picture.GetWidth();
        const int height = picture.GetHeight();
        ASSERT_FALSE(font.letters.empty());
        EXPECT_TRUE(std::any_of(font.letters.begin(), font.letters.end(), [&](const auto& letter) {
            const GlyphRect& g = letter.second;
            const GlyphRect& u = font.unknown_letter;
            return g.left == u.left && g.top == u.top && g.right == u.right && g.bottom == u.bottom;
        })) << "the unknown letter is one of the font's glyphs";

        // Every texel a glyph draws is marked; ink anywhere else would be
        // cut off (or bleed into a neighbour when filtered).
        std::vector<bool> covered(static_cast<std::size_t>(width) * height, false);
        const auto alpha = [&](int x, int y) { return picture.GetPixels()[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; };
        for (const auto& [code, glyph] : font.letters) {
            SCOPED_TRACE(code);
            ASSERT_GE(glyph.left, 0.0f);
            ASSERT_GE(glyph.top, 0.0f);
            ASSERT_LE(glyph.right, static_cast<float>(width));
            ASSERT_LE(glyph.bottom, static_cast<float>(height));
            ASSERT_GT(glyph.right, glyph.left) << "a glyph without width is not drawable";
            ASSERT_GT(glyph.bottom, glyph.top);
            int ink = 0;
            for (int y = static_cast<int>(glyph.top); y < static_cast<int>(glyph.bottom); ++y) {
                for (int x = static_cast<int>(glyph.left); x < static_cast<int>(glyph.right); ++x) {
                    covered[static_cast<std::size_t>(y) * width + x] = true;
                    ink += alpha(x, y) != 0 ? 1 : 0;
                }
            }
            const bool blank = code == 32 || code == 0xA0;
            EXPECT_EQ(ink == 0, blank) << "ink texels " << ink;
        }
        int stray = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                stray += !covered[static_cast<std::size_t>(y) * width + x] && alpha(x, y) != 0 ? 1 : 0;
        }
        EXPECT_EQ(stray, 0) << "texels with ink outside every glyph";
    }
}

TEST_F(PackedContentTest, EveryLocaleFontIsDeclaredAndEveryStyleDrawsItTexelForTexel)
{
    for (const auto& [index, alias] : font_table_)
        EXPECT_TRUE(fonts_.count(alias)) << "font " << index << ": " << alias;
    for (const Style& style : styles_) {
        SCOPED_TRACE(style.alias);
        const FontScript* font = StyleFont(style);
        ASSERT_NE(font, nullptr) << "font index " << style.font;
        ASSERT_FALSE(font->lines.empty());
        // One line height per font; the style's height maps it 1:1.
        const float line_height = font->lines.begin()->second - font->lines.begin()->first;
        for (const auto& line : font->lines)
            EXPECT_EQ(line.second - line.first, line_height);
        EXPECT_EQ(style.height, line_height);
        // A baked shadow or outline widens the glyphs: the style takes back
        // what the font script says, so the text advances as the plain font.
        EXPECT_EQ(style.tracking, font->tracking);
        EXPECT_NEAR(style.spacing, font->spacing, 1e-5f);
    }
    EXPECT_TRUE(std::any_of(styles_.begin(), styles_.end(), [](const Style& s) { return s.alias == "fps"; }))
        << "the status overlay's style";
}

TEST_F(PackedContentTest, EveryLetterOfTheStringsIsInEveryStyledFont)
{
    std::vector<std::pair<std::string, std::string>> texts = strings_;
    for (const char* text : overlay_texts)
        texts.emplace_back(std::string("status overlay: ") + text, text);
    for (const Style& style : styles_) {
        const FontScript* font = StyleFont(style);
        ASSERT_NE(font, nullptr) << style.alias;
        for (const auto& [where, text] : texts) {
            ASSERT_TRUE(core::validate_utf8(text.data(), text.size())) << where;
            for (const std::uint32_t code : code_points(text))
                EXPECT_TRUE(font->letters.count(code)) << where << " needs U+" << std::hex << code
                                                       << " in the font of style " << style.alias;
        }
    }
}

// The textures of a resource script and its includes, each with the sprite
// rectangles cut from it (x, y, width, height).
void CollectSprites(const std::string& name, std::map<std::string, std::vector<std::array<int, 4>>>& out)
{
    CXmlFile script;
    ASSERT_TRUE(kernel_file_system->IsFilePacked(name.c_str()) && script.Open(name.c_str())) << name;
    const CXmlNodeList includes = script.SelectNodes("/ResourceScript/Include");
    for (unsigned i = 0; i < includes.GetCount(); ++i)
        CollectSprites(includes.GetNode(i).GetString("file", ""), out);
    const CXmlNodeList textures = script.SelectNodes("/ResourceScript/Texture");
    for (unsigned i = 0; i < textures.GetCount(); ++i) {
        const CXmlNode texture = textures.GetNode(i);
        auto& rects = out[texture.GetString("file", "")];
        const CXmlNodeList sprites = texture.SelectNodes("Sprite");
        for (unsigned s = 0; s < sprites.GetCount(); ++s) {
            std::array<int, 4> rect{};
            const std::string text = sprites.GetNode(s).GetString("rect", "");
            if (std::sscanf(text.c_str(), "%d , %d , %d , %d", &rect[0], &rect[1], &rect[2], &rect[3]) == 4)
                rects.push_back(rect);
        }
    }
}

// The game's world, which its screen shows whole.
constexpr int screen_width = 1024, screen_height = 768;

// A sprite the size of the screen is blended over every pixel of it each
// frame it is drawn: one whose pixels are mostly fully transparent (a strip
// of boats along the bottom of an empty screen) wastes nearly all of that,
// and is to be cut to its drawn part and placed by its offset instead.
TEST_F(PackedContentTest, NoScreenSizedSpriteIsMostlyTransparent)
{
    constexpr double most_transparent = 0.9;
    std::map<std::string, std::vector<std::array<int, 4>>> sprites;
    CollectSprites("Settings/graphics.xml", sprites);
    ASSERT_FALSE(HasFatalFailure());
    int screen_sized = 0;
    for (const auto& [file, rects] : sprites) {
        SCOPED_TRACE(file);
        std::vector<std::array<int, 4>> large;
        std::copy_if(rects.begin(), rects.end(), std::back_inserter(large),
                     [](const auto& r) { return r[2] >= screen_width && r[3] >= screen_height; });
        if (large.empty())
            continue;
        const bytes png = Packed(file);
        CBitmapIO picture;
        ASSERT_TRUE(picture.LoadFromMemory(png.data(), static_cast<long>(png.size()))) << picture.GetError();
        const int width = picture.GetWidth();
        const int height = picture.GetHeight();
        for (const auto& r : large) {
            ++screen_sized;
            long transparent = 0, all = 0;
            for (int y = std::max(r[1], 0); y < std::min(r[1] + r[3], height); ++y)
                for (int x = std::max(r[0], 0); x < std::min(r[0] + r[2], width); ++x, ++all)
                    transparent += picture.GetPixels()[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 0;
            EXPECT_LE(static_cast<double>(transparent), most_transparent * static_cast<double>(all))
                << "sprite at " << r[0] << ", " << r[1] << ": " << transparent << " of " << all
                << " pixels fully transparent";
        }
    }
    EXPECT_GT(screen_sized, 0) << "the backgrounds are screen-sized sprites";
}

} // namespace
} // namespace velmo::test
