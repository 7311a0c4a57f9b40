// Sprite kinds and textures held in code for the control tests: a sprite
// cache that answers the kinds the test puts in it, and a texture cache that
// gives one texture for every name and one grey copy for every texture.
#pragma once

#include "../engine/objects/object_fakes.h"
#include "cache_stub.h"
#include "fake_resources.h"
#include "recording_graphics.h"

#include "core/handles.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"

#include <map>
#include <string>
#include <vector>

namespace velmo::test {

// Sprite kinds by alias; an unknown alias gives an empty kind.  While it
// lives it is the engine's sprite cache.
class FakeSprites final : public NoScriptCache<ISpriteCache> {
public:
    FakeSprites() { rm_sprite_cache = core::static_interface<ISpriteCache>(this); }
    ~FakeSprites() override { rm_sprite_cache = {}; }
    FakeSprites(const FakeSprites&) = delete;
    FakeSprites& operator=(const FakeSprites&) = delete;

    // A kind showing the whole of a width x height picture held in memory.
    SpriteDesc& Add(const std::string& alias, int width, int height)
    {
        return Add(alias, core::dynamic_interface<ITexture>(new MemoryTexture(width, height)));
    }
    // A kind showing the whole of the texture's picture.
    SpriteDesc& Add(const std::string& alias, const core::dynamic_interface<ITexture>& texture)
    {
        textures_.push_back(texture);
        SpriteDesc& desc = kinds[alias];
        desc = MakeDesc(texture.get(), core::rect2f(0.0f, 0.0f, static_cast<float>(texture->GetImgWidth()),
                                                    static_cast<float>(texture->GetImgHeight())));
        return desc;
    }

    bool UnloadScriptById(unsigned long) override { return false; }
    bool PrecacheById(long) override { return true; }
    bool PurgeUnused() override { return false; }
    const SpriteDesc& GetDesc(const char* alias) override
    {
        const auto it = kinds.find(alias != nullptr ? alias : "");
        return it != kinds.end() ? it->second : none_;
    }
    bool Has(const char* alias) override { return kinds.count(alias != nullptr ? alias : "") != 0; }

    std::map<std::string, SpriteDesc> kinds;

private:
    std::vector<core::dynamic_interface<ITexture>> textures_;
    SpriteDesc none_;
};

// Every texture name gives one texture; the grey copy of any texture is one
// other texture.
class FakeTextures final : public TextureCacheStub {
public:
    core::dynamic_interface<ITexture> GetTexture(const char*, unsigned) override { return texture; }
    core::dynamic_interface<ITexture> GetGrayTexture(const core::dynamic_interface<ITexture>&) override
    {
        ++grey_requests;
        return grey;
    }

    core::dynamic_interface<ITexture> texture{new MemoryTexture(256, 256)};
    core::dynamic_interface<ITexture> grey{new MemoryTexture(256, 256, 0xFF808080u)};
    int grey_requests = 0;
};

} // namespace velmo::test
