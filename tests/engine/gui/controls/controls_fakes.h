// Stand-ins for the control tests: sprite kinds, grey textures, control kinds
// and sounds held in code, a channel whose position and fade the test sets,
// a receiver that journals every report, and a fixture that builds a dialog
// from XML through the engine's control registry and drives it with
// scripted input.
#pragma once

#include "../../objects/object_fakes.h"
#include "../../objects/text/text_fakes.h"
#include "capture_log.h"
#include "fake_input.h"
#include "media_fakes.h"

#include "core/handles.h"
#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_check_box.h"
#include "gui/gui_dialog.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "resources/gui_cache.h"
#include "resources/sprite_cache.h"
#include "resources/texture_cache.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "systems/media.h"
#include "systems/particles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmo::test {

// Sprite kinds by alias; an unknown alias gives an empty kind.
class FakeSprites final : public ISpriteCache {
public:
    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    bool UnloadScriptById(unsigned long) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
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
    SpriteDesc none_;
};

// Every texture name gives one texture; the grey copy of any texture is one
// other texture.
class FakeTextures final : public ITextureCache {
public:
    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    unsigned long PurgeUnused() override { return 0; }
    core::dynamic_interface<ITexture> GetTexture(const char*, unsigned) override { return texture; }
    core::dynamic_interface<ITexture> GetGrayTexture(const core::dynamic_interface<ITexture>&) override
    {
        ++grey_requests;
        return grey;
    }
    bool AddTexture(const core::dynamic_interface<ITexture>&) override { return false; }
    bool RemoveTexture(const core::dynamic_interface<ITexture>&) override { return false; }
    void LogState(int) override {}

    core::dynamic_interface<ITexture> texture{new MemoryTexture(256, 256)};
    core::dynamic_interface<ITexture> grey{new MemoryTexture(256, 256, 0xFF808080u)};
    int grey_requests = 0;
};

// Kinds by name as the tests give them; an unknown name gives kind "0" (or
// none), an empty name none.
class FakeGuiCache final : public IGuiCache {
public:
    unsigned long LoadScript(const char*) override { return 0; }
    bool UnloadScript(const char*) override { return false; }
    bool UnloadScriptById(unsigned long) override { return false; }
    void Clear() override {}
    bool Precache(const char*) override { return true; }
    unsigned long PurgeUnused() override { return 1; }
    const GuiPanelDesc* GetPanelDesc(const char* kind) override { return Find(panels, kind); }
    const GuiGlyphDesc* GetGlyphDesc(const char* kind) override { return Find(glyphs, kind); }
    const GuiButtonDesc* GetButtonDesc(const char* kind) override { return Find(buttons, kind); }
    const GuiTrackBarDesc* GetTrackBarDesc(const char*) override { return nullptr; }
    const GuiProgressBarDesc* GetProgressBarDesc(const char*) override { return nullptr; }
    const GuiCheckBoxDesc* GetCheckBoxDesc(const char* kind) override { return Find(check_boxes, kind); }
    const GuiIndicatorStates* GetIndicatorDesc(const char*) override { return nullptr; }

    std::map<std::string, GuiPanelDesc> panels;
    std::map<std::string, GuiGlyphDesc> glyphs;
    std::map<std::string, GuiButtonDesc> buttons;
    std::map<std::string, GuiCheckBoxDesc> check_boxes;

private:
    template <class T>
    static const T* Find(const std::map<std::string, T>& kinds, const char* name)
    {
        if (name == nullptr || *name == '\0')
            return nullptr;
        auto it = kinds.find(name);
        if (it == kinds.end())
            it = kinds.find("0");
        return it != kinds.end() ? &it->second : nullptr;
    }
};

// A sound track whose position and fade the test moves by hand.
class TrackChannel final : public FakeChannel {
public:
    float GetPosition() override { return position; }
    bool IsActive() override { return !stopped; }
    bool IsSliding() override { return sliding; }
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }
    void Slide(int volume, int pan, float seconds, float pitch) override
    {
        FakeChannel::Slide(volume, pan, seconds, pitch);
        sliding = true;
    }

    float position = 0.0f;
    bool sliding = false;
    bool paused = false;
};

using SoundJournal = RecordingMedia<TrackChannel>;

// Emitters without a particle instance for every name but "missing"; "pyro"
// is one of the second particle interface.
class FakeParticles final : public IParticles {
public:
    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        return CreateEmitter(std::string(name != nullptr ? name : ""), x, y, play);
    }
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool) override
    {
        if (name.empty() || name == "missing")
            return nullptr;
        if (name == "pyro")
            return std::make_shared<CPyroEmitter>(name, x, y, false);
        return std::make_shared<CMagicEmitter>(std::unique_ptr<IMagicEmitter>(), name, x, y, false);
    }
};

// Journals the reports of the controls as "<event> <id>".
class ReportJournal final : public IGuiEventReceiver {
public:
    void OnControlMouseEnter(CGuiControl* c) override { Note("enter", c); }
    void OnControlMouseLeave(CGuiControl* c) override { Note("leave", c); }
    void OnControlMouseHold(CGuiControl* c) override { Note("hold", c); }
    void OnControlDown(CGuiControl* c) override { Note("down", c); }
    void OnControlUp(CGuiControl* c) override { Note("up", c); }
    void OnControlClick(CGuiControl* c) override { Note("click", c); }
    void OnButtonLock(AGuiBaseButton* c) override { Note("lock", c); }
    void OnButtonUnlock(AGuiBaseButton* c) override { Note("unlock", c); }
    void OnControlDownAux(CGuiControl* c, btn::ButtonType) override { Note("down2", c); }
    void OnControlUpAux(CGuiControl* c, btn::ButtonType) override { Note("up2", c); }
    void OnControlClickAux(CGuiControl* c, btn::ButtonType) override { Note("click2", c); }
    void OnCheckBoxChange(CGuiCheckBox* c) override { Note("change", c); }
    void OnButtonGroupSelectItem(CGuiButtonGroup* g, unsigned long key, const std::string& caption) override
    {
        events.push_back("select " + g->GetId() + " " + std::to_string(static_cast<long>(key)) + " " + caption);
    }

    // The events joined by blanks, ids left out.
    std::string Names() const
    {
        std::string all;
        for (const std::string& e : events)
            all += (all.empty() ? "" : " ") + e.substr(0, e.find(' '));
        return all;
    }

    std::vector<std::string> events;

private:
    void Note(const char* what, CGuiControl* c) { events.push_back(std::string(what) + " " + c->GetId()); }
};

// A sprite kind `width` x `height` cut from a texture of its own.
inline SpriteDesc PlainKind(float width, float height)
{
    return MakeDesc(new MemoryTexture(256, 256), core::rect2f(0.0f, 0.0f, width, height));
}

// While it lives: the engine's control registry, and sprite kinds, textures,
// control kinds, sounds and particles in code.
class ControlServices {
public:
    ControlServices()
    {
        provider_ = engine_impl::CreateControlsSystem();
        engine_controls = provider_->GetControlsSystem();
        rm_sprite_cache = core::static_interface<ISpriteCache>(&sprites);
        rm_texture_cache = core::static_interface<ITextureCache>(&textures);
        rm_gui_cache = core::static_interface<IGuiCache>(&kinds);
        engine_media = core::static_interface<IMedia>(&media);
        engine_particles = core::static_interface<IParticles>(&particles);
    }
    ~ControlServices()
    {
        engine_particles = {};
        engine_media = {};
        rm_gui_cache = {};
        rm_texture_cache = {};
        rm_sprite_cache = {};
        engine_controls = {};
        provider_->Destroy();
    }
    ControlServices(const ControlServices&) = delete;
    ControlServices& operator=(const ControlServices&) = delete;

    FakeSprites sprites;
    FakeTextures textures;
    FakeGuiCache kinds;
    SoundJournal media;
    FakeParticles particles;

private:
    core::static_interface<engine_impl::IControlsProvider> provider_;
};

// The services, a recording graphics service, scripted input and a dialog
// built from XML that reports to a journal; Frame runs one frame of input
// and update.
class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture()
    {
        kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        sprites_.kinds["face"] = PlainKind(40.0f, 20.0f);
    }
    ~ControlsFixture() override
    {
        dialog_.reset();
        kernel_graphics = {};
    }

    // A dialog of the controls in `controls` (Control elements).
    std::shared_ptr<CGuiDialog> Build(const std::string& controls)
    {
        CXmlFile document("<Dialog>" + controls + "</Dialog>", true);
        dialog_ = std::make_shared<CGuiDialog>(document.SelectNode("/Dialog"), &journal_, AWidget::OPENED);
        return dialog_;
    }
    template <class T>
    std::shared_ptr<T> Get(const std::string& id)
    {
        return dialog_->GetWidget<T>(id);
    }
    void Frame(float dt = 0.1f)
    {
        dialog_->ProcessInput(dt);
        dialog_->Update(dt);
        input_.NextFrame();
    }
    void Click(int x, int y)
    {
        input_.MoveTo(x, y);
        Frame();
        input_.Press(MB_LEFT);
        Frame();
        input_.Release(MB_LEFT);
        Frame();
    }
    // A kind read from `xml` by `parse`.
    template <class T>
    static T Parse(const std::string& xml, void (*parse)(const CXmlNode&, T&))
    {
        CXmlFile document(xml, true);
        T desc;
        parse(document.SelectNode("/*"), desc);
        return desc;
    }

    CaptureLog log_;
    FakeLocale locale_;
    ControlServices services_;
    FakeSprites& sprites_ = services_.sprites;
    FakeTextures& textures_ = services_.textures;
    FakeGuiCache& kinds_ = services_.kinds;
    SoundJournal& media_ = services_.media;
    Journal graphics_journal_;
    CRecordingGraphics graphics_{graphics_journal_};
    FakeInput input_;
    ReportJournal journal_;
    std::shared_ptr<CGuiDialog> dialog_;
};

} // namespace velmo::test
