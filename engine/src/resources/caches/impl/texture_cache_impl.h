// The texture cache: textures by alias (from `Texture` elements), by file
// path, grey copies and textures registered by name, all in one map.  Keys:
// the alias as written; a path's normalised form with its flags (see
// GetTexture); "(GRAY)" and the source's name for grey copies; the texture's
// own name for registered ones.  A texture loaded here is named after the
// key it was first loaded by; every other name of its file (an alias and the
// file's path) shares it.
#pragma once

#include "resources/caches/impl/script_cache.h"
#include "resources/texture_cache.h"

#include <cstdint>
#include <string>

namespace velmo::resources_impl {

struct TextureCacheEntry {
    core::dynamic_interface<ITexture> texture; // empty until loaded, and after a purge
    unsigned long script_id = 0;               // 0 for entries made outside scripts
    std::string file;
    std::uint32_t flags = 0; // ITextureCache::flag_mipmap, flag_gray

    TextureCacheEntry() = default;
    explicit TextureCacheEntry(core::dynamic_interface<ITexture> loaded) : texture(std::move(loaded)) {}
    TextureCacheEntry(core::dynamic_interface<ITexture> loaded, unsigned long id, std::string image, std::uint32_t f)
        : texture(std::move(loaded)), script_id(id), file(std::move(image)), flags(f)
    {
    }
};

// One line of the state report.
struct TextureInfo {
    std::string file;
    std::uint64_t size = 0; // bytes
};
bool IsTextureInfoFileLess(const TextureInfo& a, const TextureInfo& b);
bool IsTextureInfoSizeMore(const TextureInfo& a, const TextureInfo& b);

class CTextureCache final : public CScriptCache<ITextureCache, TextureCacheEntry> {
public:
    CTextureCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache);

    bool Precache(const char* path) override;
    unsigned long PurgeUnused() override;
    core::dynamic_interface<ITexture> GetTexture(const char* name, unsigned flags) override;
    bool IsLoaded(const char* name, unsigned flags) override;
    unsigned long CountNames(const ITexture* texture) override;
    core::dynamic_interface<ITexture> GetGrayTexture(const core::dynamic_interface<ITexture>& texture) override;
    bool AddTexture(const core::dynamic_interface<ITexture>& texture) override;
    bool RemoveTexture(const core::dynamic_interface<ITexture>& texture) override;
    void LogState(int order) override;

private:
    void ReadDocument(const CXmlFile& document, unsigned long id) override;
    // Loads an entry's texture under `key` unless it is loaded; an entry with
    // no file (a registered texture that was purged) has nothing to load.
    const core::dynamic_interface<ITexture>& Load(const std::string& key, TextureCacheEntry& entry);
    // The texture some entry has loaded from `file` (compared normalised)
    // with `flags`, so that one file is one texture whatever name reaches
    // it; null when none has.
    const core::dynamic_interface<ITexture>* LoadedFile(const std::string& file, std::uint32_t flags);
};

} // namespace velmo::resources_impl
