/*
 * Reads the `Locale` elements of one language into a font table by index, styles and strings by
 * alias, and a default style and default text. LoadScript reads the script together with its
 * includes. When no language was given, the first language met fixes language_, and every `Locale`
 * of another language is then skipped. The Add methods keep the first entry of each alias or
 * filled slot, so whichever document is read first wins. An unknown key gives a default style,
 * string, layout or font, after an error line.
 */
#include "resources/caches/impl/locale_cache_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/xml.h"
#include "resources/caches/impl/script_cache.h"
#include "utils/convert.h"
#include "utils/parsers.h"

namespace velmo::resources_impl {

namespace {

// Each `element` child of the `group` child of `node`, in document order.
void for_each_in_group(const CXmlNode& node, const char* group, const char* element,
                       const std::function<void(const CXmlNode&)>& visit)
{
    // A missing group is not an error; nothing is visited.
    const CXmlNode parent = node.SelectNode(group);
    if (parent.IsValid())
        for_each_node_of(parent, element, visit);
}

// The first `element` child of the `group` child of `node`; invalid when
// there is none.
CXmlNode group_child(const CXmlNode& node, const char* group, const char* element)
{
    const CXmlNode parent = node.SelectNode(group);
    // Returns the invalid parent itself when the group is missing, so callers only have to test
    // IsValid once.
    return parent.IsValid() ? parent.SelectNode(element) : parent;
}

std::uint32_t read_color(const CXmlNode& node, const char* name, std::uint32_t parent)
{
    unsigned argb = 0;
    const std::string text = node.GetString(name, "");
    // A missing or unparsable colour keeps the parent's value instead of turning black.
    if (text.empty() || !convert::to_hex(text.c_str(), argb))
        return parent;
    return swap_red_blue(argb);
}

} // namespace

std::uint32_t swap_red_blue(std::uint32_t argb)
{
    // Example: 0xFF112233 becomes 0xFF332211. Alpha and green stay in place while the low and high
    // colour bytes trade places.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

LabelStyle read_style(const CXmlNode& node, const LabelStyle& parent)
{
    LabelStyle style = parent;
    // The font index goes through int, both as the default and as the value read.
    style.font = static_cast<std::uint64_t>(node.GetInt("font", static_cast<int>(parent.font)));
    style.height = node.GetFloat("height", parent.height);
    style.color = read_color(node, "color", parent.color);
    style.z_order = node.GetFloat("z_order", parent.z_order);
    style.tracking = node.GetFloat("tracking", parent.tracking);
    style.spacing = node.GetFloat("spacing", parent.spacing);
    // An empty or unknown alignment word keeps the parent's alignment, as ParseAlign is given that
    // default.
    style.h_align = ParseAlign(node.GetString("h_align", ""), parent.h_align);
    style.v_align = ParseAlign(node.GetString("v_align", ""), parent.v_align);
    style.shadow = node.GetBool("shadow", parent.shadow);
    style.shadow_color = read_color(node, "shadow_color", parent.shadow_color);
    style.shadow_offset = node.GetVector2f("shadow_offset", parent.shadow_offset);
    // A placeholder value; both callers overwrite it with RenderState(node) right after.
    style.render_state = 1;
    return style;
}

CLocaleCache::CLocaleCache(core::static_interface<IXmlCache> xml,
                           core::static_interface<IRenderStateCache> render_states,
                           core::static_interface<IFontCache> fonts, const std::string& script,
                           const std::string& language)
    : language_(language), xml_(xml), render_states_(render_states), font_cache_(fonts)
{
    log_debug("Locale cache creating...");
    if (!script.empty())
        LoadScript(script.c_str());
}

CLocaleCache::~CLocaleCache()
{
    log_debug("Locale cache destroying...");
}

unsigned long CLocaleCache::LoadScript(const char* path)
{
    const unsigned long id = scripts_.Add(path);
    if (id == 0)
        return 0;
    // The `true` makes includes followed.
    read_script(*xml_, scripts_.Get(id), true, [this](const CXmlFile& document) { ReadDocument(document); });
    return id;
}

void CLocaleCache::ReadDocument(const CXmlFile& document)
{
    for_each_node(document, "/ResourceScript/Locale", [&](const CXmlNode& locale) {
        const std::string language = locale.GetString("language", "");
        // A Locale without a language is reported and skipped, and it does not fix language_.
        if (language.empty()) {
            if (kernel_log.is_available())
                kernel_log->Error("Script %s - locale without language encountered.", document.GetName().c_str());
            return;
        }
        // When no language was asked for, the first valid Locale fixes it for every later
        // document.
        if (language_.empty())
            language_ = language;
        if (language == language_)
            ReadLocale(locale);
    });
}

unsigned long CLocaleCache::RenderState(const CXmlNode& node)
{
    const std::string alias = node.GetString("render_state", "");
    // Without a "render_state" attribute the state is 1, the same value read_style puts in.
    return alias.empty() ? 1 : render_states_->GetRenderState(alias.c_str());
}

void CLocaleCache::ReadLocale(const CXmlNode& locale)
{
    for_each_in_group(locale, "Fonts", "Font", [&](const CXmlNode& font) {
        const int index = font.GetInt("index", -1);
        // A negative index is dropped without a log line.
        if (index < 0) // -1 marks an element to ignore; no slot lies below 0
            return;
        // Example: index 1024 is rejected with an error, while 1023 makes the table grow to 1024
        // slots.
        if (static_cast<unsigned long>(index) >= max_fonts) {
            if (kernel_log.is_available())
                kernel_log->Error("Error: font id %d beyond the font table of %lu slots, ignored.", index, max_fonts);
            return;
        }
        // The font is looked up by alias in the font cache and copied into the slot.
        Add(static_cast<unsigned long>(index), font_cache_->GetFont(font.GetString("alias", "").c_str()));
    });

    LabelStyle default_style;
    // The Default style is read over a default-constructed style and then becomes the base that
    // every named Style inherits from.
    if (const CXmlNode node = group_child(locale, "Styles", "Default"); node.IsValid()) {
        default_style = read_style(node, default_style);
        default_style.render_state = RenderState(node);
    }
    // Set before the named styles are read, so GetStyle's fallback matches the base they were read
    // over.
    defaults_.style = default_style;
    for_each_in_group(locale, "Styles", "Style", [&](const CXmlNode& node) {
        LabelStyle style = read_style(node, default_style);
        style.render_state = RenderState(node);
        Add(node.GetString("alias", ""), style);
    });

    const CXmlNode default_string = group_child(locale, "Strings", "Default");
    // A locale without a default string leaves the default text empty.
    defaults_.text = default_string.IsValid() ? default_string.GetText() : std::string();
    // Only the text is copied, so the fallback string keeps a zero offset and size.
    default_string_.text = defaults_.text;
    for_each_in_group(locale, "Strings", "String", [&](const CXmlNode& node) {
        StringDesc desc;
        desc.text = node.GetText();
        desc.offset = node.GetVector2f("offset", core::vector2f::zero);
        desc.size = node.GetSize2f("size", core::size2f());
        desc.height = node.GetFloat("height", 0.0f);
        // Attributes the element lacks are left at zero.
        Add(node.GetString("alias", ""), desc);
    });
}

void CLocaleCache::Clear()
{
    scripts_.Clear();
    // Clearing the language lets the next script fix it again from its first Locale.
    language_.clear();
    fonts_.clear();
    styles_.clear();
    strings_.clear();
}

bool CLocaleCache::Precache(const char* /*path*/)
{
    return true;
}

bool CLocaleCache::PurgeUnused()
{
    return true;
}

const std::string& CLocaleCache::GetLanguage()
{
    return language_;
}

const CBitmapFont& CLocaleCache::GetFont(unsigned long index)
{
    // Slots below the highest index filled are default-constructed fonts when the script skipped
    // them; they are returned as they are.
    if (index < fonts_.size())
        return fonts_[index];
    if (kernel_log.is_available())
        kernel_log->Error("Error: font id %lu not found!", index);
    // An out-of-range index falls back to slot 0, or to the fallback font when the table is empty.
    return fonts_.empty() ? fallback_font_ : fonts_.front();
}

const LabelStyle& CLocaleCache::GetStyle(const std::string& alias)
{
    const auto it = styles_.find(alias);
    if (it != styles_.end())
        return it->second;
    if (kernel_log.is_available())
        kernel_log->Error("Style with alias '%s' not found.", alias.c_str());
    // An unknown alias gives the default style read from the locale.
    return defaults_.style;
}

const StringDesc* CLocaleCache::FindString(const std::string& alias) const
{
    const auto it = strings_.find(alias);
    if (it != strings_.end())
        return &it->second;
    if (kernel_log.is_available())
        kernel_log->Error("String with alias '%s' not found.", alias.c_str());
    return nullptr;
}

const StringDesc& CLocaleCache::GetStringDesc(const std::string& alias)
{
    const StringDesc* desc = FindString(alias);
    return desc != nullptr ? *desc : default_string_;
}

const StringLayout& CLocaleCache::GetStringOffset(const std::string& alias)
{
    // An empty alias returns the zero layout without logging, unlike an unknown alias.
    if (alias.empty())
        return zero_layout_;
    const StringDesc* desc = FindString(alias);
    // A found string is returned through its StringLayout part.
    return desc != nullptr ? *desc : zero_layout_;
}

const LabelStyle& CLocaleCache::GetDefaultStyle()
{
    return defaults_.style;
}

bool CLocaleCache::Add(unsigned long index, const CBitmapFont& font)
{
    // Grows the table to reach the index; the new slots in between hold default fonts.
    if (index >= fonts_.size())
        fonts_.resize(index + 1);
    // A slot whose font has a texture is kept, so the first textured font set for an index wins.
    if (fonts_[index].texture)
        return false;
    fonts_[index] = font;
    return true;
}

bool CLocaleCache::Add(const std::string& alias, const LabelStyle& style)
{
    // emplace never overwrites, so the first style read under an alias is the one kept.
    return styles_.emplace(alias, style).second;
}

bool CLocaleCache::Add(const std::string& alias, const StringDesc& desc)
{
    return strings_.emplace(alias, desc).second;
}

} // namespace velmo::resources_impl
