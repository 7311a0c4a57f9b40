// Stand-ins for the caches the sprite cache reads through, for the fuzz
// target and the benchmarks: one document for every script path, one picture
// of a fixed size for every texture name, and the default render state for
// every alias; and a texture cache that only remembers what was asked of it.
#pragma once

#include "cache_stub.h"

#include "kernel/graphics.h"
#include "kernel/graphics_resources.h"
#include "objects/xml.h"
#include "resources/render_state_cache.h"
#include "resources/texture_cache.h"
#include "resources/xml_cache.h"

#include <set>
#include <string>

namespace velmo::test {

class OneDocumentXml final : public IXmlCache {
public:
    explicit OneDocumentXml(core::dynamic_interface<CXmlFile> document) : document_(std::move(document)) {}
    void Clear() override {}
    core::dynamic_interface<CXmlFile> GetXml(const char*) override { return document_; }

private:
    core::dynamic_interface<CXmlFile> document_;
};

// A picture of width x height in a texture of the next powers of two; it has
// no pixels.
class FixedPicture final : public core::referrable_of<ITexture> {
public:
    FixedPicture(int width, int height) : img_size_(width, height), size_(power_of_two(width), power_of_two(height)) {}

    const std::string& GetName() const override { return name_; }
    bool IsGrayed() const override { return false; }
    const core::size2<int>& GetSize() const override { return size_; }
    unsigned GetWidth() const override { return static_cast<unsigned>(size_.width); }
    unsigned GetHeight() const override { return static_cast<unsigned>(size_.height); }
    const core::size2<int>& GetImgSize() const override { return img_size_; }
    unsigned GetImgWidth() const override { return static_cast<unsigned>(img_size_.width); }
    unsigned GetImgHeight() const override { return static_cast<unsigned>(img_size_.height); }
    std::uint32_t* Lock(bool, int, int, int, int) override { return nullptr; }
    void Unlock() override {}
    unsigned GetOglTexture() const override { return 0; }

private:
    static int power_of_two(int n)
    {
        int p = 1;
        while (p < n)
            p *= 2;
        return p;
    }

    std::string name_ = "picture";
    core::size2<int> img_size_;
    core::size2<int> size_;
};

// A texture cache that serves nothing: each stand-in overrides what it gives.
class TextureCacheStub : public NoScriptCache<ITextureCache> {
public:
    unsigned long PurgeUnused() override { return 0; }
    core::dynamic_interface<ITexture> GetTexture(const char*, unsigned) override { return {}; }
    bool IsLoaded(const char*, unsigned) override { return false; }
    unsigned long CountNames(const ITexture*) override { return 0; }
    core::dynamic_interface<ITexture> GetGrayTexture(const core::dynamic_interface<ITexture>& t) override { return t; }
    bool AddTexture(const core::dynamic_interface<ITexture>&) override { return false; }
    bool RemoveTexture(const core::dynamic_interface<ITexture>&) override { return false; }
    void LogState(int) override {}
};

class OnePictureTextures final : public TextureCacheStub {
public:
    OnePictureTextures(int width, int height) : picture_(new FixedPicture(width, height)) {}

    core::dynamic_interface<ITexture> GetTexture(const char*, unsigned) override
    {
        ++requests_;
        return picture_;
    }
    // How many textures were asked for.
    int Requests() const { return requests_; }

private:
    core::dynamic_interface<ITexture> picture_;
    int requests_ = 0;
};

// No texture for any name; remembers the names asked for, the last and all.
class NamedTextures final : public TextureCacheStub {
public:
    core::dynamic_interface<ITexture> GetTexture(const char* name, unsigned) override
    {
        last_name = name;
        names.insert(name);
        return {};
    }

    std::string last_name;
    std::set<std::string> names;
};

class DefaultRenderStates final : public NoScriptCache<IRenderStateCache> {
public:
    DefaultRenderStates() = default;
    // `alias` answers `index`; every other alias the default state.
    DefaultRenderStates(std::string alias, unsigned long index) : alias_(std::move(alias)), index_(index) {}

    bool UnloadScriptById(unsigned long) override { return false; }
    bool PurgeUnused() override { return true; }
    unsigned long GetRenderState(const char* alias) override
    {
        return alias != nullptr && !alias_.empty() && alias_ == alias ? index_ : RS_DEFAULT;
    }

private:
    std::string alias_;
    unsigned long index_ = RS_DEFAULT;
};

} // namespace velmo::test
