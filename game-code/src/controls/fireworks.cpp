/*
 * Builds and runs a fireworks widget. Launch gives each rocket a random kind, a start below the
 * screen, a target in dest_rect_ and a start delay, and each frame DoUpdate steps the rockets,
 * drops dead ones and tops the count up. A FireworkInFlight pairs a flight emitter, moved by an
 * attached CFireworkEffect, with an optional burst emitter; after the delay the flight runs until
 * its effect stops, then the burst runs alone. Each effect keeps a pointer to an element of
 * descs_, so descs_ must stay unchanged while rockets exist; the shown code writes it only in the
 * constructor.
 */
#include "controls/fireworks.h"

#include "controls/effect_state.h"
#include "core/handles.h"
#include "core/random.h"
#include "kernel/graphics.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/particles.h"

#include <algorithm>
#include <utility>

namespace {

// Media defaults: the sample's own volume, pan and pitch.
constexpr int default_volume = -200;
constexpr int default_pan = -201;
constexpr float default_pitch = -202.0f;

int world_width()
{
    // Without a graphics kernel the world is 0 by 0, so rockets then start within start_offset_ of
    // the origin.
    return velmo::kernel_graphics.is_available() ? velmo::kernel_graphics->GetWorldWidth() : 0;
}

int world_height()
{
    return velmo::kernel_graphics.is_available() ? velmo::kernel_graphics->GetWorldHeight() : 0;
}

std::shared_ptr<velmo::AEmitter> NewEmitter(const std::string& name, velmo::core::point2f at)
{
    // Null both for a kind with no burst (empty expl_alias) and when there is no particle system;
    // callers treat null as no emitter.
    if (name.empty() || !velmo::engine_particles.is_available())
        return nullptr;
    return velmo::engine_particles->CreateEmitter(name, at.x, at.y, true);
}

} // namespace

void LoadFireworkDescs(const velmo::CXmlNodeList& list, std::vector<FireworkDesc>& descs)
{
    descs.clear();
    if (!list.IsValid())
        return;
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        const velmo::CXmlNode node = list.GetNode(i);
        FireworkDesc desc;
        desc.alias = node.GetString("alias", "");
        desc.emitter = node.GetString("emitter", "");
        desc.expl_alias = node.GetString("expl_alias", "");
        desc.flight_sound = node.GetString("flight_sound", "");
        desc.explosion_sound = node.GetString("explosion_sound", "");
        // Missing attributes read as "" or 0, so a kind without an emitter is still kept here;
        // Launch makes no rocket from it.
        desc.flight_time = node.GetFloat("flight_time", 0.0f);
        desc.expl_forward_time = node.GetFloat("expl_forward_time", 0.0f);
        descs.push_back(std::move(desc));
    }
}

CFireworkEffect::CFireworkEffect(const FireworkDesc* desc, velmo::core::point2f start, velmo::core::point2f target,
                                 bool detach_at_end)
    : desc_(desc), detach_at_end_(detach_at_end), start_(start),
      distance_(target.x - start.x, target.y - start.y)
{
}

CFireworkEffect::~CFireworkEffect() = default;

std::shared_ptr<velmo::AEffect> CFireworkEffect::Clone()
{
    auto copy = std::make_shared<CFireworkEffect>(
        desc_, start_, velmo::core::point2f(start_.x + distance_.x, start_.y + distance_.y), detach_at_end_);
    copy->play_on_attach_ = play_on_attach_;
    return copy;
}

void CFireworkEffect::DoAttach()
{
    if (play_on_attach_)
        Play();
}

void CFireworkEffect::DoUpdate(int, velmo::EffectValues* values, float dt)
{
    const float flight_time = desc_->flight_time;
    const bool media = velmo::engine_media.is_available();
    // The flight sound starts on the first step that advances time, and only once per flight,
    // since time_ returns to 0 only when the flight ends.
    if (time_ == 0.0f && dt != 0.0f && media && !desc_->flight_sound.empty())
        flight_channel_ = velmo::engine_media->PlaySound(desc_->flight_sound, default_volume, false, default_pan,
                                                         default_pitch, nullptr, false);
    time_ = std::min(time_ + dt, flight_time);
    // E.g. flight_time 1.2, start (400, 778), target (300, 100): after 0.6 s part is 0.5 and the
    // rocket sits at (350, 439); the min above makes the last step land exactly on the target, and
    // with flight_time 0 the end branch runs on the first update.
    const float part = flight_time > 0.0f ? time_ / flight_time : 0.0f;
    values->base_x = start_.x + distance_.x * part;
    values->base_y = start_.y + distance_.y * part;
    values->mask |= velmo::EffectChangeMask::MOVE;
    if (time_ < flight_time)
        return;
    time_ = 0.0f;
    if (flight_channel_)
        flight_channel_->Slide(0, -101, 0.5f, -1.0f);
    if (media && !desc_->explosion_sound.empty())
        velmo::engine_media->PlaySound(desc_->explosion_sound);
    // Stopping is what FireworkInFlight::Update waits for: HasPlayingEffect turns false and the
    // burst takes over. Only a rocket without a burst also leaves its emitter.
    Stop();
    if (detach_at_end_)
        Detach();
}

FireworkInFlight::FireworkInFlight(std::shared_ptr<velmo::AEmitter> flight, std::shared_ptr<velmo::AEmitter> explosion,
                                   std::uint64_t delay_ms, float forward_time)
    : flight_(std::move(flight)), explosion_(std::move(explosion)), delay_(delay_ms)
{
    timer_.start();
    if (!explosion_)
        return;
    // The burst is run ahead in 0.1 s steps, rounding up: a forward time of 0.25 runs three steps,
    // 0.3 s in all.
    for (; forward_time > 0.0f; forward_time -= 0.1f)
        explosion_->Update(0.1f);
}

bool FireworkInFlight::IsLaunched() const
{
    // delay_ holds milliseconds (Launch multiplies seconds by 1000) and is compared with the
    // timer's elapsed time since construction.
    return timer_.time() >= static_cast<std::int64_t>(delay_);
}

void FireworkInFlight::Update(float dt)
{
    if (!IsLaunched())
        return;
    // With no flight emitter only the burst runs; a rocket without a burst keeps updating its
    // flight until it dies and EraseFinished drops it.
    if (!flight_) {
        if (explosion_)
            explosion_->Update(dt);
        return;
    }
    flight_->Update(dt);
    // A rocket with a burst hands over once its flight has stopped.
    if (explosion_ && !HasPlayingEffect(*flight_)) {
        flight_.reset();
        explosion_->Update(dt);
    }
}

void FireworkInFlight::Render()
{
    if (!IsLaunched())
        return;
    // Only one emitter is drawn at a time: the burst, though already run ahead, stays hidden until
    // the flight is dropped.
    if (flight_)
        flight_->Render();
    else if (explosion_)
        explosion_->Render();
}

bool FireworkInFlight::IsAlive() const
{
    // EraseFinished relies on this: a rocket counts as ended only when neither emitter is alive.
    if (flight_ && flight_->IsAlive())
        return true;
    return explosion_ && explosion_->IsAlive();
}

CFireworksWidget::CFireworksWidget(const velmo::CXmlNode& node, int order, velmo::KeyboardInputType keyboard,
                                   velmo::MouseInputType mouse, int open_state)
    : CFireworksWidget(node, {}, order, keyboard, mouse, open_state)
{
}

CFireworksWidget::CFireworksWidget(const velmo::CXmlNode& node, const std::vector<FireworkDesc>& descs, int order,
                                   velmo::KeyboardInputType keyboard, velmo::MouseInputType mouse, int open_state)
    : AWidget(keyboard, mouse, open_state)
{
    // XML children fill descs_ first; the passed list serves only when there are none, and
    // filtering comes after, so `firework` applies to either source. If no kind matches that
    // alias, descs_ ends empty and nothing is launched.
    LoadSettings(node);
    if (descs_.empty())
        descs_ = descs;
    SetOrder(order);
    FilterDescs();
}

CFireworksWidget::~CFireworksWidget() = default;

void CFireworksWidget::LoadSettings(const velmo::CXmlNode& node)
{
    dest_rect_ = node.GetRect2i("dest_rect", velmo::core::rect2i());
    start_offset_ = node.GetPoint2i("start_offset", velmo::core::point2i(10, 10));
    fireworks_count_ = static_cast<unsigned>(std::max(0, node.GetInt("fireworks_count", 2)));
    max_delay_ = node.GetFloat("max_delay", 0.0f);
    start_delay_ = node.GetFloat("start_delay", 0.0f);
    firework_ = node.GetString("firework", "");
    LoadFireworkDescs(node.SelectNodes("Firework"), descs_);
}

void CFireworksWidget::FilterDescs()
{
    if (firework_.empty())
        return;
    descs_.erase(std::remove_if(descs_.begin(), descs_.end(),
                                [this](const FireworkDesc& desc) { return desc.alias != firework_; }),
                 descs_.end());
}

void CFireworksWidget::Start(bool single)
{
    if (GetOpenState() != OPENED)
        Open();
    // A Start while rockets are still in the air only reopens the widget; with count 6 it launches
    // 12, or 6 when single.
    if (!in_flight_.empty())
        return;
    Launch(single ? fireworks_count_ : 2 * fireworks_count_);
    refill_off_ = false;
}

void CFireworksWidget::Stop()
{
    in_flight_.clear();
    // Closed, the widget tops nothing up until it is started again.
    refill_off_ = false;
    Close();
}

void CFireworksWidget::Restart()
{
    Stop();
    Start(false);
}

void CFireworksWidget::StopRefill()
{
    refill_off_ = true;
}

void CFireworksWidget::EraseFinished()
{
    in_flight_.erase(std::remove_if(in_flight_.begin(), in_flight_.end(),
                                    [](const FireworkInFlight& rocket) { return !rocket.IsAlive(); }),
                     in_flight_.end());
}

void CFireworksWidget::DropUnlaunched()
{
    in_flight_.erase(std::remove_if(in_flight_.begin(), in_flight_.end(),
                                    [](const FireworkInFlight& rocket) { return !rocket.IsLaunched(); }),
                     in_flight_.end());
}

void CFireworksWidget::SetDestRect(int left, int top, int right, int bottom)
{
    dest_rect_ = velmo::core::rect2i(left, top, right, bottom);
}

void CFireworksWidget::Launch(unsigned count)
{
    // Nothing to draw a kind from: no rocket rather than an out-of-range pick.
    if (descs_.empty())
        return;
    for (unsigned i = 0; i < count; ++i) {
        const FireworkDesc& desc = descs_[static_cast<std::size_t>(
            velmo::core::random_int(0, static_cast<int>(descs_.size()) - 1))];
        // Seconds of delay, turned into milliseconds below: a draw of 0.7 plus start_delay_ 0.2
        // gives 900 ms.
        const float delay = velmo::core::random_float(0.0f, max_delay_) + start_delay_;
        velmo::core::point2f start;
        // Start just below the bottom edge, with x spread start_offset_.x past either side of the
        // world.
        start.y = static_cast<float>(world_height() + start_offset_.y);
        start.x = static_cast<float>(velmo::core::random_int(-start_offset_.x, world_width() + start_offset_.x));
        velmo::core::point2f target;
        target.y = static_cast<float>(velmo::core::random_int(dest_rect_.top, dest_rect_.bottom));
        target.x = static_cast<float>(velmo::core::random_int(dest_rect_.left, dest_rect_.right));
        if (desc.emitter.empty())
            return;
        if (desc.flight_time == 0.0f)
            start = target;
        std::shared_ptr<velmo::AEmitter> flight = NewEmitter(desc.emitter, start);
        if (!flight)
            continue;
        std::shared_ptr<velmo::AEmitter> explosion = NewEmitter(desc.expl_alias, target);
        flight->AttachEffect(std::make_shared<CFireworkEffect>(&desc, start, target, desc.expl_alias.empty()));
        in_flight_.emplace_back(std::move(flight), std::move(explosion), static_cast<std::uint64_t>(delay * 1000.0f),
                                desc.expl_forward_time);
    }
}

bool CFireworksWidget::DoUpdate(float dt)
{
    for (FireworkInFlight& rocket : in_flight_)
        rocket.Update(dt);
    EraseFinished();
    // The top-up threshold is a third of the count, rounded down: with count 6 and one rocket left
    // it launches 5 to get back to 6; a count under 3 gives threshold 0 and never refills.
    if (!refill_off_ && in_flight_.size() < fireworks_count_ / 3)
        Launch(fireworks_count_ - static_cast<unsigned>(in_flight_.size()));
    if (in_flight_.empty())
        Close();
    return true;
}

void CFireworksWidget::DoRender()
{
    for (FireworkInFlight& rocket : in_flight_)
        rocket.Render();
}
