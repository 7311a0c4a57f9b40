// A control that shows a particle emitter.
#pragma once

#include "gui/gui_control.h"

#include <memory>

namespace velmo {

class AEmitter;

class CGuiEmitter : public CGuiControl, public GuiControlCreator<CGuiEmitter> {
public:
    CGuiEmitter(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiEmitter() override;

    bool IsAlive();
    void Play(bool restart);
    void Stop();

    const std::shared_ptr<AEmitter>& GetEmitter() const { return emitter_; }
    // A 20 x 20 square at the control's corner.
    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float, float) override { return false; }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void Load(const CXmlNode& node);

    std::shared_ptr<AEmitter> emitter_;
};

} // namespace velmo
