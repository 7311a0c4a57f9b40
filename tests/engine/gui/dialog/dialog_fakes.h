// Stand-ins for the dialog tests (the graphics service that journals the world
// transform and alpha factor set on it is the recording graphics): a loop whose time step the test
// chooses, and a control type of the tests' own that journals its drawing.
#pragma once

#include "recording_graphics.h"

#include "core/handles.h"
#include "gui/gui_control.h"
#include "kernel/graphics.h"
#include "objects/xml.h"
#include "systems/loop.h"

#include <string>
#include <vector>

namespace velmo::test {

// A loop whose step and frame number the test sets.
class StepLoop final : public ILoop {
public:
    int Run(IRunnable*) override { return 1; }
    int Run(const std::shared_ptr<IRunnable>&) override { return 1; }
    int RunFrame(IRunnable*) override { return 1; }
    int RunFrame(const std::shared_ptr<IRunnable>&) override { return 1; }
    void SetTargetFps(float) override {}
    float GetTargetFps() const override { return 60.0f; }
    float GetFps() const override { return 60.0f; }
    std::uint64_t GetFrame() const override { return frame; }
    std::uint64_t GetTimeMs() const override { return 0; }
    float GetTime() const override { return 0.0f; }
    float GetTimeDelta() const override { return step; }
    float GetFrameDelta() const override { return step; }
    void ShowStatus(bool) override {}
    bool IsStatusShown() const override { return false; }
    void EnableDesignMode(bool) override {}
    bool IsDesignModeEnabled() const override { return false; }

    float step = 1.0f / 60.0f;
    std::uint64_t frame = 0;
};

// The tests' own control ("PROBE"): takes the mouse, journals its drawing
// with its id, and reports through the control base.
class ProbeControl final : public CGuiControl, public GuiControlCreator<ProbeControl> {
public:
    ProbeControl(const CXmlNode& node, IGuiEventReceiver* receiver)
        : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES)
    {
    }
    static Journal* journal;

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override
    {
        if (journal != nullptr)
            journal->push_back("draw " + GetId());
    }
};

} // namespace velmo::test
