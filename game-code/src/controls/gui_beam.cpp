/*
 * Drives an image that fades in while a particle emitter slides along a line over it. Show with
 * animate restarts the fade and the emitter. Each DoUpdate then moves the emitter from start_pos_
 * to end_pos_, both shifted by offset_, in proportion to elapsed_ over time_. Once the line is
 * walked it tells the emitter to finish, keeps updating it until it dies, and then drops it.
 * DoRender draws the image under the particles.
 */
#include "controls/gui_beam.h"

#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "systems/particles.h"

#include <algorithm>

CGuiBeam::CGuiBeam(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver) : CGuiImage(node, receiver)
{
    const velmo::CXmlNode appear = node.SelectNode("Appear");
    emitter_name_ = appear.GetString("emitter", "");
    offset_ = appear.GetVector2f("offset", velmo::core::vector2f(0.0f, 0.0f));
    time_ = appear.GetFloat("time", 0.0f);
    start_pos_ = appear.GetPoint2f("start_pos", velmo::core::point2f(0.0f, 0.0f));
    end_pos_ = appear.GetPoint2f("end_pos", velmo::core::point2f(0.0f, 0.0f));
}

CGuiBeam::~CGuiBeam() = default;

void CGuiBeam::Show(bool show, bool animate)
{
    if (!show) {
        Close();
        return;
    }
    if (animate)
        StartAppearing();
    Open();
}

void CGuiBeam::StartAppearing()
{
    if (sprite_) {
        sprite_->DetachAllEffects(false);
        // The fade lasts twice the travel time: with time 1.5 the image goes from transparency 1
        // to 0 over 3 s, while the emitter walks its line in 1.5 s.
        sprite_->AttachEffect(CTransparencyEffect::OneShot(2.0f * time_, 1.0f, 0.0f));
    }
    // The emitter of any earlier appearing is dropped first; with no emitter name or no particle
    // system, the beam only fades.
    emitter_.reset();
    if (!emitter_name_.empty() && velmo::engine_particles.is_available())
        emitter_ = velmo::engine_particles->CreateEmitter(emitter_name_, start_pos_.x + offset_.x,
                                                          start_pos_.y + offset_.y, true);
    elapsed_ = 0.0f;
}

void CGuiBeam::StopAppearing()
{
    if (sprite_)
        sprite_->DetachAllEffects(false);
    emitter_.reset();
}

bool CGuiBeam::IsAppearing()
{
    return (sprite_ && sprite_->GetEffectCount() > 0) || (emitter_ && emitter_->IsAlive());
}

bool CGuiBeam::DoUpdate(float dt)
{
    if (!CGuiImage::DoUpdate(dt))
        return false;
    if (!emitter_)
        return true;
    // This branch needs time_ above zero, so part never divides by zero. With time_ 0 the emitter
    // skips the walk and runs where it was created until it dies.
    if (elapsed_ < time_) {
        elapsed_ = std::min(time_, elapsed_ + dt);
        const float part = elapsed_ / time_;
        emitter_->Move(start_pos_.x + offset_.x + (end_pos_.x - start_pos_.x) * part,
                       start_pos_.y + offset_.y + (end_pos_.y - start_pos_.y) * part);
        emitter_->Update(dt);
        if (elapsed_ >= time_)
            emitter_->Finish();
    } else {
        emitter_->Update(dt);
        if (!emitter_->IsAlive())
            emitter_.reset();
    }
    return true;
}

void CGuiBeam::DoRender()
{
    CGuiImage::DoRender();
    if (emitter_)
        emitter_->Render();
}
