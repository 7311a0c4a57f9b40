/*
 * Builds bitmap fonts from `Font` elements of resource scripts and stores each under its alias,
 * keeping the texture name apart from the font. Each `Line` child gives one row of glyph
 * rectangles whose left edges come from its `Letter` children. Textures are fetched from the
 * texture cache lazily: for every entry of a script in Precache, or for one font the first time
 * GetFont returns it. An entry's texture stays empty until one of those two runs.
 */
#include "resources/caches/impl/font_cache_impl.h"

#include "core/handles.h"
#include "core/ustring.h"
#include "kernel/log.h"

namespace velmo::resources_impl {

namespace {

// The glyphs of one `Line`: each from its pos_x to one texel before the next
// Letter's, the last one to the line's x_right.  A Letter of code 0 closes
// the glyph before it and is not stored.
void read_line(const CXmlNode& line, CBitmapFont& font)
{
    // One row shares a top and a bottom, so every glyph of a line gets the same vertical extent.
    const auto top = static_cast<float>(line.GetInt("y_top", 0));
    const auto bottom = static_cast<float>(line.GetInt("y_bottom", 0));
    const auto x_right = static_cast<float>(line.GetInt("x_right", 0));
    LetterDesc glyph;
    // The code of the glyph still open, or 0 when none is; it is stored only once the next Letter
    // or the line end fixes its right edge.
    unsigned previous = 0;
    // Example: Letters 'A' at pos_x 0 and 'B' at pos_x 10, with x_right 18, give A from 0 to 9 and
    // B from 10 to 18.
    for_each_node_of(line, "Letter", [&](const CXmlNode& letter) {
        const unsigned code = letter_code(letter);
        const auto x = static_cast<float>(letter.GetInt("pos_x", 0));
        // The open glyph is closed one texel before this Letter's left edge, so neighbouring
        // glyphs do not overlap.
        if (previous != 0) {
            glyph.right = x - 1.0f;
            font.SetLetter(previous, glyph);
        }
        glyph = LetterDesc();
        glyph.left = x;
        glyph.top = top;
        glyph.right = x;
        glyph.bottom = bottom;
        previous = code;
    });
    // The last open glyph reaches the line's x_right; a trailing Letter of code 0 leaves nothing
    // open here.
    if (previous != 0) {
        glyph.right = x_right;
        font.SetLetter(previous, glyph);
    }
}

} // namespace

unsigned letter_code(const CXmlNode& letter)
{
    // A nonzero "ascii" takes precedence over "char"; an "ascii" of 0 falls through to "char".
    if (const int ascii = letter.GetInt("ascii", 0); ascii != 0)
        return static_cast<unsigned>(ascii);
    // The default of a single blank gives code 32 when the element has no "char" attribute.
    const std::string text = letter.GetString("char", " ");
    return core::decode_utf8(text.data(), text.data() + text.size());
}

CFontCache::CFontCache(core::static_interface<IXmlCache> xml, core::static_interface<ITextureCache> textures,
                       const std::string& script, bool precache)
    : CScriptCache(xml, false, "Font cache"), textures_(textures)
{
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        Precache(nullptr);
}

void CFontCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    for_each_node(document, "//ResourceScript/Font", [&](const CXmlNode& node) { ReadFont(node, id); });
}

void CFontCache::ReadFont(const CXmlNode& node, unsigned long id)
{
    FontCacheEntry entry;
    entry.script_id = id;
    const std::string alias = node.GetString("alias", "");
    entry.texture = node.GetString("texture", "");
    LogTrace("Caching font '%s'...", alias.c_str());
    // A font without a texture is reported and not cached at all, even when it has an alias.
    if (entry.texture.empty()) {
        if (kernel_log.is_available())
            kernel_log->Error("Error: font %s texture not defined.", alias.c_str());
        return;
    }
    CBitmapFont& font = entry.font;
    font.tracking = node.GetFloat("tracking", 1.0f);
    font.spacing = node.GetFloat("spacing", 0.0f);
    for_each_node_of(node, "Line", [&](const CXmlNode& line) { read_line(line, font); });
    // The unknown-letter glyph is copied from the letter of that code, so that letter must be
    // defined by a Line above this point.
    if (const int unknown = node.GetInt("unknown_letter", 0); unknown != 0)
        font.SetUnknownLetter(font.GetLetter(static_cast<unsigned>(unknown)));
    else if (kernel_log.is_available())
        kernel_log->Warning("Warning: font %s unknown symbol not defined.", alias.c_str());
    // A font without an alias is still parsed, but it is not kept.
    if (!alias.empty())
        cache_.put(alias, std::move(entry));
}

bool CFontCache::Precache(const char* path)
{
    return cache_.for_script(path, [this](const std::string&, FontCacheEntry& entry) {
        // An entry that already has a texture is left alone, so calling Precache again does not
        // fetch the texture twice.
        if (!entry.font.texture)
            entry.font.texture = textures_->GetTexture(entry.texture.c_str(), 0);
    });
}

bool CFontCache::PurgeUnused()
{
    return true;
}

const CBitmapFont& CFontCache::GetFont(const char* alias)
{
    FontCacheEntry* entry = cache_.find(alias);
    // An unknown alias gives the shared default font, which has no texture.
    if (entry == nullptr)
        return default_font_;
    // The texture is fetched on first use and written into the cached entry, so later calls return
    // the same texture.
    if (!entry->font.texture)
        entry->font.texture = textures_->GetTexture(entry->texture.c_str(), 0);
    return entry->font;
}

} // namespace velmo::resources_impl
