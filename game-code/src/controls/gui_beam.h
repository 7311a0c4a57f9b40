// An image that fades in while a particle emitter travels along a line over
// it: the links between the trophies of the trophy room.
//
//     <Control type="BEAM" id="ID_LINK_1" sprite="beam" left="100" top="200">
//         <Appear emitter="spark" offset="0, 0" time="1.5" start_pos="100, 210" end_pos="300, 210"/>
//     </Control>
#pragma once

#include "core/geometry.h"
#include "gui/gui_image.h"

#include <memory>
#include <string>

namespace velmo {
class AEmitter;
}

class CGuiBeam : public velmo::CGuiImage, public velmo::GuiControlCreator<CGuiBeam> {
public:
    CGuiBeam(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CGuiBeam() override;

    // false closes the control and nothing else; true opens it, after
    // starting the appearing again when `animate` is true.
    void Show(bool show, bool animate);
    void StopAppearing();
    // While the picture still fades or the emitter is alive.
    bool IsAppearing();

    const std::shared_ptr<velmo::AEmitter>& GetEmitter() const { return emitter_; }

protected:
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void StartAppearing();

    std::string emitter_name_;
    velmo::core::vector2f offset_;
    float time_ = 0.0f;
    velmo::core::point2f start_pos_;
    velmo::core::point2f end_pos_;
    std::shared_ptr<velmo::AEmitter> emitter_;
    float elapsed_ = 0.0f;
};
