// What the tests of the game's dialogs share: layouts written in the tests
// read as XML, the engine's controls (with the game's own kinds) and values,
// recording graphics, a loop whose frames last 1/60 s, recorded media, timed
// particles, scripted input, and the level and loop clocks at 0.  A test's
// fixture adds its values, kinds, strings and player on top.
#pragma once

#include "../engine/kernel/file_system/file_system_fixture.h"

#include "controls/gui_area.h"
#include "core/handles.h"
#include "fake_gui_kinds.h"
#include "fake_input.h"
#include "frame_loop.h"
#include "gui/controls/engine_controls.h"
#include "gui/gui_dialog.h"
#include "media_fakes.h"
#include "objects/xml.h"
#include "recording_graphics.h"
#include "scenes/game/level_clock.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"
#include "timed_particles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

class GameDialogsFixture : public FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        Create(nullptr);
        velmo::kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        velmo::engine_loop = core::static_interface<ILoop>(&loop_);
        velmo::engine_media = core::static_interface<IMedia>(&media_);
        controls_ = engine_impl::CreateControlsSystem();
        velmo::engine_controls = controls_->GetControlsSystem();
        RegisterGameControls(*velmo::engine_controls);
        values_ = engine_impl::CreateValuesSystem();
        velmo::engine_values = values_->GetValuesSystem();
        level_time::reset();
        core::loop_time::reset();
    }

    void TearDown() override
    {
        documents_.clear();
        velmo::engine_values = {};
        values_->Destroy();
        velmo::engine_controls = {};
        controls_->Destroy();
        velmo::engine_media = {};
        velmo::engine_loop = {};
        velmo::kernel_graphics = {};
        FileSystemFixture::TearDown();
    }

    // The root element of `xml`, kept alive as long as the test.
    CXmlNode Node(const std::string& xml)
    {
        documents_.push_back(std::make_unique<CXmlFile>(xml, true));
        return documents_.back()->SelectNode("/*");
    }

    static void Click(CGuiDialog& dialog, const std::string& id)
    {
        dialog.OnControlClick(dialog.GetWidget<CGuiControl>(id).get());
    }

    CRecordingGraphics graphics_;
    FakeInput input_;
    FakeGuiCache kinds_;
    TimedParticles particles_;
    MediaCallJournal media_;
    SixtiethLoop loop_;

private:
    core::static_interface<engine_impl::IControlsProvider> controls_;
    core::static_interface<engine_impl::IValuesProvider> values_;
    std::vector<std::unique_ptr<CXmlFile>> documents_;
};

} // namespace velmo::test
