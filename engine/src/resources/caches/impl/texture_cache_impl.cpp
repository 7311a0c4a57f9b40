/*
 * Fills one map from script Texture elements and loads each texture only when it is first asked
 * for. A loaded texture is shared among every name of its file. ReadDocument stores unloaded
 * entries. Precache, GetTexture and IsLoaded go through Load and LoadedFile, which search every
 * entry for a texture already made from the same normalised file with the same flags before asking
 * the graphics service. A failed load stores nothing, so a later request tries again. PurgeUnused
 * releases textures that only the map holds, while LogState and CountNames read the map without
 * loading anything.
 */
#include "resources/caches/impl/texture_cache_impl.h"

#include "core/handles.h"
#include "core/text.h"
#include "kernel/graphics.h"
#include "kernel/log.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmo::resources_impl {

namespace {

const char* const gray_prefix = "(GRAY)";

// Gives an empty handle when there is no file or no graphics service. The key the texture was
// requested by becomes its name, and GetGrayTexture later builds its own key from that name.
core::dynamic_interface<ITexture> load_texture(const std::string& file, unsigned flags, const std::string& name)
{
    if (file.empty() || !kernel_graphics.is_available())
        return {};
    return kernel_graphics->LoadTexture(file.c_str(), 0, flags, name.c_str());
}

// An alias is used as written; a file path (it holds ':', '\', '/' or '.')
// is normalised and its flags join the key, the grey bit as a prefix.
std::string texture_key(const char* name, unsigned flags)
{
    std::string key = name;
    if (key.find_first_of(":\\/.") == std::string::npos)
        return key;
    if ((flags & ITextureCache::flag_gray) != 0)
        key = gray_prefix + key;
    core::normalize_path(key);
    // Only flags other than the grey bit become a numeric suffix, so a path requested with the
    // grey bit alone gets the prefix and no suffix.
    if ((flags & ~static_cast<unsigned>(ITextureCache::flag_gray)) != 0)
        key += "(" + core::to_string(flags) + ")";
    return key;
}

} // namespace

bool IsTextureInfoFileLess(const TextureInfo& a, const TextureInfo& b)
{
    return a.file < b.file;
}

bool IsTextureInfoSizeMore(const TextureInfo& a, const TextureInfo& b)
{
    return a.size > b.size;
}

CTextureCache::CTextureCache(core::static_interface<IXmlCache> xml, const std::string& script, bool precache)
    : CScriptCache(xml, true, "Texture cache")
{
    if (!script.empty())
        LoadScript(script.c_str());
    if (precache)
        Precache(nullptr);
}

void CTextureCache::ReadDocument(const CXmlFile& document, unsigned long id)
{
    // Elements without an alias or a file are traced and then skipped. An entry is stored
    // unloaded, with its mipmap and gray attributes folded into its flags, and Load makes the
    // texture on the first request.
    for_each_node(document, "//ResourceScript/Texture", [&](const CXmlNode& node) {
        const std::string alias = node.GetString("alias", "");
        std::string file = node.GetString("file", "");
        LogTrace("Caching texture '%s'...", alias.c_str());
        if (alias.empty() || file.empty())
            return;
        const std::uint32_t flags = (node.GetBool("mipmap", false) ? flag_mipmap : 0u) |
                                    (node.GetBool("gray", false) ? flag_gray : 0u);
        cache_.put(alias, TextureCacheEntry({}, id, std::move(file), flags));
    });
}

bool CTextureCache::Precache(const char* path)
{
    return cache_.for_script(path, [this](const std::string& key, TextureCacheEntry& entry) { Load(key, entry); });
}

unsigned long CTextureCache::PurgeUnused()
{
    // A texture that several names reach (an alias and its file's path) is
    // unused when the cache's entries are all that hold it.
    std::unordered_map<ITexture*, unsigned> holders;
    for (const auto& [key, entry] : cache_.entries())
        if (entry.texture)
            ++holders[entry.texture.get()];
    std::unordered_set<ITexture*> unused;
    // Grey copies are never freed here. A texture is unused when its reference count equals the
    // number of entries holding it: an alias and its path both holding a texture whose count is 2
    // release it.
    for (const auto& [texture, count] : holders)
        if (!texture->IsGrayed() && reference_count(*texture) == count)
            unused.insert(texture);
    // The result counts emptied entries, not textures, so a texture shared by two entries adds 2.
    unsigned long freed = 0;
    for (auto& [key, entry] : cache_.entries()) {
        if (entry.texture && unused.count(entry.texture.get()) != 0) {
            entry.texture.reset();
            ++freed;
        }
    }
    return freed;
}

const core::dynamic_interface<ITexture>* CTextureCache::LoadedFile(const std::string& file, std::uint32_t flags)
{
    std::string wanted = file;
    core::normalize_path(wanted);
    // A linear scan that normalises each entry's file on every call. Flags must match exactly, so
    // a mipmapped load and a plain load of one file remain two textures.
    for (const auto& [key, entry] : cache_.entries()) {
        if (!entry.texture || entry.flags != flags || entry.file.empty())
            continue;
        std::string held = entry.file;
        core::normalize_path(held);
        if (held == wanted)
            return &entry.texture;
    }
    return nullptr;
}

const core::dynamic_interface<ITexture>& CTextureCache::Load(const std::string& key, TextureCacheEntry& entry)
{
    if (!entry.texture) {
        const core::dynamic_interface<ITexture>* loaded = LoadedFile(entry.file, entry.flags);
        // A failed load leaves the entry empty, so the next request for this key tries again.
        entry.texture = loaded != nullptr ? *loaded : load_texture(entry.file, entry.flags, key);
    }
    return entry.texture;
}

core::dynamic_interface<ITexture> CTextureCache::GetTexture(const char* name, unsigned flags)
{
    if (name == nullptr || *name == '\0')
        return {};
    const std::string key = texture_key(name, flags);
    if (TextureCacheEntry* entry = cache_.find(key.c_str()))
        return Load(key, *entry);
    // A path to a file an alias has loaded already gets that texture.
    const core::dynamic_interface<ITexture>* loaded = LoadedFile(name, flags);
    core::dynamic_interface<ITexture> texture = loaded != nullptr ? *loaded : load_texture(name, flags, key);
    // Only a texture that exists is stored, with script id 0 and the requested name as its file.
    // Later requests for this key then go through the entry, and a failed load is retried.
    if (texture)
        cache_.put(key, TextureCacheEntry(texture, 0, name, flags));
    return texture;
}

bool CTextureCache::IsLoaded(const char* name, unsigned flags)
{
    if (name == nullptr || *name == '\0')
        return false;
    const std::string key = texture_key(name, flags);
    if (const TextureCacheEntry* entry = cache_.find(key.c_str()))
        return entry->texture || (!entry->file.empty() && LoadedFile(entry->file, entry->flags) != nullptr);
    return LoadedFile(name, flags) != nullptr;
}

unsigned long CTextureCache::CountNames(const ITexture* texture)
{
    unsigned long names = 0;
    // A null texture always gives 0.
    for (const auto& [key, entry] : cache_.entries())
        if (texture != nullptr && entry.texture.get() == texture)
            ++names;
    return names;
}

core::dynamic_interface<ITexture> CTextureCache::GetGrayTexture(const core::dynamic_interface<ITexture>& texture)
{
    if (!texture)
        return {};
    if (texture->IsGrayed())
        return texture;
    // Grey copies are keyed by the source's name, so every source with that name gets the same
    // copy. A copy is stored only when the source has a name.
    const std::string key = texture->GetName().empty() ? std::string() : gray_prefix + texture->GetName();
    if (TextureCacheEntry* entry = cache_.find(key.c_str()))
        return entry->texture;
    if (!kernel_graphics.is_available())
        return {};
    core::dynamic_interface<ITexture> copy = kernel_graphics->CreateGrayTexture(texture, key.c_str());
    if (copy && !key.empty())
        cache_.put(key, TextureCacheEntry(copy));
    return copy;
}

bool CTextureCache::AddTexture(const core::dynamic_interface<ITexture>& texture)
{
    if (!texture || texture->GetName().empty())
        return false;
    cache_.put(texture->GetName(), TextureCacheEntry(texture));
    return true;
}

bool CTextureCache::RemoveTexture(const core::dynamic_interface<ITexture>& texture)
{
    if (!texture || texture->GetName().empty())
        return false;
    // Erases whatever entry is stored under the texture's name.
    return cache_.entries().erase(texture->GetName()) != 0;
}

void CTextureCache::LogState(int order)
{
    std::vector<TextureInfo> infos;
    std::uint64_t total = 0;
    // A texture several names share counts once.
    std::unordered_set<const ITexture*> listed;
    for (const auto& [key, entry] : cache_.entries()) {
        // Each texture is listed once, under the file of the first entry met that holds it.
        // Registered textures and grey copies have an empty file.
        if (!entry.texture || !listed.insert(entry.texture.get()).second)
            continue;
        // Counts 4 bytes per texel: 256 by 256 gives 262144 bytes, shown as 256K. Sizes under 1024
        // bytes show as 0K.
        const std::uint32_t bytes = entry.texture->GetHeight() * entry.texture->GetWidth() * 4u;
        infos.push_back({entry.file, bytes});
        total += bytes;
    }
    // Order 1 sorts by file ascending and any other order by size descending. The stable sort
    // keeps map order among equal items.
    std::stable_sort(infos.begin(), infos.end(), order == 1 ? IsTextureInfoFileLess : IsTextureInfoSizeMore);
    if (!kernel_log.is_available())
        return;
    kernel_log->Write(ILog::color_black, true, "Texture cache state. Full size of loaded textures %dK",
                      static_cast<int>(total >> 10));
    for (const TextureInfo& info : infos)
        kernel_log->Write(ILog::color_black, false, "%dK\t: %s", static_cast<int>(info.size >> 10),
                          info.file.c_str());
}

} // namespace velmo::resources_impl
