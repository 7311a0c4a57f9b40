// Stand-ins for the control tests: sprite kinds, grey textures, control kinds
// and sounds held in code, a channel whose position and fade the test sets,
// a receiver that journals every report, and a fixture that builds a dialog
// from XML through the engine's control registry and drives it with
// scripted input.
#pragma once

#include "../../objects/text/text_fakes.h"
#include "capture_log.h"
#include "fake_gui_kinds.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "gui/controls/engine_controls.h"
#include "media_fakes.h"

#include "core/handles.h"
#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_check_box.h"
#include "gui/gui_dialog.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/controls.h"
#include "systems/media.h"
#include "systems/particles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmo::test {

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
        rm_texture_cache = core::static_interface<ITextureCache>(&textures);
        kinds.fallback = "0";
        engine_media = core::static_interface<IMedia>(&media);
        engine_particles = core::static_interface<IParticles>(&particles);
    }
    ~ControlServices()
    {
        engine_particles = {};
        engine_media = {};
        rm_texture_cache = {};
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
