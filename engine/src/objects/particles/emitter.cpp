// Particle emitter objects over the particle layer and the second particle
// interface.
#include "objects/emitter.h"

#include "objects/particles/emitter_maker.h"

#include "core/handles.h"
#include "systems/particles.h"

#include <algorithm>

namespace velmo {

// The base gets no texture and zero sizes, and a null name is stored as the empty string.
AEmitter::AEmitter(const char* name, float x, float y)
    : AGfxObject(nullptr, x, y, 0.0f, 0.0f, 0.0f, 0.0f), name_(name != nullptr ? name : "")
{
}

AEmitter::AEmitter(const std::string& name, float x, float y) : AEmitter(name.c_str(), x, y) {}

namespace {
// Gives null when the magic particle system is unavailable. Every CMagicEmitter method checks
// emitter_, so such an object keeps its position but draws and updates nothing.
std::unique_ptr<IMagicEmitter> MagicInstance(const std::string& name)
{
    if (!particles_magic.is_available())
        return nullptr;
    return std::unique_ptr<IMagicEmitter>(particles_magic->CreateEmitter(name));
}
} // namespace

CMagicEmitter::CMagicEmitter(const std::string& name, float x, float y, bool play)
    : CMagicEmitter(MagicInstance(name), name, x, y, play)
{
}

CMagicEmitter::CMagicEmitter(std::unique_ptr<IMagicEmitter> emitter, const std::string& name, float x, float y,
                             bool play)
    : AEmitter(name, x, y), emitter_(std::move(emitter))
{
    // Mode 0 places the emitter outright, the same mode DoMove uses; DoOffset uses mode 1. The
    // position is set before Play so the first particles start there.
    Place(0);
    if (play && emitter_)
        emitter_->Play(false);
}

CMagicEmitter::~CMagicEmitter() = default;

std::shared_ptr<AGfxObject> CMagicEmitter::Clone()
{
    // The clone is a fresh instance created by name and playing only if this one is alive now;
    // loop, scale, rotation and transparency set on this emitter are not carried over.
    return std::shared_ptr<AGfxObject>(new CMagicEmitter(name_, position_.x, position_.y, IsAlive()));
}

void CMagicEmitter::Place(int mode)
{
    if (emitter_)
        emitter_->SetPosition(core::point2<float>(position_.x, position_.y), mode);
}

void CMagicEmitter::SetRandomMode(bool on)
{
    if (emitter_)
        emitter_->SetRandomMode(on);
}

void CMagicEmitter::Finish()
{
    if (emitter_)
        emitter_->Finish();
}

void CMagicEmitter::Stop()
{
    if (emitter_)
        emitter_->Stop();
}

void CMagicEmitter::Play(bool restart)
{
    if (emitter_)
        emitter_->Play(restart);
}

bool CMagicEmitter::IsAlive() { return emitter_ && emitter_->IsAlive(); }

void CMagicEmitter::Loop(bool on)
{
    if (emitter_)
        emitter_->SetLoop(on);
}

bool CMagicEmitter::IsLooped() { return emitter_ && emitter_->IsLooped(); }

void CMagicEmitter::DoMove() { Place(0); }
void CMagicEmitter::DoOffset() { Place(1); }

void CMagicEmitter::DoRotate()
{
    if (emitter_)
        emitter_->SetDirection(0, rotation_);
}

// Particles have one size factor: the mean of the two axes' multipliers.
void CMagicEmitter::DoScale()
{
    if (emitter_)
        emitter_->SetScale((ScaleMultiplier(scale_.width) + ScaleMultiplier(scale_.height)) * 0.5f);
}

void CMagicEmitter::DoTransparent()
{
    // transparency_ is clamped to 0..1 before being passed as alpha, so 1.5 is sent as 1.
    if (emitter_)
        emitter_->SetAlpha(std::clamp(transparency_, 0.0f, 1.0f));
}

void CMagicEmitter::DoResetAll() { Play(true); }
bool CMagicEmitter::DoIsAnyPlaying() { return IsAlive(); }

void CMagicEmitter::DoUpdate(float dt)
{
    if (emitter_)
        emitter_->Update(dt);
}

void CMagicEmitter::DoRender()
{
    if (emitter_)
        emitter_->Render();
}

CPyroEmitter::CPyroEmitter(const std::string& name, float x, float y, bool create)
    : AEmitter(name, x, y), last_position_(x, y)
{
    if (create)
        Create();
}

CPyroEmitter::~CPyroEmitter() { Release(); }

std::shared_ptr<AGfxObject> CPyroEmitter::Clone()
{
    // last_position_ equals position_ after each DoMove or live DoOffset. The clone creates its
    // own emitter only if this one still holds one.
    return std::shared_ptr<AGfxObject>(
        new CPyroEmitter(name_, last_position_.x, last_position_.y, emitter_ != nullptr));
}

void CPyroEmitter::Create()
{
    if (particles_pyro.is_available())
        emitter_ = particles_pyro->CreateEmitter(name_);
}

void CPyroEmitter::Release()
{
    if (emitter_ != nullptr)
        emitter_->Release();
    // Nulling the pointer makes later calls no-ops and lets Play create a new emitter.
    emitter_ = nullptr;
}

// Stop destroys the emitter instead of pausing it, so a later Play(false) builds a new one from
// the start.
void CPyroEmitter::Stop() { Release(); }

void CPyroEmitter::Play(bool restart)
{
    // Play(false) leaves a running emitter alone. Otherwise a new emitter is created and the
    // clock, the last alive time and the accumulated offset all restart at zero.
    if (emitter_ != nullptr && !restart)
        return;
    Release();
    Create();
    time_ = 0.0f;
    last_alive_ = 0.0f;
    offset_ = core::vector2f();
}

// Only records the position; it reaches the emitter through the point DoUpdate passes.
void CPyroEmitter::DoMove() { last_position_ = position_; }

void CPyroEmitter::DoOffset()
{
    if (emitter_ == nullptr || !emitter_->IsAlive())
        return;
    // The live particles are moved by the shift, and offset_ adds the same shift, so DoUpdate's
    // point position_ minus offset_ stays put. Moving from (100,0) to (110,0) gives offset (10,0),
    // and the point is still (100,0).
    const core::vector2f shift(position_.x - last_position_.x, position_.y - last_position_.y);
    emitter_->MoveBy(shift);
    offset_.x += shift.x;
    offset_.y += shift.y;
    last_position_ = position_;
}

void CPyroEmitter::DoResetAll() { Play(true); }
bool CPyroEmitter::DoIsAnyPlaying() { return IsAlive(); }

void CPyroEmitter::DoUpdate(float dt)
{
    if (emitter_ == nullptr)
        return;
    const core::point2f at(position_.x - offset_.x, position_.y - offset_.y);
    // Time is fed in slices of at most max_step; if max_step were 0.1, a dt of 0.25 would run 0.1,
    // 0.1 and 0.05. A dt of zero or less runs nothing.
    while (dt > 0.0f) {
        const float step = std::min(dt, max_step);
        emitter_->Prepare(time_, step);
        emitter_->Update(time_, step, at);
        time_ += step;
        dt -= step;
    }
    // An emitter that has not been alive for more than dead_time of its own clock is released. It
    // takes no further updates or renders until Play creates a new one.
    if (emitter_->IsAlive())
        last_alive_ = time_;
    else if (time_ - last_alive_ > dead_time)
        Release();
}

void CPyroEmitter::DoRender()
{
    if (emitter_ != nullptr)
        emitter_->Render();
}

namespace engine_impl {
std::shared_ptr<AEmitter> MakeMagicEmitterObject(const char* name, float x, float y, bool play)
{
    // The const char* name goes to the std::string constructor.
    return std::make_shared<CMagicEmitter>(name, x, y, play);
}
} // namespace engine_impl

} // namespace velmo
