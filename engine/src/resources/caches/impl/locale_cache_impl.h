// The locale cache: the `Locale` elements of one language, from the locale
// script and (first) the files it includes.  The language is the one asked
// for, or that of the first `Locale` met.
#pragma once

#include "resources/caches/impl/script_list.h"
#include "resources/font_cache.h"
#include "resources/locale_cache.h"
#include "resources/render_state_cache.h"
#include "resources/xml_cache.h"

#include "core/static_interface.h"

#include <map>
#include <string>
#include <vector>

namespace velmo {
class CXmlFile;
class CXmlNode;
} // namespace velmo

namespace velmo::resources_impl {

// 0xAARRGGBB as written in scripts to the vertex colour 0xAABBGGRR.
std::uint32_t swap_red_blue(std::uint32_t argb);

// A `Style` or `Default` element read over `parent` (render state excepted).
LabelStyle read_style(const CXmlNode& node, const LabelStyle& parent);

class CLocaleCache final : public ILocaleCache {
public:
    // A script cannot make the font table allocate without bound.
    static constexpr unsigned long max_fonts = 1024;

    CLocaleCache(core::static_interface<IXmlCache> xml, core::static_interface<IRenderStateCache> render_states,
                 core::static_interface<IFontCache> fonts, const std::string& script, const std::string& language);
    ~CLocaleCache() override;

    unsigned long LoadScript(const char* path) override;
    void Clear() override;
    bool Precache(const char* path) override;
    bool PurgeUnused() override;
    const std::string& GetLanguage() override;
    const CBitmapFont& GetFont(unsigned long index) override;
    const LabelStyle& GetStyle(const std::string& alias) override;
    const StringDesc& GetStringDesc(const std::string& alias) override;
    const StringLayout& GetStringOffset(const std::string& alias) override;
    const LabelStyle& GetDefaultStyle() override;

    // Fill the tables while a script is read: a font slot is filled unless
    // its font has a texture; a style or string is added unless its alias is
    // taken.  True when the table changed.
    bool Add(unsigned long index, const CBitmapFont& font);
    bool Add(const std::string& alias, const LabelStyle& style);
    bool Add(const std::string& alias, const StringDesc& desc);

private:
    void ReadDocument(const CXmlFile& document);
    void ReadLocale(const CXmlNode& locale);
    unsigned long RenderState(const CXmlNode& node);
    // The string of the alias; null, with an error line, when undeclared.
    const StringDesc* FindString(const std::string& alias) const;

    CScriptList scripts_;
    std::string language_;
    const CBitmapFont fallback_font_;
    const StringLayout zero_layout_;
    LabelDesc defaults_;
    StringDesc default_string_; // the default text at offset 0, 0
    std::vector<CBitmapFont> fonts_;
    std::map<std::string, const LabelStyle, std::less<>> styles_;
    std::map<std::string, const StringDesc, std::less<>> strings_;
    core::static_interface<IXmlCache> xml_;
    core::static_interface<IRenderStateCache> render_states_;
    core::static_interface<IFontCache> font_cache_;
};

} // namespace velmo::resources_impl
