// Stand-ins for the dialog tests: a graphics service that records the world
// transform and alpha factor set on it, a loop whose time step the test
// chooses, and a control type of the tests' own that journals its drawing.
#pragma once

#include "core/handles.h"
#include "gui/gui_control.h"
#include "kernel/graphics.h"
#include "objects/xml.h"
#include "systems/loop.h"

#include <string>
#include <vector>

namespace velmo::test {

using Journal = std::vector<std::string>;

class RecordingGraphics final : public IGraphics {
public:
    explicit RecordingGraphics(Journal& journal) : journal_(journal) {}

    void SetWorldTransform(float cx, float cy, float ox, float oy, float angle, float sx, float sy) override
    {
        char text[160];
        std::snprintf(text, sizeof text, "transform %g %g %g %g %.4f %g %g", cx, cy, ox, oy, angle, sx, sy);
        journal_.push_back(text);
    }
    void SetAlphaFactor(float factor) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "alpha %g", factor);
        journal_.push_back(text);
        alpha_ = factor;
    }
    float GetAlphaFactor() override { return alpha_; }

    unsigned GetVideoMemory() override { return 0; }
    int GetWorldWidth() override { return 1024; }
    int GetWorldHeight() override { return 768; }
    int GetBpp() override { return 32; }
    core::point2<float> ScreenToWorld(const core::point2<float>& p) override { return p; }
    core::point2<float> WorldToScreen(const core::point2<float>& p) override { return p; }
    int GetGamma() override { return 0; }
    void SetGamma(int) override {}
    void BeginScene(const core::dynamic_interface<ITarget>&) override {}
    void Clear(unsigned, unsigned) override {}
    void EndScene() override {}
    void SetViewport(int, int, int, int) override {}
    void SetMatrix(int, const Matrix4&) override {}
    void SetLight(const Light&, int) override {}
    void DisableLight(int) override {}
    void RenderLine(const Line&) override {}
    void RenderTriple(const Triple&) override {}
    void RenderQuad(const Quad&) override {}
    void RenderQuads(const QuadArray&) override {}
    void RenderVertexArray(const VertexArray&) override {}
    core::dynamic_interface<ITexture> CreateTexture(int, int) override { return {}; }
    core::dynamic_interface<ITexture> LoadTexture(const char*, unsigned, unsigned, const char*) override { return {}; }
    core::dynamic_interface<ITexture> CopyTexture(const core::dynamic_interface<ITexture>&, const char*) override
    {
        return {};
    }
    core::dynamic_interface<ITexture> CreateGrayTexture(const core::dynamic_interface<ITexture>&, const char*) override
    {
        return {};
    }
    bool SetTextureName(const core::dynamic_interface<ITexture>&, const char*) override { return false; }
    core::dynamic_interface<ITarget> CreateTarget(int, int, bool, bool) override { return {}; }
    core::dynamic_interface<IIndexBuffer> CreateIndexBuffer(unsigned) override { return {}; }
    core::dynamic_interface<IVertexBuffer> CreateVertexBuffer(unsigned, unsigned, unsigned) override { return {}; }
    void SetZEnable(bool, unsigned long) override {}
    void SetZWriteEnable(bool, unsigned long) override {}
    void SetFillMode(int, unsigned long) override {}
    void SetCullMode(int, unsigned long) override {}
    void SetAlphaTestEnable(bool, unsigned long) override {}
    void SetAlphaFunc(int, int, unsigned long) override {}
    void SetBlendEnable(bool, unsigned long) override {}
    void SetBlendMode(int, int, int, unsigned long) override {}
    void SetTextureColorOp(unsigned, int, int, int, unsigned long) override {}
    void SetTextureAlphaOp(unsigned, int, int, int, unsigned long) override {}
    unsigned long AddRenderState(const RenderState&) override { return 0; }
    void ApplyRenderState(unsigned long) override {}
    void SetRenderState(const RenderState&) override {}
    const RenderState& GetRenderState() override { return state_; }
    const RenderState& GetRenderStateAt(unsigned long) override { return state_; }

private:
    Journal& journal_;
    float alpha_ = 1.0f;
    RenderState state_{};
};

// A loop whose step the test sets.
class StepLoop final : public ILoop {
public:
    int Run(IRunnable*) override { return 1; }
    int Run(const std::shared_ptr<IRunnable>&) override { return 1; }
    int RunFrame(IRunnable*) override { return 1; }
    int RunFrame(const std::shared_ptr<IRunnable>&) override { return 1; }
    void SetTargetFps(float) override {}
    float GetTargetFps() const override { return 60.0f; }
    float GetFps() const override { return 60.0f; }
    std::uint64_t GetFrame() const override { return 0; }
    std::uint64_t GetTimeMs() const override { return 0; }
    float GetTime() const override { return 0.0f; }
    float GetTimeDelta() const override { return step; }
    float GetFrameDelta() const override { return step; }
    void ShowStatus(bool) override {}
    bool IsStatusShown() const override { return false; }
    void EnableDesignMode(bool) override {}
    bool IsDesignModeEnabled() const override { return false; }

    float step = 1.0f / 60.0f;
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
