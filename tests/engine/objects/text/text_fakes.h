// A locale cache in code for the label tests: one font of square glyphs
// (10 texels at texel x = 10 * index in a 512 x 16 texture held in memory),
// styles and strings set by the test.
#pragma once

#include "../object_fakes.h"

#include "core/handles.h"
#include "resources/locale_cache.h"

#include <map>

namespace velmo::test {

class FakeLocale final : public ILocaleCache {
public:
    static constexpr const char* codes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789| %()[],-.";

    FakeLocale() : texture_(new MemoryTexture(1024, 16, 0x00000000u))
    {
        for (std::size_t i = 0; codes[i] != '\0'; ++i) {
            LetterDesc glyph;
            glyph.left = 10.0f * static_cast<float>(i);
            glyph.right = glyph.left + 10.0f;
            glyph.bottom = 10.0f;
            font_.SetLetter(static_cast<unsigned char>(codes[i]), glyph);
        }
        font_.texture = core::dynamic_interface<ITexture>(texture_);
        rm_locale_cache = core::static_interface<ILocaleCache>(this);
    }
    ~FakeLocale() override { rm_locale_cache = {}; }

    // A glyph for a code beyond the ASCII table (drawn as the last column).
    void AddLetter(unsigned code)
    {
        LetterDesc glyph;
        glyph.left = 1000.0f;
        glyph.right = 1010.0f;
        glyph.bottom = 10.0f;
        font_.SetLetter(code, glyph);
    }

    // Opaque texels under the glyph of `code` (columns 2..7, all rows).
    void Ink(char code)
    {
        const int left = static_cast<int>(std::string(codes).find(code)) * 10;
        for (int y = 0; y < 10; ++y)
            for (int x = left + 2; x < left + 8; ++x)
                texture_->At(x, y) = 0xFF000000u;
    }

    unsigned long LoadScript(const char*) override { return 0; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    bool PurgeUnused() override { return true; }
    const std::string& GetLanguage() override { return language_; }
    const CBitmapFont& GetFont(unsigned long) override { return font_; }
    const LabelStyle& GetStyle(const std::string& alias) override
    {
        const auto it = styles.find(alias);
        return it != styles.end() ? it->second : default_style;
    }
    const StringDesc& GetStringDesc(const std::string& alias) override
    {
        const auto it = strings.find(alias);
        return it != strings.end() ? it->second : default_string_;
    }
    const StringLayout& GetStringOffset(const std::string& alias) override { return GetStringDesc(alias); }
    const LabelStyle& GetDefaultStyle() override { return default_style; }

    void AddString(const std::string& alias, const std::string& text)
    {
        StringDesc desc;
        desc.text = text;
        strings[alias] = desc;
    }

    LabelStyle default_style = [] {
        LabelStyle style;
        style.height = 10.0f;
        return style;
    }();
    std::map<std::string, LabelStyle> styles;
    std::map<std::string, StringDesc> strings;

private:
    std::string language_ = "en";
    StringDesc default_string_;
    MemoryTexture* texture_;
    CBitmapFont font_;
};

} // namespace velmo::test
