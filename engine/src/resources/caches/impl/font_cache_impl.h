// The font cache: `Font` elements of resource scripts (includes are not
// followed) turned into bitmap fonts whose textures come from the texture
// cache on first use.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/font_cache.h"
#include "resources/texture_cache.h"

#include <string>

namespace velmo::resources_impl {

struct FontCacheEntry {
    CBitmapFont font;
    unsigned long script_id = 0;
    std::string texture; // alias or path in the texture cache
};

// The code of a `Letter`: "ascii" (decimal, or hexadecimal when it holds an
// x), else the one UTF-8 code point of "char" (a blank without one); 0 when
// "char" is empty.  A malformed sequence gives U+FFFD.
unsigned letter_code(const CXmlNode& letter);

class CFontCache final : public CScriptCache<IFontCache, FontCacheEntry> {
public:
    CFontCache(core::static_interface<IXmlCache> xml, core::static_interface<ITextureCache> textures,
               const std::string& script, bool precache);

    bool Precache(const char* path) override;
    bool PurgeUnused() override;
    const CBitmapFont& GetFont(const char* alias) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
    void ReadFont(const CXmlNode& node, unsigned long id);

    core::static_interface<ITextureCache> textures_;
    const CBitmapFont default_font_;
};

} // namespace velmo::resources_impl
