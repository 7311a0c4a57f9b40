// Stand-ins for the control tests: a sprite cache whose kinds the test
// declares (each on a picture of its own in memory), a GUI cache holding the
// kinds the test puts in it, and the engine's controls and values services
// with a loop whose frame and step the test sets.  The locale is the label
// tests' one: square glyphs 10 units wide.
#pragma once

#include "../objects/text/text_fakes.h"
#include "dialog/dialog_fakes.h"

#include "capture_log.h"
#include "core/handles.h"
#include "kernel/data.h"
#include "resources/gui_cache.h"
#include "resources/sprite_cache.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace velmo::test {

// A document read from a named stream, so that its elements know a file.
class TextStream final : public core::referrable_of<IReadData> {
public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    const void* GetData() override { return text_.data(); }
    unsigned long GetSize() override { return static_cast<unsigned long>(text_.size()); }
    unsigned long GetPos() override { return pos_; }
    void Preload(bool) override {}
    bool Seek(std::int32_t offset, int origin) override
    {
        const long base = origin == sys::seek_end ? static_cast<long>(text_.size())
                                                  : (origin == sys::seek_current ? static_cast<long>(pos_) : 0);
        const long target = base + offset;
        pos_ = target < 0 ? 0 : static_cast<unsigned long>(target);
        return target >= 0;
    }
    unsigned long Read(void* destination, unsigned long count) override
    {
        if (pos_ >= text_.size())
            return 0;
        const unsigned long n = std::min<unsigned long>(count, static_cast<unsigned long>(text_.size()) - pos_);
        std::memcpy(destination, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string text_;
    unsigned long pos_ = 0;
};

inline std::unique_ptr<CXmlFile> NamedDocument(const std::string& text, const char* name)
{
    return std::make_unique<CXmlFile>(core::dynamic_interface<IReadData>(new TextStream(text)), name);
}

class FakeSprites final : public ISpriteCache {
public:
    FakeSprites() { rm_sprite_cache = core::static_interface<ISpriteCache>(this); }
    ~FakeSprites() override { rm_sprite_cache = {}; }

    // A kind showing the whole of a width x height picture held in memory.
    SpriteDesc& Add(const std::string& alias, int width, int height)
    {
        return Add(alias, core::dynamic_interface<ITexture>(new MemoryTexture(width, height)));
    }
    // A kind showing the whole of the texture's picture.
    SpriteDesc& Add(const std::string& alias, const core::dynamic_interface<ITexture>& texture)
    {
        textures_.push_back(texture);
        SpriteDesc& desc = kinds_[alias];
        desc = MakeDesc(texture.get(), core::rect2f(0.0f, 0.0f, static_cast<float>(texture->GetImgWidth()),
                                                    static_cast<float>(texture->GetImgHeight())));
        return desc;
    }

    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    bool UnloadScriptById(unsigned long) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    bool PrecacheById(long) override { return true; }
    bool PurgeUnused() override { return false; }
    const SpriteDesc& GetDesc(const char* alias) override
    {
        const auto it = kinds_.find(alias != nullptr ? alias : "");
        return it != kinds_.end() ? it->second : none_;
    }
    bool Has(const char* alias) override { return kinds_.count(alias != nullptr ? alias : "") != 0; }

private:
    std::map<std::string, SpriteDesc> kinds_;
    std::vector<core::dynamic_interface<ITexture>> textures_;
    SpriteDesc none_;
};

class FakeGuiCache final : public IGuiCache {
public:
    FakeGuiCache() { rm_gui_cache = core::static_interface<IGuiCache>(this); }
    ~FakeGuiCache() override { rm_gui_cache = {}; }

    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    bool UnloadScriptById(unsigned long) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    unsigned long PurgeUnused() override { return 1; }
    const GuiPanelDesc* GetPanelDesc(const char*) override { return nullptr; }
    const GuiGlyphDesc* GetGlyphDesc(const char*) override { return nullptr; }
    const GuiButtonDesc* GetButtonDesc(const char*) override { return nullptr; }
    const GuiTrackBarDesc* GetTrackBarDesc(const char* kind) override { return Find(track_bars, kind); }
    const GuiProgressBarDesc* GetProgressBarDesc(const char* kind) override { return Find(progress_bars, kind); }
    const GuiCheckBoxDesc* GetCheckBoxDesc(const char*) override { return nullptr; }
    const GuiIndicatorStates* GetIndicatorDesc(const char* kind) override { return Find(indicators, kind); }

    std::map<std::string, GuiTrackBarDesc> track_bars;
    std::map<std::string, GuiProgressBarDesc> progress_bars;
    std::map<std::string, GuiIndicatorStates> indicators;

private:
    template <class T>
    static const T* Find(const std::map<std::string, T>& kinds, const char* name)
    {
        const auto it = kinds.find(name != nullptr ? name : "");
        return it != kinds.end() ? &it->second : nullptr;
    }
};

// The services a dialog of real controls needs: the control registry with
// the built-in tags, the values service and a loop the test drives.
class ControlServices {
public:
    ControlServices()
        : controls_(engine_impl::CreateControlsSystem()), values_(engine_impl::CreateValuesSystem())
    {
        engine_controls = controls_->GetControlsSystem();
        engine_values = values_->GetValuesSystem();
        engine_loop = core::static_interface<ILoop>(&loop);
    }
    ~ControlServices()
    {
        engine_loop = {};
        engine_values = {};
        engine_controls = {};
        values_->Destroy();
        controls_->Destroy();
    }
    ControlServices(const ControlServices&) = delete;
    ControlServices& operator=(const ControlServices&) = delete;

    StepLoop loop;

private:
    core::static_interface<engine_impl::IControlsProvider> controls_;
    core::static_interface<engine_impl::IValuesProvider> values_;
};

} // namespace velmo::test
