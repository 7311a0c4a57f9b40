/*
 * Wraps a particle emitter from the particles system as a GUI control placed at the control's
 * top-left. When no particles system runs or creation fails, emitter_ stays empty, every method
 * does nothing and IsAlive returns false.
 */
#include "gui/gui_emitter.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/particles.h"

namespace velmo {

CGuiEmitter::CGuiEmitter(const CXmlNode& node, IGuiEventReceiver* receiver)
    : CGuiControl(node, receiver, KEYBOARD_NONE, MOUSE_TAKES)
{
    Load(node);
}

CGuiEmitter::~CGuiEmitter() = default;

void CGuiEmitter::Load(const CXmlNode& node)
{
    const std::string name = node.GetString("emitter", "");
    if (engine_particles.is_available())
        emitter_ = engine_particles->CreateEmitter(name, GetLeft(), GetTop(), true);
    if (!emitter_)
        return;
    const bool loop = node.GetBool("loop", false);
    // Looping is applied only to emitters of type_magic; asking any other type to loop logs an
    // error and leaves the emitter as created.
    if (emitter_->GetType() == AEmitter::type_magic)
        emitter_->Loop(loop);
    else if (loop && kernel_log.is_available())
        kernel_log->Error(__LINE__, __FILE__, "emitter \"%s\". loops skipped. you can loop only MP emitter. ",
                          name.c_str());
}

bool CGuiEmitter::IsAlive()
{
    return emitter_ && emitter_->IsAlive();
}

void CGuiEmitter::Play(bool restart)
{
    if (emitter_)
        emitter_->Play(restart);
}

void CGuiEmitter::Stop()
{
    if (emitter_)
        emitter_->Stop();
}

core::rect2f CGuiEmitter::GetRect() const
{
    // A fixed 20 by 20 square from the top-left, independent of the particles drawn.
    return {GetLeft(), GetTop(), GetLeft() + 20.0f, GetTop() + 20.0f};
}

bool CGuiEmitter::DoMove(float& x, float& y)
{
    // The emitter is given the new absolute position, not the move delta.
    if (emitter_)
        emitter_->Offset(x, y);
    return true;
}

bool CGuiEmitter::DoUpdate(float dt)
{
    if (emitter_)
        emitter_->Update(dt);
    return true;
}

void CGuiEmitter::DoRender()
{
    if (emitter_)
        emitter_->Render();
}

} // namespace velmo
